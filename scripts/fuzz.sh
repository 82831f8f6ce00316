#!/usr/bin/env bash
# Builds the fuzzers with clang into build-fuzz/ and runs each one for a short
# while on its seed corpus (fuzz/corpus/<harness>/). A fuzzer that finds a
# crash or a broken expectation fails the script; the input is kept under
# build-fuzz/artifacts/.
#   ZELTA_FUZZ_SECONDS  seconds per fuzzer (20)
#   ZELTA_JOBS          parallel build jobs
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZELTA_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${ZELTA_JOBS:-$(nproc)}
seconds=${ZELTA_FUZZ_SECONDS:-20}
if [ ! -f "$build/CMakeCache.txt" ]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j "$jobs"
mkdir -p "$build/artifacts"
failed=()
for seeds in "$root"/fuzz/corpus/*/; do
  name=$(basename "$seeds")
  work="$build/corpus/$name"   # what the run finds; the seeds stay as they are
  mkdir -p "$work"
  echo "fuzz_$name: ${seconds} s"
  if ! "$build/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" "$work" "$seeds" \
       >"$build/fuzz_$name.log" 2>&1; then
    tail -n 60 "$build/fuzz_$name.log"
    failed+=("$name")
  else
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$build/fuzz_$name.log" | tr '\n' ' '
    echo
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzers that failed: ${failed[*]}" >&2
  exit 1
fi
