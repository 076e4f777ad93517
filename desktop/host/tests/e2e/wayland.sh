#!/usr/bin/env bash
# A manual look at the pet in a Wayland session: a Wayland compositor nested in a private Xvfb
# (weston, or sway), its XWayland, a native Wayland window that logs the clicks it gets, and the
# pet started as a Wayland session starts it. Prints what it sees, one line per aspect, and keeps
# its screenshots; the README's "Desktops" says what was found.
#
#   desktop/host/tests/e2e/wayland.sh [weston|sway]      (default weston)
#
# Needs `apt-get install weston xwayland sway` (not installed by scripts/bootstrap.sh). Not part of
# scripts/test.sh: Debian 12's compositors do not pass clicks through the overlay, so there is no
# passing state to guard yet, and sway refuses to run as root (here it then runs as "nobody").
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
velmo=${VELMO_BIN:-$(cd "$here/../.." && pwd)/build/velmo}
compositor=${1:-weston}

if [ -z "${VELMO_WL_INNER:-}" ]; then
  for tool in Xvfb "$compositor" Xwayland xdotool xwininfo dbus-run-session /usr/bin/import /usr/bin/convert; do
    command -v "$tool" >/dev/null || { echo "wayland: $tool is missing"; exit 1; }
  done
  work=$(mktemp -d /tmp/velmo-wayland.XXXXXX)
  chmod 755 "$work"
  as=()
  if [ "$compositor" = sway ] && [ "$(id -u)" = 0 ]; then
    chown nobody "$work"
    as=(runuser -u nobody --)
  fi
  "${as[@]}" env VELMO_WL_INNER=1 NO_AT_BRIDGE=1 HOME="$work" timeout -k 5 120 \
    dbus-run-session -- "$0" "$compositor" "$work" 2> >(grep -v '^dbus-daemon' >&2)
  echo "screenshots and logs: $work"
  exit 0
fi

work=$2
pids=()
cleanup() { for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null; done; wait 2>/dev/null; }
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
W=1600 H=900

exec 5>"$work/host-display"
Xvfb -displayfd 5 -screen 0 ${W}x${H}x24 -nolisten tcp >"$work/xvfb.log" 2>&1 & pids+=($!)
for _ in $(seq 50); do [ -s "$work/host-display" ] && break; sleep 0.1; done
exec 5>&-
host=":$(head -1 "$work/host-display")"
export WAYLAND_DISPLAY=wl-velmo
on_host() { DISPLAY=$host "$@"; }

# The compositor, drawn into an Xvfb window; its XWayland display is found in what it says.
if [ "$compositor" = sway ]; then
  cat >"$work/sway.cfg" <<EOF
xwayland enable
output * bg #556677 solid_color
output * resolution ${W}x${H}
bar {
  position top
  status_command while date +%T; do sleep 5; done
}
exec sh -c 'echo \$DISPLAY > $work/xwayland-display'
EOF
  DISPLAY=$host WLR_BACKENDS=x11 WLR_RENDERER=pixman WLR_X11_OUTPUTS=1 \
    sway -c "$work/sway.cfg" >"$work/sway.log" 2>&1 & pids+=($!)
  for _ in $(seq 100); do
    socket=$(cd "$XDG_RUNTIME_DIR" && ls wayland-? 2>/dev/null | head -1)
    [ -n "$socket" ] && break
    sleep 0.1
  done
  export WAYLAND_DISPLAY=$socket
else
  DISPLAY=$host weston --backend=x11-backend.so --use-pixman --xwayland --socket=$WAYLAND_DISPLAY \
    --width=$W --height=$H >"$work/weston.log" 2>&1 & pids+=($!)
  for _ in $(seq 100); do
    grep -o 'xserver listening on display :[0-9]*' "$work/weston.log" 2>/dev/null |
      grep -o ':[0-9]*' >"$work/xwayland-display" && break
    sleep 0.1
  done
fi
sleep 2
xwayland=$(head -1 "$work/xwayland-display" 2>/dev/null)
[ -n "$xwayland" ] || { echo "wayland: no XWayland display from $compositor"; exit 1; }
on_xwayland() { DISPLAY=$xwayland "$@"; }

# A native Wayland window below the pet, logging its clicks.
GDK_BACKEND=wayland DISPLAY= /usr/bin/python3 "$here/desk.py" target "$work/clicks.log" \
  >"$work/target.out" 2>&1 & pids+=($!)
for _ in $(seq 100); do grep -q '^ready' "$work/target.out" && break; sleep 0.2; done
sleep 2
on_host /usr/bin/import -window root "$work/desktop.png"

# As a Wayland session starts it: both displays known, GTK asked for Wayland.
GDK_BACKEND=wayland DISPLAY=$xwayland VELMO_CONSOLE=1 "$velmo" >"$work/velmo.log" 2>&1 & pids+=($!)
wid=""
for _ in $(seq 100); do
  wid=$(on_xwayland xdotool search --onlyvisible --name '^Velmo$' 2>/dev/null | tail -1)
  [ -n "$wid" ] && break
  sleep 0.2
done
[ -n "$wid" ] || { echo "FAIL - the pet's window did not come up on XWayland"; exit 1; }
echo "ok - the pet's window is up on XWayland ($xwayland)"
sleep 12  # the page starts and draws

geo=$(on_xwayland xwininfo -id "$wid" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
  /Width/{w=$2} /Height/{h=$2} END{print x, y, w, h}')
echo "info - window at x y w h = $geo on a ${W}x${H} output"

on_host /usr/bin/import -window root "$work/pet.png"
# Over the whole screen, the pet changes little (the cat, the focus's colours) or everything.
change=$(/usr/bin/convert "$work/desktop.png" "$work/pet.png" -compose difference -composite \
  -colorspace gray -format '%[fx:mean]' info:)
if awk "BEGIN { exit !($change < 0.05) }"; then
  echo "ok - the windows below show through the overlay (mean change $change)"
else echo "FAIL - the overlay hides the windows below (mean change $change)"; fi
active=$(on_xwayland xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -o '0x[0-9a-f]*')
[ -n "$active" ] && [ $((active)) = "$wid" ] && echo "info - the overlay took the keyboard focus"

touch "$work/clicks.log"
before=$(wc -l <"$work/clicks.log")
on_host xdotool mousemove $((W / 2)) $((H / 2)) click 1
sleep 1
after=$(wc -l <"$work/clicks.log")
if [ "$after" -gt "$before" ]; then echo "ok - a click on the overlay reached the window below"
else echo "FAIL - a click on the overlay did not reach the window below"; fi

on_host xdotool mousemove 300 300
sleep 0.5
seen=$(on_xwayland xdotool getmouselocation)
echo "info - pointer at 300,300 on the output; XWayland sees $seen"

on_host /usr/bin/import -window root "$work/after-click.png"
echo "info - screenshots: desktop.png (before), pet.png, after-click.png (is the cat still above?)"
