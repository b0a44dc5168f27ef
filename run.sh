#!/usr/bin/env bash
# The run command: installs what is missing, builds the release program
# (32-bit), lays out a demo checklist tree and settings beside it, and starts
# Parlanta under Wine. On a desktop it opens there; without a display it runs
# on a virtual one, saves a screenshot of its window, and keeps running until
# Ctrl+C.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
cd "$top"

tools/install-deps.sh
tools/build.sh i686 >/dev/null
app="$top/build/i686/app"
tools/demo/make_demo_tree.sh "$app"
if [ ! -e "$app/settings.ini" ]; then
  # Ready to use: Shift+F9 starts the next checklist, Shift+F10 plays the next item.
  printf '[Settings]\r\nkey1=Shift+F9\r\nkey2=Shift+F10\r\nsend=0\r\n' >"$app/settings.ini"
fi
echo "Parlanta: $app/Parlanta.exe (checklists in $app/checklist)"
echo "Next checklist: Shift+F9   Next item: Shift+F10   (Config changes them)"

source tools/testenv.sh
if [ -n "${DISPLAY:-}" ]; then
  export WINEPREFIX="${WINEPREFIX:-$top/build/run-prefix}"
  export WINEDEBUG="${WINEDEBUG:--all}"
  [ -d "$WINEPREFIX" ] || { echo "Preparing a Wine prefix in $WINEPREFIX ..."; "$PARLANTA_WINE64" wineboot -i >/dev/null 2>&1; }
  cd "$app"
  exec "$PARLANTA_WINE32" Parlanta.exe
fi

echo "No display: starting a virtual one."
trap testenv_stop EXIT
PARLANTA_KEEP_PREFIX=1 testenv_start "$top/build/run-desktop"
cd "$app"
"$PARLANTA_WINE32" Parlanta.exe >/dev/null 2>&1 </dev/null &
program=$!
finish() {
  trap - INT TERM EXIT
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  testenv_stop
}
trap finish INT TERM EXIT
probe="$top/build/i686/tools/probe/probe.exe"
if "$PARLANTA_WINE32" "$probe" wait TFormMain 30000 >/dev/null 2>&1 </dev/null; then
  sleep 1
  shot="$top/build/parlanta-screenshot.png"
  import -window root -crop 400x240+0+0 "$shot"
  echo "Screenshot of the main window: $shot"
fi
echo "Parlanta runs on display $DISPLAY; press Ctrl+C to end it."
wait "$program" || true
