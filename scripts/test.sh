#!/usr/bin/env bash
# Sets up what is missing and runs every test suite: page units, host units, browser and desktop end-to-end.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh test || exit 1

failed=()
suite() { # name command...
  local name=$1; shift
  echo "=== $name"
  "$@" || failed+=("$name")
}

suite "page units" node --test tests/web/
suite "host build" scripts/build-host.sh
if [ -x desktop/host/build/velmo ] || [ -d desktop/host/build ]; then
  suite "host units" ctest --test-dir desktop/host/build --output-on-failure -j4
fi
suite "browser end-to-end" node --test --test-concurrency=1 tests/e2e/
if [ -x desktop/host/tests/e2e/run.sh ]; then
  suite "desktop end-to-end" desktop/host/tests/e2e/run.sh
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
