#!/usr/bin/env bash
# Sets up what is missing and runs every test suite: page units, host units, browser, desktop and
# GNOME Wayland end-to-end. A suite that fails, cannot start or runs no test fails the command; the last line
# names each suite with what it ran.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh test || exit 1

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
ran=()     # "name: counts" of each suite
failed=()  # names of the suites that failed

# Counts from each runner's own closing lines, as "PASSED FAILED SKIPPED".
node_counts() {
  local n k out=()
  for k in pass fail skipped; do
    n=$(grep -aoE "(^|[^a-z])$k [0-9]+\$" "$1" | tail -1 | grep -oE '[0-9]+$')
    out+=("${n:-0}")
  done
  local cancelled
  cancelled=$(grep -aoE '(^|[^a-z])cancelled [0-9]+$' "$1" | tail -1 | grep -oE '[0-9]+$')
  echo "${out[0]} $((out[1] + ${cancelled:-0})) ${out[2]}"
}
ctest_counts() {
  local line failed total skipped
  line=$(grep -aoE '[0-9]+ tests failed out of [0-9]+' "$1" | tail -1)
  failed=$(echo "$line" | cut -d' ' -f1); total=$(echo "$line" | grep -oE '[0-9]+$')
  skipped=$(grep -acE '\((Skipped|Disabled)\)$' "$1")
  echo "$(( ${total:-0} - ${failed:-0} - skipped )) ${failed:-0} $skipped"
}
desktop_counts() {
  local line skipped=0
  line=$(grep -aE '^[0-9]+ passed, [0-9]+ failed' "$1" | tail -1)
  grep -aq '^skipped: ' "$1" && skipped=$(grep -a '^skipped: ' "$1" | tail -1 | tr ';' '\n' | wc -l)
  echo "$(echo "$line" | cut -d' ' -f1) $(echo "$line" | cut -d' ' -f3) $skipped"
}

suite() { # name counter command...
  local name=$1 counter=$2; shift 2
  local log=$logs/${#ran[@]}.log status passed fails skipped
  echo "=== $name"
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  read -r passed fails skipped < <($counter "$log")
  passed=${passed:-0} fails=${fails:-0} skipped=${skipped:-0}
  local counts="$passed passed"
  ((fails == 0)) || counts+=", $fails failed"
  ((skipped == 0)) || counts+=", $skipped skipped"
  if ((status != 0 || fails > 0 || passed == 0)); then
    ((passed > 0 || fails > 0)) || counts="ran no test"
    failed+=("$name")
    ran+=("$name: $counts, exit $status")
  else
    ran+=("$name: $counts")
  fi
}
build() { # name command...
  local name=$1; shift
  echo "=== $name"
  if "$@"; then ran+=("$name: ok"); else failed+=("$name"); ran+=("$name: FAILED"); fi
}

suite "page units" node_counts node --test --test-reporter=tap tests/web/
build "host build" scripts/build-host.sh --tests
suite "host units" ctest_counts ctest --test-dir desktop/host/build --output-on-failure --no-tests=error -j4
suite "browser end-to-end" node_counts node --test --test-reporter=tap --test-concurrency=1 tests/e2e/
suite "desktop end-to-end" desktop_counts desktop/host/tests/e2e/run.sh
suite "GNOME Wayland end-to-end" desktop_counts desktop/host/tests/e2e/gnome.sh

summary=$(printf '%s; ' "${ran[@]}")
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED ${failed[*]} -- ${summary%; }"
  exit 1
fi
echo "all suites passed -- ${summary%; }"
