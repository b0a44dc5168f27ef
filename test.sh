#!/usr/bin/env bash
# The test command: installs what is missing, builds every tree (native with
# sanitizers, i686 and x86_64 Windows), starts a private test desktop (Xvfb,
# PulseAudio with a null sink, one fresh Wine prefix) and runs every test in
# one CTest run. Screenshots and recordings land in build/<tree>/artefacts.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
cd "$top"

tools/install-deps.sh
tools/build.sh

source tools/testenv.sh
trap testenv_stop EXIT
echo "== starting the test desktop"
testenv_start "$top/build/testenv"

echo "== running the tests"
ctest --test-dir "$top/build" --output-on-failure -j "$(nproc)" "$@"
