#!/bin/sh
# Fails when a tracked C or C++ file is not formatted as .clang-format says,
# naming the places. Run by the test command (CTest: source_format).
# Usage: tools/check_format.sh [clang-format program]   (default: clang-format-14)
set -eu
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
program="${1:-clang-format-14}"
# The files git tracks; a copy of the sources without git: every file of the
# source folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files="$(git ls-files -- '*.c' '*.cpp' '*.h')"
else
  files="$(find app audio bench catalogue forms hotkeys run simlink tests tools -name '*.c' -o -name '*.cpp' -o -name '*.h' | sort)"
fi
# shellcheck disable=SC2086  # one argument per file; no file name has a blank
exec "$program" --dry-run --Werror $files
