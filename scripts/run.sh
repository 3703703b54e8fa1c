#!/usr/bin/env bash
# Builds the program and starts its window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DH4_BUILD_UI=ON -DH4_BUILD_TESTS=ON
cmake --build build -j "$(nproc)" --target h4text
exec build/ui/h4text "$@"
