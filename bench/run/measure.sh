#!/usr/bin/env bash
# Runs the pass benchmark under Wine, in both builds, and hands it the
# wineserver's pid, so that it counts what the process alone cannot see: the
# CPU the wineserver spends on the waiting checklist's message processing.
# Uses the running test desktop when PARLANTA_TESTENV is set, else starts its own.
#   bench/run/measure.sh [build root]      (default: build/ of this checkout)
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
root="${1:-${PARLANTA_BUILD_ROOT:-$top/build}}"
wait_seconds="${WAIT_SECONDS:-10}"

# shellcheck source=../../tools/testenv.sh
source "$top/tools/testenv.sh"
own_env=0
if [ -z "${PARLANTA_TESTENV:-}" ]; then
  testenv_start "/tmp/parlanta-bench-run"
  own_env=1
fi
"$PARLANTA_WINESERVER" -p >/dev/null 2>&1 </dev/null || true  # already running: fine

# The wineserver of this prefix works in a folder named after the prefix's
# device and inode.
server_pid() {
  local tag
  tag="server-$(printf '%x' "$(stat -c %d "$WINEPREFIX")")-$(printf '%x' "$(stat -c %i "$WINEPREFIX")")"
  local p
  for p in /proc/[0-9]*; do
    case "$(readlink "$p/cwd" 2>/dev/null)" in
      */"$tag") echo "${p#/proc/}"; return 0 ;;
    esac
  done
  return 1
}
for arch in i686 x86_64; do
  exe="$root/$arch/bench/run/run_pass_bench.exe"
  [ -f "$exe" ] || { echo "no $exe: build the $arch tree first" >&2; continue; }
  wine="$PARLANTA_WINE32"; [ "$arch" = x86_64 ] && wine="$PARLANTA_WINE64"
  "$wine" "$exe" passes </dev/null
  "$wine" "$exe" holdback </dev/null
  "$wine" "$exe" nesting </dev/null
  "$wine" "$exe" breakdown 4 </dev/null
  "$wine" "$exe" wait "$wait_seconds" "$(server_pid)" </dev/null
done

# The floor of this machine: a bare 1 ms sleep loop, no Wine.
python3 - <<'PY'
import os, time
start, cpu0 = time.monotonic(), os.times()
n = 0
while time.monotonic() - start < 3:
    time.sleep(0.001); n += 1
cpu1 = os.times()
cpu = (cpu1.user - cpu0.user + cpu1.system - cpu0.system) * 1000
print(f"native 1 ms sleep loop (this machine's floor): {n} passes in 3 s, CPU {cpu:.0f} ms = {cpu / 30:.2f}% of one core")
PY

[ "$own_env" = 1 ] && testenv_stop
exit 0
