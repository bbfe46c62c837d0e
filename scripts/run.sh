#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main program on the current X display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
exec "$build/app/Welkmoor" "$@"
