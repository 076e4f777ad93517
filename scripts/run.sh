#!/usr/bin/env bash
# Sets up what is missing and starts the pet.
#   scripts/run.sh            the desktop pet (needs an X11 or XWayland session)
#   scripts/run.sh --browser  the page alone, served on http://127.0.0.1:8080/
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --browser ]; then
  command -v node >/dev/null || scripts/bootstrap.sh run
  exec node web/serve.mjs "${2:-8080}"
fi
scripts/bootstrap.sh run
scripts/build-host.sh
exec desktop/host/build/velmo
