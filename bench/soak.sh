#!/usr/bin/env bash
# Staying power: the desktop pet under Xvfb (1920 x 1080, openbox, xcompmgr, 48 px panel) for a
# number of minutes while a script moves the pointer every 0.4 s and clicks "wand" and "feed" in
# the status-bar menu over D-Bus every few seconds. Prints the host tree's summed RSS and PSS
# over time, checks a growth bound, that the page wrote no console error and that the menu still
# answers at the end, and that the page's web process never ended. Exit status 0 only when all
# of that held. Not part of CI.
#   bench/soak.sh [MINUTES, default 30]
# Env: VELMO_BIN (default desktop/host/build/velmo), SOAK_SAMPLE (seconds between samples,
# default 30), SOAK_MENU_EVERY (seconds between menu clicks, default 4); BENCH_KEEP=1 keeps logs.
set -euo pipefail
MINUTES=${1:-30}
SAMPLE=${SOAK_SAMPLE:-30}
MENU_EVERY=${SOAK_MENU_EVERY:-4}
source "$(dirname "$0")/lib/desktop.sh"
bench_session $((MINUTES * 60 + 180)) "$0" "$@"

# Growth bound: the mean summed RSS of the run's last fifth may exceed the mean of the fifth
# that follows the warm-up by at most this much. A leak of 20 bytes a frame at 60 frames per
# second over 30 minutes would cross it.
BOUND_MIB=32

bench_begin
start_desktop
build_probe
start_host
wait_first_frame 30
GROUND=$((BENCH_H - BENCH_PANEL))

# The user: pointer moves along a looping path near the ground and over the screen; menu clicks
# alternate between the wand and food. Failed menu calls are counted, not fatal.
drive() {
  local i=0 x y clicks=0 failed=0 next_menu=$((SECONDS + MENU_EVERY)) item
  while true; do
    x=$(( (i * 37) % 1700 + 100 ))
    y=$(( GROUND - 40 - (i * 53) % 700 ))
    xdotool mousemove "$x" "$y" 2>/dev/null || true
    if ((SECONDS >= next_menu)); then
      item=wand; ((clicks % 3 == 2)) && item=feed
      if tray click "$item" 2>>"$BENCH_TMP/drive.err"; then clicks=$((clicks + 1)); else failed=$((failed + 1)); fi
      echo "$clicks $failed" >"$BENCH_TMP/drive.count"
      next_menu=$((SECONDS + MENU_EVERY))
    fi
    i=$((i + 1))
    sleep 0.4
  done
}
drive &
BENCH_PIDS+=($!)

echo "soak: ${MINUTES} min; ${BENCH_W}x${BENCH_H} Xvfb, openbox, xcompmgr, ${BENCH_PANEL} px panel;" \
  "pointer every 0.4 s, menu (wand, wand, feed, ...) every ${MENU_EVERY} s; sample every ${SAMPLE} s"
echo "host tree: $(describe_tree "$HOST_PID")"
printf '%7s %9s %9s %8s %7s %7s %s\n' "min" "RSS MiB" "PSS MiB" "cpu%" "fps" "procs" "menu clicks/failed"
samples="$BENCH_TMP/samples"
: >"$samples"
end=$((SECONDS + MINUTES * 60))
start=$SECONDS
while ((SECONDS < end)); do
  kill -0 "$HOST_PID" 2>/dev/null || { echo "soak: the host died"; break; }
  secs=$SAMPLE; ((SECONDS + secs > end)) && secs=$((end - SECONDS))
  ((secs > 0)) || break
  measure "$secs" "$HOST_PID"
  minute=$(awk -v s=$((SECONDS - start)) 'BEGIN {printf "%.1f", s / 60}')
  fps=$(fps_between "$M_FROM" "$M_TO" | cut -d" " -f1)
  # A web process that ended within the window takes its CPU time with it.
  [[ ${M_CPU[0]} == -* ]] && M_CPU[0]=restarted
  printf '%7s %9s %9s %8s %7s %7s %s\n' "$minute" "${M_RSS[0]}" "${M_PSS[0]}" "${M_CPU[0]}" "$fps" \
    "${M_N[0]}" "$(cat "$BENCH_TMP/drive.count" 2>/dev/null || echo '0 0')"
  echo "$minute ${M_RSS[0]} ${M_PSS[0]}" >>"$samples"
  for p in $(proc_tree "$HOST_PID"); do
    [[ $(cat "/proc/$p/comm" 2>/dev/null) == WebKitWebProces ]] && echo "$p" >>"$BENCH_TMP/web.pids"
  done
done

ok=1
if kill -0 "$HOST_PID" 2>/dev/null; then echo "host: running after ${MINUTES} min"; else echo "host: DIED"; ok=0; fi

awk -v bound="$BOUND_MIB" -v total="$MINUTES" '
  { t[NR] = $1; r[NR] = $2 }
  END {
    warm = total / 10; if (warm > 2) warm = 2
    fifth = (total - warm) / 5
    for (i = 1; i <= NR; i++) {
      if (t[i] > warm && t[i] <= warm + fifth) { b += r[i]; nb++ }
      if (t[i] > total - fifth) { e += r[i]; ne++ }
      if (t[i] > warm) { n++; sx += t[i]; sy += r[i]; sxx += t[i] * t[i]; sxy += t[i] * r[i] }
    }
    if (!nb || !ne) { print "growth: too few samples for the bound"; exit 2 }
    b /= nb; e /= ne
    slope = (n > 1 && n * sxx - sx * sx) ? (n * sxy - sx * sy) / (n * sxx - sx * sx) * 60 : 0
    held = (e - b <= bound)
    printf "growth: RSS %.1f MiB after warm-up, %.1f MiB at the end: %+.1f MiB (bound %d MiB) %s; trend %+.1f MiB/h\n",
      b, e, e - b, bound, held ? "HELD" : "EXCEEDED", slope
    exit held ? 0 : 1
  }' "$samples" || ok=0

# A page whose web process died (the host may load it again) is a failure of staying power.
web=$(sort -u "$BENCH_TMP/web.pids" 2>/dev/null | wc -l)
ended=$(grep -ac "web process" "$BENCH_TMP/host.log" || true)
if ((web <= 1 && ended == 0)); then echo "web process: the same one throughout"
else echo "web process: ENDED $ended times; $web different web processes seen"; grep -a "web process" "$BENCH_TMP/host.log" | head -3; ok=0; fi

errors=$(grep -a 'CONSOLE.*ERROR' "$BENCH_TMP/host.log" || true)
if [[ -z $errors ]]; then echo "page console errors: none"
else echo "page console errors: $(wc -l <<<"$errors")"; head -5 <<<"$errors"; ok=0; fi

if tray items >/dev/null 2>&1 && tray click wand; then echo "menu: answers at the end"
else echo "menu: NO ANSWER at the end"; ok=0; fi
read -r clicks failed < <(cat "$BENCH_TMP/drive.count" 2>/dev/null || echo '0 0')
echo "menu clicks during the run: $clicks answered, $failed failed"
((failed == 0)) || ok=0

((ok)) && echo "soak: PASS" || { echo "soak: FAIL"; exit 1; }
