#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build folder and runs each for a bounded
# time from the seeds in bench/fuzz/corpus/; crashes land in the build folder's artifacts/.
#   bench/fuzz/run.sh [SECONDS per target, default 60]
# Needs Debian's clang and libclang-rt-14-dev. Env: VELMO_FUZZ_BUILD (build folder, default
# desktop/host/build/fuzz).
set -euo pipefail
SECS=${1:-60}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
HOST=$ROOT/desktop/host
BUILD=${VELMO_FUZZ_BUILD:-$HOST/build/fuzz}
TARGETS=(page_store bridge_message)
command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (apt-get install clang libclang-rt-14-dev)" >&2; exit 1; }

OUT=$BUILD/out
timeout 600 cmake -S "$HOST" -B "$OUT" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_FUZZ=ON >"$BUILD/configure.log" 2>&1 ||
  { tail -20 "$BUILD/configure.log"; exit 1; }
timeout 900 cmake --build "$OUT" -j"$(nproc)" $(printf -- '--target fuzz_%s ' "${TARGETS[@]}") \
  >"$BUILD/build.log" 2>&1 || { tail -30 "$BUILD/build.log"; exit 1; }

status=0
mkdir -p "$BUILD/artifacts"
for t in "${TARGETS[@]}"; do
  corpus=$BUILD/corpus/$t
  mkdir -p "$corpus"
  cp -n "$ROOT/bench/fuzz/corpus/$t/"* "$corpus/" 2>/dev/null || true
  log=$BUILD/$t.log
  set +e
  timeout $((SECS + 60)) "$OUT/fuzz_$t" -max_total_time="$SECS" -timeout=10 \
    -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$BUILD/artifacts/$t-" "$corpus" >"$log" 2>&1
  rc=$?
  set -e
  runs=$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  cov=$(grep -ao 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  if ((rc == 0)); then
    echo "fuzz_$t: ${SECS} s, $runs inputs, coverage ${cov:-?} edges, corpus $(ls "$corpus" | wc -l) files: no failure"
  else
    status=1
    echo "fuzz_$t: FAILED (exit $rc) after $runs inputs; see $log"
    grep -a -m3 -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" || true
  fi
done
exit $status
