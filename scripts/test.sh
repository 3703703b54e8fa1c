#!/usr/bin/env bash
# Builds everything and runs every test: once in a Release build (the build
# users and packagers get; its tests include building and unpacking the
# Debian package), once with AddressSanitizer and UndefinedBehaviorSanitizer;
# builds the window's preset; then runs every fuzz target for 30 seconds, side
# by side
# (scripts/fuzz.sh), the page's tests (scripts/web-test.sh) and the release
# folder's checks (tests/packaging/release_test.sh). Warnings are errors in
# the tested builds.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh all

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# ccache keeps rebuilds of unchanged files short, also from another clone of
# the repository (scripts/ccache.sh).
source "$(dirname "${BASH_SOURCE[0]}")/ccache.sh"
use_ccache

# The build trees are CMakePresets.json's: release in build-release/,
# sanitize in build-sanitize/.
for preset in release sanitize; do
  cmake --preset "$preset" "${launcher[@]}"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# The presets that run no test here are built too, so that none of them
# stops working unseen: window here, fuzz by scripts/fuzz.sh, cli and web by
# scripts/web-test.sh. (dev, the day-to-day build, is sanitize without the
# sanitizers: the same sources and options otherwise, so it is not built a
# third time.)
cmake --preset window "${launcher[@]}" >/dev/null
cmake --build --preset window -j "$jobs"

# Every fuzz target for a bounded time (clang, libFuzzer, both sanitizers).
scripts/fuzz.sh 30
scripts/web-test.sh

# The release folder (scripts/release.sh), made in a temporary folder and
# each of its files checked.
tests/packaging/release_test.sh
