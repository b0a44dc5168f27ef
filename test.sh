#!/usr/bin/env bash
# The test command: installs what is missing, builds every tree (native with
# sanitizers, i686 and x86_64 Windows), starts the private test desktops (each
# an Xvfb, a PulseAudio with a null sink and a fresh Wine prefix) and runs
# every test in one CTest run. Screenshots and recordings land in
# build/<tree>/artefacts.
#
# The desktop in build/testenv is shared by the Windows tests that need no
# desktop of their own; PARLANTA_TEST_DESKTOPS more (default 2, in
# build/testenv-d1, ...) serve the tests that do (the end-to-end tests among
# them), one test at a time each (CTest's resource "desktops").
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
cd "$top"

tools/install-deps.sh
tools/build.sh

source tools/testenv.sh
desktops="${PARLANTA_TEST_DESKTOPS:-2}"
stop_desktops() {
  local i
  for i in $(seq 1 "$desktops"); do
    [ -f "$top/build/testenv-d$i/desktop.env" ] && (testenv_enter "$top/build/testenv-d$i"; testenv_stop)
  done
  testenv_stop
  rm -f "$desktop_list" "$desktop_setting"
}
desktop_list="$top/build/testenv/desktops.json"
desktop_setting="$top/build/testenv/desktops.cmake"
trap stop_desktops EXIT
echo "== starting the test desktops"
starting=()
for i in $(seq 1 "$desktops"); do
  (testenv_start "$top/build/testenv-d$i") &
  starting+=($!)
done
testenv_start "$top/build/testenv"
for pid in "${starting[@]}"; do wait "$pid"; done
{
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"desktops": ['
  for i in $(seq 1 "$desktops"); do printf '%s{"id": "d%d"}' "$([ "$i" = 1 ] || echo ', ')" "$i"; done
  printf ']}]}\n'
} >"$desktop_list"
# CTest's own variable for the file of resources it hands out; the CTest file
# over the trees reads it (tools/build.sh), for this run only.
printf 'set(CTEST_RESOURCE_SPEC_FILE "%s")\n' "$desktop_list" >"$desktop_setting"

echo "== running the tests"
# The end-to-end tests mostly wait: one more at a time for each desktop.
ctest --test-dir "$top/build" --output-on-failure -j "$(($(nproc) + desktops))" "$@"
