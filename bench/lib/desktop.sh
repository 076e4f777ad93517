# Shared helpers of the desktop benches: a private X display with a window manager, a compositor
# and a 48 px panel, the host started with the frame probe, and cost read from /proc.
# Source it from a bench script that runs under bench_session (below); every process started
# through bench_spawn is ended when the script exits, whatever the reason.

BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BENCH_LIB="$BENCH_ROOT/bench/lib"
VELMO_BIN=${VELMO_BIN:-$BENCH_ROOT/desktop/host/build/velmo}
BENCH_W=${BENCH_W:-1920}
BENCH_H=${BENCH_H:-1080}
BENCH_PANEL=${BENCH_PANEL:-48}
CLK_TCK=$(getconf CLK_TCK)
BENCH_PIDS=()

# Re-runs the calling script inside a private D-Bus session with a hard time limit (seconds).
# Usage, at the top of a script: bench_session LIMIT "$0" "$@"
bench_session() {
  local limit=$1; shift
  if [[ -z ${VELMO_BENCH_INNER:-} ]]; then
    export VELMO_BENCH_INNER=1
    exec timeout --kill-after=15 "$limit" dbus-run-session -- bash "$@"
  fi
}

bench_cleanup() {
  # Runs on every exit: a process that is already gone must not stop the rest (no errexit here).
  set +e
  local pid i
  for ((i = ${#BENCH_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${BENCH_PIDS[i]}
    # The host's web processes are its children: end the whole group we gave it.
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null
  done
  sleep 0.5
  for pid in "${BENCH_PIDS[@]}"; do
    kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null
  done
  if [[ -n ${BENCH_TMP:-} ]]; then
    if [[ -n ${BENCH_KEEP:-} ]]; then echo "bench: logs kept in $BENCH_TMP" >&2; else rm -rf "$BENCH_TMP"; fi
  fi
  return 0
}

bench_begin() {
  BENCH_TMP=$(mktemp -d /tmp/velmo-bench.XXXXXX)
  trap bench_cleanup EXIT
  trap 'exit 130' INT TERM
  export NO_AT_BRIDGE=1
  export XDG_RUNTIME_DIR=$BENCH_TMP/run XDG_DATA_HOME=$BENCH_TMP/data
  export XDG_CACHE_HOME=$BENCH_TMP/cache XDG_CONFIG_HOME=$BENCH_TMP/config
  mkdir -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset GDK_BACKEND WAYLAND_DISPLAY
}

# bench_spawn NAME CMD...: starts CMD in its own process group, output in $BENCH_TMP/NAME.log;
# its pid is in SPAWNED.
bench_spawn() {
  local name=$1; shift
  setsid "$@" >"$BENCH_TMP/$name.log" 2>&1 &
  SPAWNED=$!
  BENCH_PIDS+=("$SPAWNED")
}

die() { echo "bench: $*" >&2; exit 1; }

# wait_for SECONDS CMD...: polls CMD every 0.1 s until it succeeds.
wait_for() {
  local until=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < until)) || return 1
    sleep 0.1
  done
}

# The desktop: Xvfb W x H, openbox, xcompmgr and a bottom panel reserving BENCH_PANEL px.
start_desktop() {
  local n
  for n in $(seq 90 140); do [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || break; done
  export DISPLAY=:$n
  bench_spawn xvfb Xvfb "$DISPLAY" -screen 0 "${BENCH_W}x${BENCH_H}x24" -nolisten tcp -noreset
  XVFB_PID=$SPAWNED
  wait_for 10 xdpyinfo || die "Xvfb did not start on $DISPLAY"
  bench_spawn openbox openbox --sm-disable
  wait_for 10 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window' || die "openbox did not start"
  bench_spawn xcompmgr xcompmgr
  XCOMPMGR_PID=$SPAWNED
  bench_spawn panel /usr/bin/python3 "$BENCH_ROOT/desktop/host/tests/e2e/desk.py" panel "$BENCH_PANEL"
  wait_for 10 grep -q ready "$BENCH_TMP/panel.log" || die "the panel did not come up"
  wait_for 5 bash -c "xprop -root _NET_WORKAREA | grep -q ', $((BENCH_H - BENCH_PANEL))'" ||
    echo "bench: warning: the work area does not show the panel" >&2
}

# The frame probe: a preloaded library that adds a user script counting the page's frames.
build_probe() {
  PROBE_SO=$BENCH_TMP/frame_probe.so
  gcc -O2 -shared -fPIC -o "$PROBE_SO" "$BENCH_LIB/frame_probe.c" \
    $(pkg-config --cflags --libs webkit2gtk-4.1) -ldl || die "cannot build the frame probe"
}

# Starts the host with the probe and the page console on stdout; HOST_PID, HOST_T0 (epoch ms).
start_host() {
  [[ -x $VELMO_BIN ]] || die "no host executable at $VELMO_BIN (run scripts/build-host.sh)"
  [[ -n ${PROBE_SO:-} ]] || build_probe
  HOST_T0=$(date +%s%3N)
  bench_spawn host env VELMO_CONSOLE=1 LD_PRELOAD="$PROBE_SO" "$VELMO_BIN"
  HOST_PID=$SPAWNED
}

# Epoch ms of the page's first frame, once the probe has logged it.
first_frame_ms() {
  grep -ao 'velmo-probe first-frame [0-9.]*' "$BENCH_TMP/host.log" | head -1 | awk '{printf "%.0f", $3}'
}

wait_first_frame() {
  wait_for "${1:-20}" bash -c "grep -aq 'velmo-probe first-frame' '$BENCH_TMP/host.log'" ||
    die "the page drew no frame (host log: $(tail -5 "$BENCH_TMP/host.log"))"
}

# The process and all its descendants (the web view's processes are children of the host).
proc_tree() {
  local root=$1
  ps -e -o pid=,ppid= | awk -v root="$root" '
    { parent[$1] = $2 }
    END {
      for (p in parent) {
        q = p
        while (q != "" && q != root && q > 1) q = parent[q]
        if (q == root) print p
      }
    }'
}

# child_named ROOT NAME: the first process in ROOT's tree whose name starts with NAME (the
# kernel cuts names to 15 characters: "WebKitWebProces"); nothing when there is none.
child_named() {
  local p
  for p in $(proc_tree "$1"); do
    if [[ $(cat "/proc/$p/comm" 2>/dev/null) == "$2"* ]]; then echo "$p"; return; fi
  done
}

# Sum of utime + stime (clock ticks) over the given pids; the name may hold spaces, so read
# the fields after the closing parenthesis.
cpu_ticks() {
  local pid
  for pid in "$@"; do sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null || true; done |
    awk '{ s += $12 + $13 } END { print s + 0 }'
}

# "RSS_KiB PSS_KiB" summed over the given pids.
mem_kib() {
  local pid
  for pid in "$@"; do cat "/proc/$pid/smaps_rollup" 2>/dev/null || true; done |
    awk '/^Rss:/ {r += $2} /^Pss:/ {p += $2} END {printf "%d %d\n", r, p}'
}

# measure SECONDS ROOT...: for each root's whole process tree, CPU % of one core over the window
# and memory at its end. Sets the arrays M_CPU, M_RSS, M_PSS (MiB), M_N (processes), one element
# per root, and M_FROM, M_TO (epoch ms).
measure() {
  local secs=$1; shift
  local roots=("$@") i t0 t1 c1 rss pss
  local -a c0 pids
  t0=$(date +%s%N)
  for i in "${!roots[@]}"; do c0[i]=$(cpu_ticks $(proc_tree "${roots[i]}")); done
  sleep "$secs"
  t1=$(date +%s%N)
  M_CPU=(); M_RSS=(); M_PSS=(); M_N=()
  for i in "${!roots[@]}"; do
    pids=($(proc_tree "${roots[i]}"))
    c1=$(cpu_ticks "${pids[@]}")
    read -r rss pss < <(mem_kib "${pids[@]}")
    M_CPU[i]=$(awk -v d=$((c1 - c0[i])) -v hz="$CLK_TCK" -v ns=$((t1 - t0)) \
      'BEGIN {printf "%.1f", 100 * d / hz / (ns / 1e9)}')
    M_RSS[i]=$(awk -v k="$rss" 'BEGIN {printf "%.1f", k / 1024}')
    M_PSS[i]=$(awk -v k="$pss" 'BEGIN {printf "%.1f", k / 1024}')
    M_N[i]=${#pids[@]}
  done
  M_FROM=$((t0 / 1000000)); M_TO=$((t1 / 1000000))
}

# "mean lowest work": frames per second that the probe logged between two epoch ms, and the
# mean time in ms spent inside the page's frame callback.
fps_between() {
  grep -ao 'velmo-probe fps [0-9.]* [0-9]* work [0-9.]*' "$BENCH_TMP/host.log" |
    awk -v a="$1" -v b="$2" '$4 >= a && $4 <= b { s += $3; w += $6 * $3; n++; if (min == "" || $3 < min) min = $3 }
      END { if (n && s) printf "%.1f %.1f %.2f\n", s / n, min, w / s; else print "- - -" }'
}

# tray CMD...: the host's status-bar menu over D-Bus (bench/lib/tray.py).
tray() { /usr/bin/python3 "$BENCH_LIB/tray.py" --pid "$HOST_PID" "$@"; }

# One line of pids and names of the host's process tree, for the record.
describe_tree() {
  local p
  for p in $(proc_tree "$1"); do printf '%s:%s ' "$p" "$(cat /proc/$p/comm 2>/dev/null)"; done
  echo
}

# sweep SECONDS Y: one xdotool process moving the pointer back and forth along y = Y between
# x = 400 and 1500 at about 400 px/s (12 px every 30 ms), as a hand waving the wand would.
sweep() {
  local secs=$1 y=$2 x=400 dx=12 steps i
  local -a args=()
  steps=$((secs * 1000 / 30))
  for ((i = 0; i < steps; i++)); do
    args+=(mousemove "$x" "$y" sleep 0.03)
    x=$((x + dx))
    ((x >= 1500 || x <= 400)) && dx=$((-dx))
  done
  bench_spawn sweep xdotool "${args[@]}"
}
