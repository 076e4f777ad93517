#!/usr/bin/env bash
# Start-up time of the desktop pet: from exec of the host to the end of the page's first frame
# callback (epoch clocks of the shell and of the page), on a 1920 x 1080 Xvfb desktop with
# openbox, xcompmgr and a 48 px panel. Each run starts with fresh data and cache folders, then
# quits through the menu.
#   bench/startup.sh [RUNS, default 5]
# Env: VELMO_BIN (default desktop/host/build/velmo); BENCH_KEEP=1 keeps the logs.
set -euo pipefail
RUNS=${1:-5}
source "$(dirname "$0")/lib/desktop.sh"
bench_session $((RUNS * 40 + 60)) "$0" "$@"

bench_begin
start_desktop
build_probe
echo "start-up: exec to the page's first frame; ${BENCH_W}x${BENCH_H} Xvfb, openbox, xcompmgr; $RUNS runs"
times=()
for ((run = 1; run <= RUNS; run++)); do
  export XDG_DATA_HOME=$BENCH_TMP/data$run XDG_CACHE_HOME=$BENCH_TMP/cache$run
  start_host
  wait_first_frame 30
  ms=$(( $(first_frame_ms) - HOST_T0 ))
  at() { grep -ao "velmo-probe $1 [0-9.]*" "$BENCH_TMP/host.log" | head -1 | awk -v t0="$HOST_T0" '{printf "%.0f", $NF - t0}'; }
  loaded=$(at 'mark loaded'); load_uri=$(at 'mark load-uri'); doc=$(at document-start)
  times+=("$ms")
  cp "$BENCH_TMP/host.log" "$BENCH_TMP/host$run.log"
  # Quit as a user would; a host that does not go within 10 s is ended.
  wait_for 10 tray items || true
  tray click quit 2>/dev/null || true
  if wait_for 10 bash -c "! kill -0 $HOST_PID"; then status=exited; else status="killed (quit ignored)"; kill -KILL -- "-$HOST_PID" 2>/dev/null || true; fi
  printf 'run %d: %5d ms  (libraries loaded %s ms, page asked for %s ms, document start %s ms; %s)\n' \
    "$run" "$ms" "$loaded" "$load_uri" "$doc" "$status"
  sleep 1
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "exec to first frame: median %d ms, min %d ms, max %d ms (target < 1000 ms)\n", m, v[1], v[NR] }'
