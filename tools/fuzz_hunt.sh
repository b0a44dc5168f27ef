#!/usr/bin/env bash
# Hunts new faults with the fuzzers: each runs for the given time with a
# random seed, all at once (the test command's fuzz tests run a fixed seed,
# the same inputs every time). What a fuzzer finds is written to
# build/fuzz-hunt/<fuzzer>/: reproduce it with
# build/native/tests/<folder>/<fuzzer> <file>.
#
# Usage: tools/fuzz_hunt.sh [SECONDS]   (default 600 per fuzzer)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
"$top/tools/build.sh" native >/dev/null
out="$top/build/fuzz-hunt"
mkdir -p "$out"
# The fuzz tests' own commands, which take PARLANTA_FUZZ_OPTIONS in place of
# their seed and runs.
ctest --test-dir "$top/build/native" -L fuzz --show-only=json-v1 | python3 -c '
import json, shlex, sys
for test in json.load(sys.stdin)["tests"]:
    print(test["name"], shlex.join(test["command"]))' >"$out/commands.txt"
while read -r name command; do
  mkdir -p "$out/$name"
  (PARLANTA_FUZZ_OPTIONS="-seed=0 -max_total_time=$seconds -artifact_prefix=$out/$name/" \
     eval "timeout $((seconds + 300)) $command" >"$out/$name.log" 2>&1) &
done <"$out/commands.txt"
status=0
for job in $(jobs -p); do wait "$job" || status=1; done
while read -r name _; do
  inputs=$(grep -o 'number_of_executed_units: *[0-9]*' "$out/$name.log" | grep -o '[0-9]*$' || echo "?")
  echo "$name: $inputs inputs, $(find "$out/$name" -type f | wc -l) found (log: $out/$name.log)"
done <"$out/commands.txt"
exit $status
