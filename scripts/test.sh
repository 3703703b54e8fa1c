#!/usr/bin/env bash
# Builds everything and runs every test: once in a Release build (the build
# users and packagers get; its tests include building and unpacking the
# Debian package), once with AddressSanitizer and UndefinedBehaviorSanitizer;
# builds the other presets; then runs every fuzz target for 30 seconds
# (scripts/fuzz.sh), the page's tests (scripts/web-test.sh) and the release
# folder's checks (tests/packaging/release_test.sh). Warnings are errors in
# the tested builds.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh all

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# ccache keeps rebuilds of unchanged files short, also from another clone of
# the repository (paths inside it are taken relative to it).
export CCACHE_BASEDIR="$PWD"
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# The build trees are CMakePresets.json's: release in build-release/,
# sanitize in build-sanitize/.
for preset in release sanitize; do
  cmake --preset "$preset" "${launcher[@]}"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# Every other preset is built too, so that none of them stops working
# unseen: dev and window here, fuzz by scripts/fuzz.sh, cli and web by
# scripts/web-test.sh.
for preset in dev window; do
  cmake --preset "$preset" "${launcher[@]}" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

# Every fuzz target for a bounded time (clang, libFuzzer, both sanitizers).
scripts/fuzz.sh 30
scripts/web-test.sh

# The release folder (scripts/release.sh), made in a temporary folder and
# each of its files checked.
tests/packaging/release_test.sh
