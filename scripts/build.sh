#!/usr/bin/env bash
# Installs what is missing, configures and builds everything into build/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-packages.sh"
build=${ZELTA_BUILD_DIR:-$root/build}
jobs=${ZELTA_JOBS:-$(nproc)}
if [ ! -f "$build/CMakeCache.txt" ]; then
  launcher=()
  # A compiler cache, when the machine has one, makes rebuilds in other checkouts cheap.
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j "$jobs"
