#!/usr/bin/env bash
# Builds the tests with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs the whole CTest suite there. Any sanitizer report
# fails its test. The PostgreSQL tests use the cluster of the environment
# (ZELTA_TEST_PG and PGHOST..., as scripts/test.sh exports them); without one,
# this script starts a throwaway cluster of its own.
#   ZELTA_ASAN_BUILD_DIR  build folder (build-asan/)
#   ZELTA_JOBS            parallel build and test jobs
# Arguments go to ctest (for example -R data\. to run some tests only).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZELTA_ASAN_BUILD_DIR:-$root/build-asan}
jobs=${ZELTA_JOBS:-$(nproc)}
if [ ! -f "$build/CMakeCache.txt" ]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  # -O1 keeps the stacks readable and the build quicker than -O2; the tests
  # run several times slower than in build/, hence the longer limit.
  cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DZELTA_SANITIZE=ON -DZELTA_BENCH=OFF \
    -DZELTA_TEST_TIMEOUT=900 "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j "$jobs"

# A report ends the program with an error and its stack. Leak detection is off:
# Qt, fontconfig, the PostgreSQL client and gRPC keep caches and singletons
# alive until exit by design, and the tests reach our code from inside Qt, so a
# suppression by library would hide our own leaks as well as theirs.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:check_initialization_order=1:print_summary=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:report_error_type=1
export QT_QPA_PLATFORM=offscreen
# QTest stops a test function after 5 minutes; the slower build gets longer.
export QTEST_FUNCTION_TIMEOUT=900000

if [ -z "${ZELTA_TEST_PG:-}" ]; then
  pgdir=$(mktemp -d /tmp/zelta-pg.XXXXXX)
  pgenv=$(bash "$root/scripts/pg-cluster.sh" start "$pgdir")
  trap 'bash "$root/scripts/pg-cluster.sh" stop "$pgdir"' EXIT
  eval "$pgenv"
fi
echo "Sanitizer build: running the test suite in $build"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
