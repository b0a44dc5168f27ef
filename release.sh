#!/usr/bin/env bash
# The release command: installs what is missing, builds the 32-bit program
# (build/i686, the tree the tests use) and packs the release a pilot
# downloads: build/release/Parlanta-<version>.zip with the stripped
# Parlanta.exe, Guide.txt, a sample checklist tree and the licences. The
# debug information stays in build/i686/app/Parlanta.debug. The same sources
# give the same zip (the date of its entries: SOURCE_DATE_EPOCH, else the last
# commit's); ./test.sh checks that.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
cd "$top"

tools/install-deps.sh
tools/build.sh i686 >/dev/null
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/i686/CMakeCache.txt)"
zip="$top/build/release/Parlanta-$version.zip"
python3 tools/release/package.py --exe build/i686/app/Parlanta.exe --out "$zip"
exe_size="$(stat -c %s build/i686/app/Parlanta.exe)"
echo "Parlanta.exe: $exe_size bytes; debug information in build/i686/app/Parlanta.debug"
sha256sum "$zip"
