#!/usr/bin/env bash
# Builds everything and opens the product on the embedded SQLite database
# (created with demo data under $ZELTA_ROOT on first run), logged in as the
# demo user.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/build.sh"
build=${ZELTA_BUILD_DIR:-$root/build}
exec "$build/bin/zelta-host" --demo "$@"
