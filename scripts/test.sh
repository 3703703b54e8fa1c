#!/usr/bin/env bash
# Builds everything and runs every test: once in a normal build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer; then runs every fuzz target
# for 30 seconds (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DH4_BUILD_UI=ON -DH4_BUILD_TESTS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DH4_SANITIZE=ON -DH4_BUILD_UI=ON \
  -DH4_BUILD_BENCHMARKS=OFF
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# Every fuzz target for a bounded time (clang, libFuzzer, both sanitizers).
scripts/fuzz.sh 30
scripts/web-test.sh
