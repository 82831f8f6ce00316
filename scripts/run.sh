#!/usr/bin/env bash
# Builds everything and opens the product on the embedded SQLite database
# (created with demo data under $ZELTA_ROOT on first run), logged in as the
# demo user.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/build.sh"
build=${ZELTA_BUILD_DIR:-$root/build}
# The window needs a display: an X or Wayland session, or Qt's offscreen platform.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (DISPLAY is not set). Run it in a desktop session, under xvfb-run, or with" >&2
  echo "QT_QPA_PLATFORM=offscreen and --screenshot FILE to save a picture of the window." >&2
  exit 1
fi
exec "$build/bin/zelta-host" --demo "$@"
