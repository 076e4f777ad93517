#!/usr/bin/env bash
# Configures and builds the native host into desktop/host/build.
#   scripts/build-host.sh          the pet (tests stay as the build folder was configured: off at first)
#   scripts/build-host.sh --tests  the pet, the unit tests and the desktop tests' probe (needs GoogleTest)
set -euo pipefail
cd "$(dirname "$0")/../desktop/host"
options=()
case ${1:-} in
  '') ;;
  --tests) options+=(-DBUILD_TESTING=ON) ;;
  *) echo "usage: scripts/build-host.sh [--tests]" >&2; exit 2 ;;
esac
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build build -j"$(nproc)"
