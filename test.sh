#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds and runs every test twice: a Debug build
# (installed into a temporary prefix and packaged as a .deb, both checked),
# then a build with AddressSanitizer and UndefinedBehaviorSanitizer. Both
# replay the fuzzers' corpus. The device and acquisition tests, which run the
# analyser link on its own thread, run a third time under ThreadSanitizer.
# Then, with clang, each fuzzer runs for DETKIT_FUZZ_SECONDS (30) seconds and
# any crash fails the run. The register's tests reach a throwaway PostgreSQL
# server that scripts/with_postgres.sh starts around each ctest run. First of
# all, every C++ source must be formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

echo "== Formatting (clang-format)"
./scripts/check_format.sh

echo "== Debug build"
# The package's maintainer is the packager's to set; this well-formed one lets lintian check the rest.
cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug \
  -DDETKIT_PACKAGE_MAINTAINER="detkit developers <developers@detkit.example>" >/dev/null
cmake --build build/debug -j"$jobs"
./scripts/with_postgres.sh ctest --test-dir build/debug --output-on-failure -j"$jobs"

echo "== Install and Debian package"
./scripts/check_install.sh build/debug

echo "== Sanitizer build (address, undefined)"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DDETKIT_SANITIZE=ON -DDETKIT_BUILD_BENCH=OFF >/dev/null
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ./scripts/with_postgres.sh ctest --test-dir build/asan --output-on-failure -j"$jobs"

echo "== ThreadSanitizer build (device and acquisition tests)"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DDETKIT_TSAN=ON -DDETKIT_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan -j"$jobs" --target device_test acquisition_test
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir build/tsan --output-on-failure -R '^(device_test|acquisition_test)$'

echo "== Fuzzers (clang, libFuzzer)"
fuzz_probe="$(mktemp -d)"
if command -v clang++ >/dev/null 2>&1 &&
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
  clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o "$fuzz_probe/probe" >/dev/null 2>&1; then
  CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DDETKIT_BUILD_FUZZERS=ON -DDETKIT_BUILD_TESTS=OFF -DDETKIT_BUILD_BENCH=OFF \
    -DDETKIT_FUZZ_SECONDS="${DETKIT_FUZZ_SECONDS:-30}" >/dev/null
  cmake --build build/fuzz -j"$jobs" --target fuzzers
  ctest --test-dir build/fuzz --output-on-failure -j"$jobs"
  awk '/^[0-9]+\/[0-9]+ Test: /{name=$3} /^stat::number_of_executed_units:/{print "  " name ": " $2 " inputs"}' \
    build/fuzz/Testing/Temporary/LastTest.log
else
  echo "clang++ with libFuzzer not found: fuzzing skipped (the corpus replays ran in both builds above)"
fi
rm -rf "$fuzz_probe"
