#!/usr/bin/env bash
# The long-flight soak (bench/soak/soak.py) on a test desktop: the running one
# when PARLANTA_TESTENV is set, else one of its own for this run.
#   bench/soak/run.sh [--build <root>] [--arch i686|x86_64] [--rounds N] [--every N]
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"

# shellcheck source=../../tools/testenv.sh
source "$top/tools/testenv.sh"
if [ -z "${PARLANTA_TESTENV:-}" ]; then
  desk="$(mktemp -d /tmp/parlanta-soak-XXXXXX)"
  trap 'testenv_stop; rm -rf "$desk"' EXIT
  testenv_start "$desk/env"
fi
/usr/bin/python3 "$top/bench/soak/soak.py" "$@"
