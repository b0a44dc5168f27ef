#!/bin/sh
# Runs a Windows test program under Wine with its output going through a file.
# Wine's service processes that the program happens to start (the virtual
# desktop, the COM server) inherit its standard handles and outlive it; a pipe
# they held open would keep CTest waiting for the end of the output for ever.
#
# Status 139 is Wine's own process killed by SIGSEGV outside any Windows code:
# a fault of the program becomes a Windows exception instead, with Wine's
# backtrace and the exception code's low byte as the status (5 for an access
# violation). Wine 8 does that now and then as a process ends (about once in
# 150 runs of a test that had passed every case), so such a run is made once
# more, and said so.
# Usage: tools/wine-test.sh <wine launcher> <program> [arguments...]
launcher="$1"
shift
out="$(mktemp)"
"$launcher" "$@" >"$out" 2>&1 </dev/null
status=$?
cat "$out"
if [ "$status" -eq 139 ]; then
  echo "wine-test.sh: Wine itself died of SIGSEGV (status 139); running the program once more"
  "$launcher" "$@" >"$out" 2>&1 </dev/null
  status=$?
  cat "$out"
fi
rm -f "$out"
exit $status
