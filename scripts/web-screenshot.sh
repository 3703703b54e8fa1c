#!/usr/bin/env bash
# Takes docs/h4text-web.png: the page in headless Chromium with the demo image
# and table opened and decoded.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/web.sh --build-only
cmake -S . -B build-web-native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DH4_BUILD_UI=OFF \
  -DH4_BUILD_TESTS=OFF -DH4_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-web-native -j "$(nproc)" --target h4demo

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-web-native/examples/h4demo "$work/demo.nes"
H4_CHROMIUM="${H4_CHROMIUM:-$(command -v chromium)}" \
  node web/screenshot.mjs build-web "$work/demo.nes" examples/demo.tbl docs/h4text-web.png
echo "Saved docs/h4text-web.png."
