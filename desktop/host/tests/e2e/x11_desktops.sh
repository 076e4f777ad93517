#!/usr/bin/env bash
# The pet on the X11 desktops people run, by hand: a private Xvfb with KDE's, GNOME's or Xfce's
# window manager (each compositing itself, with software GL), a window below that logs clicks and
# keys, and a private session bus with a tray watcher. x11_desktop_checks.py then spies on the
# overlay from its first map through three editor sessions. Prints "N passed, N failed" last and
# keeps its screenshots and logs.
#
#   desktop/host/tests/e2e/x11_desktops.sh [kwin|gnome|xfwm4|openbox]     (default kwin)
#
# Needs Debian's kwin-x11 or xfwm4 (not installed by scripts/bootstrap.sh: `apt-get install
# --no-install-recommends kwin-x11 xfwm4`); GNOME's is the gnome-shell of the test set. Not part of
# scripts/test.sh: the desktop suite's openbox holds the same checks there.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
velmo=${VELMO_BIN:-$(cd "$here/../.." && pwd)/build/velmo}
desktop=${1:-kwin}

if [ -z "${VELMO_X11_INNER:-}" ]; then
  case $desktop in
    kwin) wm=kwin_x11 ;; gnome) wm=gnome-shell ;; xfwm4) wm=xfwm4 ;; openbox) wm=openbox ;;
    *) echo "x11 desktops: kwin, gnome, xfwm4 or openbox, not $desktop"; exit 2 ;;
  esac
  for tool in Xvfb "$wm" xdotool xprop dbus-run-session /usr/bin/import /usr/bin/convert; do
    command -v "$tool" >/dev/null || { echo "x11 desktops: $tool is missing"; exit 1; }
  done
  [ -x "$velmo" ] || { echo "x11 desktops: $velmo is not built (scripts/build-host.sh)"; exit 1; }
  work=$(mktemp -d /tmp/velmo-x11-$desktop.XXXXXX)
  timeout -k 10 400 env VELMO_X11_INNER=1 NO_AT_BRIDGE=1 \
    dbus-run-session -- "$0" "$desktop" "$work" 2> >(grep -v '^dbus-daemon' >&2)
  status=$?
  wait
  echo "screenshots and logs: $work"
  exit $status
fi

work=$2
. "$here/desk.sh"
trap stop_started EXIT
trap 'exit 130' INT TERM
fail() { echo "x11 desktops: $*"; echo "0 passed, 1 failed"; exit 1; }

export HOME=$work XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/run XDG_SESSION_TYPE=x11 LIBGL_ALWAYS_SOFTWARE=1
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY
start_xvfb || fail "Xvfb did not start"

case $desktop in
  kwin)
    export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true
    kwin_x11 >"$work/wm.log" 2>&1 & pids+=($!) ;;
  gnome)
    start_system_bus || fail "the stand-in system bus did not start"
    export XDG_CURRENT_DESKTOP=GNOME GNOME_SHELL_SLOWDOWN_FACTOR=0.01
    gnome-shell --x11 >"$work/wm.log" 2>&1 & pids+=($!) ;;
  xfwm4)
    export XDG_CURRENT_DESKTOP=XFCE
    xfwm4 --compositor=on >"$work/wm.log" 2>&1 & pids+=($!) ;;
  openbox)
    openbox --sm-disable >"$work/wm.log" 2>&1 & pids+=($!)
    xcompmgr >"$work/compositor.out" 2>&1 & pids+=($!) ;;
esac
# Up once it has taken the screen and a compositor runs.
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
    /usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import real_desktop as r
sys.exit(not r.composited())' "$here" && break
  sleep 0.2
done
if [ "$desktop" = gnome ]; then  # it starts in its overview, as after login
  sleep 3
  gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.freedesktop.DBus.Properties.Set \
    org.gnome.Shell OverviewActive '<false>' >/dev/null
fi
sleep 2

start_actor target target "$work/clicks.log" && start_actor watcher watcher || fail "no actors"

/usr/bin/python3 "$here/x11_desktop_checks.py" "$velmo" "$work" "$desktop"
