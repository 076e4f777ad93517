#!/usr/bin/env bash
# The desktop pet's whole cost on a 1920 x 1080 X display (Xvfb, openbox, xcompmgr, a 48 px
# panel): CPU (% of one core) of the host and its web processes from /proc, their summed RSS and
# PSS (smaps_rollup), and the page's frames per second, while the cat is left alone and while it
# chases the wand; `oneko` runs beside it on the same display as a baseline.
#   bench/desktop-cost.sh [SECONDS per window, default 30]
# Env: VELMO_BIN (default desktop/host/build/velmo), BENCH_W, BENCH_H, BENCH_PANEL; BENCH_KEEP=1
# keeps the logs in /tmp/velmo-bench.*. BENCH_BOUNDS=1 adds two windows in which the same host
# shows a bench page instead of the pet's (bench/lib/empty.html: frames asked for, nothing drawn;
# bench/lib/one-pixel.html: one pixel changed per frame): the floor under the pet's figures.
set -euo pipefail
WINDOW=${1:-30}
source "$(dirname "$0")/lib/desktop.sh"
bench_session $((WINDOW * 5 + 180)) "$0" "$@"

bench_begin
start_desktop
build_probe
start_host
wait_first_frame 20
ONEKO=$(command -v oneko || echo /usr/games/oneko)
[[ -x $ONEKO ]] || die "oneko is missing (apt-get install oneko)"
bench_spawn oneko "$ONEKO"
ONEKO_PID=$SPAWNED
GROUND=$((BENCH_H - BENCH_PANEL))

row() { printf '%-6s %-20s %6s %8s %8s %6s  %s\n' "$@"; }
measure_pet() {  # measure_pet SECONDS: the pet, oneko, the display, and the pet's web processes alone
  WEB_PID=$(child_named "$HOST_PID" WebKitWebProc); NET_PID=$(child_named "$HOST_PID" WebKitNetwork)
  measure "$1" "$HOST_PID" "$ONEKO_PID" "$XVFB_PID" "$XCOMPMGR_PID" "${WEB_PID:-$HOST_PID}" "${NET_PID:-$HOST_PID}"
}
report() {  # report STATE: the figures of the last window, the pet and oneko
  row "$1" "velmo (host + web)" "${M_CPU[0]}" "${M_RSS[0]}" "${M_PSS[0]}" "${M_N[0]}" \
    "$(fps_between "$M_FROM" "$M_TO")"
  local host_cpu host_rss host_pss
  host_cpu=$(awk -v a="${M_CPU[0]}" -v b="${M_CPU[4]}" -v c="${M_CPU[5]}" 'BEGIN {printf "%.1f", a - b - c}')
  host_rss=$(awk -v a="${M_RSS[0]}" -v b="${M_RSS[4]}" -v c="${M_RSS[5]}" 'BEGIN {printf "%.1f", a - b - c}')
  host_pss=$(awk -v a="${M_PSS[0]}" -v b="${M_PSS[4]}" -v c="${M_PSS[5]}" 'BEGIN {printf "%.1f", a - b - c}')
  row "$1" "  host alone" "$host_cpu" "$host_rss" "$host_pss" 1 "-"
  row "$1" "  web process" "${M_CPU[4]}" "${M_RSS[4]}" "${M_PSS[4]}" 1 "-"
  row "$1" "  network process" "${M_CPU[5]}" "${M_RSS[5]}" "${M_PSS[5]}" 1 "-"
  row "$1" "oneko" "${M_CPU[1]}" "${M_RSS[1]}" "${M_PSS[1]}" "${M_N[1]}" "-"
  # The display's side of both: what the pet's and oneko's drawing costs the X server and the
  # compositor (not part of the pet's own figures; on a real desktop a GPU may take some of it).
  row "$1" "Xvfb + xcompmgr" "$(awk -v a="${M_CPU[2]}" -v b="${M_CPU[3]}" 'BEGIN {printf "%.1f", a + b}')" \
    "-" "-" 2 "-"
}

echo "desktop cost: ${BENCH_W}x${BENCH_H} Xvfb, openbox, xcompmgr, ${BENCH_PANEL} px panel;" \
  "${WINDOW} s windows; $(nproc) cores; $(basename "$VELMO_BIN") $(stat -c %y "$VELMO_BIN" | cut -d. -f1)"
echo "host tree: $(describe_tree "$HOST_PID")${VELMO_PROBE_ACCEL:+; acceleration policy forced to $VELMO_PROBE_ACCEL}${VELMO_PROBE_FEATURES:+; features $VELMO_PROBE_FEATURES}"
row state process "cpu%" "RSS MiB" "PSS MiB" procs "fps mean, min; page frame work ms"

# Left alone: a still pointer away from the cat, after start-up has settled (part images
# decoded, first layout). The cat lives its idle life: mostly lying or sitting, now and then
# a short walk.
xdotool mousemove 1700 200
sleep 8
measure_pet "$WINDOW"
report rest

# Walking: the wand out (menu over D-Bus) and the pointer sweeping above the ground, so the cat
# chases the lure; oneko chases the same pointer.
tray click wand || die "the menu did not answer"
sweep $((WINDOW + 6)) $((GROUND - 160))
sleep 3
measure_pet "$WINDOW"
report walk

# Still answering at the end, and no page errors along the way.
tray items >/dev/null && echo "menu: answers" || echo "menu: NO ANSWER"
errors=$(grep -ac 'CONSOLE.*ERROR' "$BENCH_TMP/host.log" || true)
echo "page console errors: $errors"

# The floor: the same host showing a bench page in place of the pet's, on the same display.
if [[ -n ${BENCH_BOUNDS:-} ]]; then
  for page in empty one-pixel; do
    kill -TERM -- "-$HOST_PID" 2>/dev/null || true
    wait_for 10 bash -c "! kill -0 $HOST_PID" || kill -KILL -- "-$HOST_PID" 2>/dev/null || true
    mv "$BENCH_TMP/host.log" "$BENCH_TMP/host-before-$page.log"
    VELMO_PROBE_PAGE=$BENCH_LIB/$page.html start_host
    wait_first_frame 20
    sleep 5
    measure_pet "$WINDOW"
    report "$page"
  done
fi
