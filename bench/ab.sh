#!/usr/bin/env bash
# Side-by-side cost of host variants on one display in one time span: each variant's host is
# started in turn (A B A B ...), left alone for a settling pause and measured over a window, so
# that other load on the machine falls on all of them alike. Prints each window and the mean per
# variant: CPU (% of one core; the host alone and its web process), PSS and fps.
#   bench/ab.sh SECONDS ROUNDS VARIANT...
# A VARIANT is LABEL or LABEL:NAME=VALUE,NAME=VALUE: environment for that host. VELMO_BIN among
# them picks another executable; VELMO_PROBE_PAGE=empty or one-pixel shows that bench page
# (bench/lib/NAME.html) in place of the pet's. BENCH_WAND=1 takes the wand out and sweeps the
# pointer in every window.
#   bench/ab.sh 15 3 main:VELMO_BIN=/tmp/velmo-main new
set -euo pipefail
WINDOW=${1:?seconds}; ROUNDS=${2:?rounds}; shift 2
(($#)) || { echo "usage: bench/ab.sh SECONDS ROUNDS VARIANT..." >&2; exit 2; }
source "$(dirname "$0")/lib/desktop.sh"
bench_session $(((WINDOW + 20) * ROUNDS * $# + 60)) "$0" "$WINDOW" "$ROUNDS" "$@"

bench_begin
start_desktop
build_probe
GROUND=$((BENCH_H - BENCH_PANEL))
printf '%-12s %5s %7s %7s %7s %8s %8s %8s  %s\n' variant round "cpu%" "host%" "web%" "PSS MiB" "USS MiB" "anon MiB" "fps mean, min; work ms"
declare -A SUM_CPU SUM_HOST SUM_WEB SUM_PSS SUM_USS SUM_ANON
for ((round = 1; round <= ROUNDS; round++)); do
  for variant in "$@"; do
    label=${variant%%:*}
    settings=()
    [[ $variant == *:* ]] && IFS=, read -r -a settings <<<"${variant#*:}"
    env_args=()
    bin=$VELMO_BIN
    for s in "${settings[@]}"; do
      if [[ $s == VELMO_BIN=* ]]; then bin=${s#*=}; fi
      if [[ $s == VELMO_PROBE_PAGE=* && ${s#*=} != /* ]]; then s="VELMO_PROBE_PAGE=$BENCH_LIB/${s#*=}.html"; fi
      env_args+=("$s")
    done
    HOST_T0=$(date +%s%3N)
    bench_spawn "host-$label-$round" env "${env_args[@]}" VELMO_CONSOLE=1 LD_PRELOAD="$PROBE_SO" "$bin"
    HOST_PID=$SPAWNED
    log=$BENCH_TMP/host-$label-$round.log
    wait_for 30 grep -aq 'velmo-probe first-frame' "$log" || die "$label drew no frame"
    xdotool mousemove 1700 200
    if [[ -n ${BENCH_WAND:-} ]]; then
      wait_for 10 tray items || true
      tray click wand >/dev/null || die "$label: the menu did not answer"
      sweep $((WINDOW + 8)) $((GROUND - 160))
      SWEEP_PID=$SPAWNED
    fi
    sleep 6
    WEB_PID=$(child_named "$HOST_PID" WebKitWebProc)
    measure "$WINDOW" "$HOST_PID" "${WEB_PID:-$HOST_PID}"
    fps=$(grep -ao 'velmo-probe fps [0-9.]* [0-9]* work [0-9.]*' "$log" |
      awk -v a="$M_FROM" -v b="$M_TO" '$4 >= a && $4 <= b { s += $3; w += $6 * $3; n++; if (min == "" || $3 < min) min = $3 }
        END { if (n && s) printf "%.1f %.1f %.2f\n", s / n, min, w / s; else print "- - -" }')
    host=$(awk -v a="${M_CPU[0]}" -v b="${M_CPU[1]}" 'BEGIN {printf "%.1f", a - b}')
    # Unshared memory (USS) still moves with what else maps the same library files; anonymous
    # memory (heaps, surfaces, the script heap) is this pet's own whatever else runs.
    read -r uss anon < <(for p in $(proc_tree "$HOST_PID"); do cat "/proc/$p/smaps_rollup" 2>/dev/null || true; done |
      awk '/^Private_(Clean|Dirty):/ {k += $2} /^Anonymous:/ {a += $2} END {printf "%.1f %.1f\n", k / 1024, a / 1024}')
    printf '%-12s %5d %7s %7s %7s %8s %8s %8s  %s\n' "$label" "$round" "${M_CPU[0]}" "$host" "${M_CPU[1]}" "${M_PSS[0]}" "$uss" "$anon" "$fps"
    SUM_CPU[$label]=$(awk -v a="${SUM_CPU[$label]:-0}" -v b="${M_CPU[0]}" 'BEGIN {print a + b}')
    SUM_HOST[$label]=$(awk -v a="${SUM_HOST[$label]:-0}" -v b="$host" 'BEGIN {print a + b}')
    SUM_WEB[$label]=$(awk -v a="${SUM_WEB[$label]:-0}" -v b="${M_CPU[1]}" 'BEGIN {print a + b}')
    SUM_PSS[$label]=$(awk -v a="${SUM_PSS[$label]:-0}" -v b="${M_PSS[0]}" 'BEGIN {print a + b}')
    SUM_USS[$label]=$(awk -v a="${SUM_USS[$label]:-0}" -v b="$uss" 'BEGIN {print a + b}')
    SUM_ANON[$label]=$(awk -v a="${SUM_ANON[$label]:-0}" -v b="$anon" 'BEGIN {print a + b}')
    [[ -n ${BENCH_WAND:-} ]] && { kill -TERM -- "-$SWEEP_PID" 2>/dev/null || true; }
    kill -TERM -- "-$HOST_PID" 2>/dev/null || true
    wait_for 10 bash -c "! kill -0 $HOST_PID" || kill -KILL -- "-$HOST_PID" 2>/dev/null || true
  done
done
echo "means over $ROUNDS rounds of $WINDOW s:"
for variant in "$@"; do
  label=${variant%%:*}
  awk -v l="$label" -v n="$ROUNDS" -v c="${SUM_CPU[$label]}" -v h="${SUM_HOST[$label]}" -v w="${SUM_WEB[$label]}" -v p="${SUM_PSS[$label]}" -v u="${SUM_USS[$label]}" -v an="${SUM_ANON[$label]}" \
    'BEGIN {printf "%-12s cpu %5.1f %%  host %5.1f %%  web %5.1f %%  PSS %6.1f MiB  USS %6.1f MiB  anon %6.1f MiB\n", l, c / n, h / n, w / n, p / n, u / n, an / n}'
done
