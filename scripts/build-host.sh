#!/usr/bin/env bash
# Configures and builds the native host into desktop/host/build.
set -euo pipefail
cd "$(dirname "$0")/../desktop/host"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
