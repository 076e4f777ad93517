#!/usr/bin/env bash
# Desktop end-to-end tests of the real host: a private X server (Xvfb) with openbox, a compositing
# manager, a 48 px panel, a busy window below the overlay and a private D-Bus session with a tray
# watcher and a notification service. Everything started here is stopped here, also on failure.
# The compositor's and the watcher's pids are left in WORK/NAME.pid for checks that run without
# them.
# Prints "N passed, N failed" last; exits non-zero when a check failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=$(cd "$here/../.." && pwd)
velmo=${VELMO_BIN:-$host/build/velmo}

if [ -z "${VELMO_E2E_INNER:-}" ]; then
  missing=()
  for tool in Xvfb openbox xcompmgr picom xdotool xprop xwininfo xrandr dbus-run-session gdbus /usr/bin/import /usr/bin/convert; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  /usr/bin/python3 -c 'import gi' 2>/dev/null || missing+=(python3-gi)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "desktop e2e: missing tools: ${missing[*]} (scripts/bootstrap.sh test installs them)"
    echo "0 passed, 1 failed"; exit 1
  fi
  if [ ! -x "$velmo" ]; then
    echo "desktop e2e: $velmo is not built (scripts/build-host.sh)"
    echo "0 passed, 1 failed"; exit 1
  fi
  # A private session bus; GLib and the accessibility bus must not outlive the run.
  # (The bus daemon's own chatter on stderr is dropped.)
  timeout -k 10 720 env VELMO_E2E_INNER=1 NO_AT_BRIDGE=1 \
    dbus-run-session -- "$0" "$@" 2> >(grep -v '^dbus-daemon' >&2)
  status=$?
  wait
  exit $status
fi

work=$(mktemp -d /tmp/velmo-e2e.XXXXXX)
. "$here/desk.sh"
cleanup() {
  stop_started
  [ -n "${VELMO_E2E_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if ! start_xvfb; then echo "desktop e2e: Xvfb did not start"; echo "0 passed, 1 failed"; exit 1; fi
# An X11 session, also when run from a terminal of a Wayland one.
unset WAYLAND_DISPLAY
export XDG_SESSION_TYPE=x11

export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

openbox --sm-disable >"$work/openbox.log" 2>&1 & pids+=($!)
xcompmgr >"$work/compositor.out" 2>&1 & pids+=($!); echo $! >"$work/compositor.pid"
sleep 0.5

# Panels below and above, so the work area differs from the screen in size and position.
start_actor panel panel 48 bottom && start_actor topbar panel 24 top && start_actor target target "$work/clicks.log" &&
  start_actor watcher watcher && start_actor notifications notifications ||
  { echo "0 passed, 1 failed"; exit 1; }

/usr/bin/python3 "$here/checks.py" "$velmo" "$work"
