#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang in build/fuzz and runs each for a
# bounded time (seconds, default 20) from a scratch copy of its seed corpus.
# Any crash, leak or sanitizer report fails the run; the input that caused it
# is kept in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
jobs="$(nproc)"
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ not found" >&2; exit 1; }

CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDETKIT_FUZZ=ON \
  -DDETKIT_BUILD_TESTS=OFF -DDETKIT_BUILD_BENCH=OFF >/dev/null
harnesses=$(sed -n 's/^detkit_fuzzer(\([a-z0-9_]*\).*/\1/p' fuzz/CMakeLists.txt)
# shellcheck disable=SC2086
cmake --build build/fuzz -j"$jobs" --target $harnesses >build/fuzz/build.log 2>&1 ||
  { tail -n 40 build/fuzz/build.log >&2; exit 1; }

mkdir -p build/fuzz/artifacts
failed=0
for h in $harnesses; do
  corpus="fuzz/corpus/${h%_fuzzer}"
  scratch="$(mktemp -d)"
  log="build/fuzz/$h.log"
  # New inputs go into the scratch folder; the seeds in the repository stay as they are.
  if build/fuzz/fuzz/"$h" "$scratch" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix=build/fuzz/artifacts/"$h"- -print_final_stats=1 >"$log" 2>&1; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$h: ${execs:-?} executions in ${seconds} s, no crash"
  else
    echo "$h: FAILED, see $log" >&2
    tail -n 30 "$log" >&2
    failed=1
  fi
  rm -rf "$scratch"
done
exit "$failed"
