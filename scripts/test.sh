#!/usr/bin/env bash
# Builds everything and runs every test: once in a Release build (the build
# users and packagers get; its tests include building and unpacking the
# Debian package), once with AddressSanitizer and UndefinedBehaviorSanitizer;
# then runs every fuzz target for 30 seconds (scripts/fuzz.sh). Warnings are
# errors in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# ccache keeps rebuilds of unchanged files short, also from another clone of
# the repository (paths inside it are taken relative to it).
export CCACHE_BASEDIR="$PWD"
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DH4_WERROR=ON -DH4_BUILD_UI=ON \
  -DH4_BUILD_TESTS=ON -DH4_BUILD_BENCHMARKS=ON "${launcher[@]}"
cmake --build build-release -j "$jobs"
ctest --test-dir build-release --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DH4_SANITIZE=ON -DH4_WERROR=ON \
  -DH4_BUILD_UI=ON -DH4_BUILD_BENCHMARKS=OFF "${launcher[@]}"
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# Every fuzz target for a bounded time (clang, libFuzzer, both sanitizers).
scripts/fuzz.sh 30
scripts/web-test.sh
