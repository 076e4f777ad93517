# The desktop scripts' common steps (run.sh, gnome.sh, x11_desktops.sh), sourced once $here and
# $work are set. What they start goes into the array pids, which stop_started ends, last first.
pids=()

stop_started() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  sleep 0.3
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill -9 "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
}

# A private X server on a free display number, which it chooses itself; exports DISPLAY.
start_xvfb() {
  exec 5>"$work/display"
  Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  exec 5>&-
  [ -s "$work/display" ] || return 1
  export DISPLAY=":$(head -1 "$work/display")"
}

# gnome-shell wants a system bus: a private one stands in. Exports its address.
start_system_bus() {
  cat >"$work/system-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/><allow user="*"/>
  </policy>
</busconfig>
EOF
  dbus-daemon --config-file="$work/system-bus.conf" --nofork --print-address=5 \
    5>"$work/system-bus" 2>"$work/system-bus.log" & pids+=($!)
  for _ in $(seq 50); do [ -s "$work/system-bus" ] && break; sleep 0.1; done
  DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$work/system-bus")
  export DBUS_SYSTEM_BUS_ADDRESS
  [ -n "$DBUS_SYSTEM_BUS_ADDRESS" ]
}

# start_actor NAME ARGS...: one of desk.py's actors, its pid in WORK/NAME.pid; waits for its
# "ready" line, or says why it did not start and fails.
start_actor() {
  local name=$1; shift
  /usr/bin/python3 "$here/desk.py" "$@" >"$work/$name.out" 2>"$work/$name.err" & pids+=($!)
  echo $! >"$work/$name.pid"
  for _ in $(seq 100); do grep -q '^ready' "$work/$name.out" 2>/dev/null && return 0; sleep 0.1; done
  echo "$name did not start: $(cat "$work/$name.err")"
  return 1
}
