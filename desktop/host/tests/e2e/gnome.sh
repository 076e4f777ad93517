#!/usr/bin/env bash
# Desktop end-to-end tests in GNOME's Wayland session, the default of Debian 12: a headless
# gnome-shell with one virtual monitor, its XWayland for the pet, a maximised native Wayland
# window below that logs the clicks it gets, a tray watcher, and clicks sent by the compositor's
# own virtual pointer (org.gnome.Mutter.RemoteDesktop, placed through a screen-cast stream, which
# needs pipewire). gnome-shell wants a system bus: a private one stands in. Rendering is software.
# Everything started here is stopped here. Prints "N passed, N failed" last.
# Needs gnome-shell, xwayland and pipewire (scripts/bootstrap.sh test installs them).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
velmo=${VELMO_BIN:-$(cd "$here/../.." && pwd)/build/velmo}

if [ -z "${VELMO_GNOME_INNER:-}" ]; then
  missing=()
  for tool in gnome-shell Xwayland pipewire dbus-daemon dbus-run-session xdotool xprop gdbus /usr/bin/convert; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  /usr/bin/python3 -c 'import gi' 2>/dev/null || missing+=(python3-gi)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "gnome e2e: missing tools: ${missing[*]} (scripts/bootstrap.sh test)"
    echo "0 passed, 1 failed"; exit 1
  fi
  if [ ! -x "$velmo" ]; then
    echo "gnome e2e: $velmo is not built (scripts/build-host.sh)"
    echo "0 passed, 1 failed"; exit 1
  fi
  timeout -k 10 300 env VELMO_GNOME_INNER=1 NO_AT_BRIDGE=1 GNOME_SHELL_SLOWDOWN_FACTOR=0.01 \
    dbus-run-session -- "$0" "$@" 2> >(grep -v -e '^dbus-daemon' -e 'SpiRegistry' -e 'ShellCalendarServer' -e '^$' >&2) &
  group=$!
  wait $group
  status=$?
  # timeout leads a process group of its own. A child that gnome-shell forked and that hangs
  # before it runs anything outlives a SIGTERM and would hold the filter's pipe open for ever.
  kill -KILL -- -$group 2>/dev/null
  wait
  exit $status
fi

work=$(mktemp -d /tmp/velmo-gnome.XXXXXX)
. "$here/desk.sh"
cleanup() {
  stop_started
  [ -n "${VELMO_E2E_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
fail() { echo "gnome e2e: $*"; echo "0 passed, 1 failed"; exit 1; }

export HOME=$work XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY

start_system_bus || fail "the stand-in system bus did not start"

pipewire >"$work/pipewire.log" 2>&1 & pids+=($!)
# Now and then a helper that gnome-shell forks at start hangs before it runs, and the shell with
# it: a second try then starts.
start_shell() {
  LIBGL_ALWAYS_SOFTWARE=1 gnome-shell --headless --wayland --virtual-monitor 1920x1080 \
    >"$work/gnome-shell.log" 2>&1 & pids+=($!)
  for _ in $(seq 300); do grep -q 'GNOME Shell started' "$work/gnome-shell.log" && return 0; sleep 0.1; done
  pkill -KILL -P "${pids[-1]}"; kill -KILL "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null
  unset 'pids[-1]'
  mv "$work/gnome-shell.log" "$work/gnome-shell.failed.log"
  rm -f "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.*
  return 1
}
start_shell || start_shell ||
  { tail -5 "$work/gnome-shell.failed.log"; fail "gnome-shell did not start"; }
display=$(grep -o 'Using public X11 display :[0-9]*' "$work/gnome-shell.log" | grep -o ':[0-9]*$')
[ -n "$display" ] || fail "gnome-shell started no XWayland"
export WAYLAND_DISPLAY=wayland-0 DISPLAY=$display
export XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -1)

GDK_BACKEND=wayland start_actor target target "$work/clicks.log" maximized &&
  start_actor watcher watcher || fail "the desk did not start"

/usr/bin/python3 "$here/gnome_checks.py" "$velmo" "$work"
