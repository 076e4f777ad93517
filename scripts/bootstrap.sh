#!/usr/bin/env bash
# Installs what Velmo needs on Debian 12, and nothing when it is already there.
# Usage: scripts/bootstrap.sh [run|test|bench]   (test adds the test tools; bench also the
# baseline cat, clang for the fuzzers and perf)
set -euo pipefail
cd "$(dirname "$0")/.."

need=(cmake g++ pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
      libbrotli-dev nlohmann-json3-dev nodejs
      # Every label is Korean, and a desktop in another language often has no font for it. Nanum
      # is the lightest that draws them well: 10 MiB, Korean-made, crisp at 13 px and in menus;
      # the lighter Chinese fonts draw Hangul heavy and wide and take over Chinese and Japanese
      # text, baekmuk looks faint and dated, unfonts and noto-cjk weigh 15 and 57 MiB.
      fonts-nanum)
if [ "${1:-run}" != run ]; then
  need+=(npm libgtest-dev chromium xvfb xdotool x11-utils openbox dbus dbus-x11 imagemagick
         xcompmgr picom x11-xserver-utils python3-gi fonts-noto-cjk fonts-noto-color-emoji
         # GNOME's Wayland session, Debian 12's default desktop, run headless (about 60 MiB)
         gnome-shell xwayland pipewire)
fi
if [ "${1:-run}" = bench ]; then
  need+=(oneko clang libclang-rt-14-dev linux-perf)
fi

missing=()
for p in "${need[@]}"; do
  # A tool present outside dpkg (node from another source) counts as present.
  case $p in nodejs) command -v node >/dev/null && continue ;; npm) command -v npm >/dev/null && continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The test tools: playwright-core drives the browser tests.
[ "${1:-run}" = run ] && exit 0
if [ ! -d node_modules/playwright-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --silent --no-audit --no-fund
fi
