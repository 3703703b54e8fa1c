#!/usr/bin/env bash
# The page's size, cold load and command speed in headless Chromium, each
# figure beside its goal (bench/page_speed.mjs): builds the page
# (scripts/web.sh --build-only) and the demo cartridge first.
#
#   bench/page_speed.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh --build-only >/dev/null

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-web-native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DH4_BUILD_UI=OFF \
  -DH4_BUILD_TESTS=OFF -DH4_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build build-web-native -j "$(nproc)" --target h4demo >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-web-native/examples/h4demo "$work/demo.nes" >/dev/null
export H4_CHROMIUM="${H4_CHROMIUM:-$(command -v chromium)}"
node bench/page_speed.mjs build-web "$work/demo.nes" examples/demo.tbl "${1:-7}"
