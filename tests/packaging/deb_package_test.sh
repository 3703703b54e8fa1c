#!/usr/bin/env bash
# Builds the Debian package from a finished build and checks it
# (check_deb_package.sh).
#
#   deb_package_test.sh BUILD_DIR SCRATCH_DIR WITH_WINDOW(0|1)
set -euo pipefail
build=$1
scratch=$2
with_window=$3

rm -rf "$scratch"
mkdir -p "$scratch"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" > "$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/*.deb)
exec bash "$(dirname "$0")/check_deb_package.sh" "$deb" "$scratch" "$with_window"
