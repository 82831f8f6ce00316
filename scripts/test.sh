#!/usr/bin/env bash
# Builds everything and runs the whole test suite, PostgreSQL tests included.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/build.sh"
build=${ZELTA_BUILD_DIR:-$root/build}
# The fuzzers first, a short run each (ZELTA_FUZZ=0 leaves them out), so that
# the test run's summary is what the script ends with.
if [ "${ZELTA_FUZZ:-1}" != 0 ]; then
  bash "$root/scripts/fuzz.sh"
fi
pgdir=$(mktemp -d /tmp/zelta-pg.XXXXXX)
# A cluster that does not start ends the run, its folder and logs kept.
pgenv=$(bash "$root/scripts/pg-cluster.sh" start "$pgdir")
trap 'bash "$root/scripts/pg-cluster.sh" stop "$pgdir"' EXIT
eval "$pgenv"
# The suite once more under the address and undefined-behaviour sanitizers, in
# build-asan/ on the same cluster, before the main run so that its summary stays
# the last thing printed. ZELTA_SANITIZE=0 leaves it out, 1 runs it always; by
# default it runs on machines with at least 4 cores: its second build of the
# whole project would take a 2-core machine past an hour with the rest.
sanitize=${ZELTA_SANITIZE:-auto}
if [ "$sanitize" = auto ]; then
  if [ "$(nproc)" -ge 4 ]; then sanitize=1; else sanitize=0; fi
  [ "$sanitize" = 1 ] || echo "test.sh: the sanitizer run is left out on $(nproc) cores (ZELTA_SANITIZE=1 runs it)"
fi
if [ "$sanitize" != 0 ]; then
  bash "$root/scripts/sanitize.sh"
fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "${ZELTA_JOBS:-$(nproc)}" "$@"
