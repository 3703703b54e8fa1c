#!/usr/bin/env bash
# The tests of the program in a web browser: builds the page (scripts/web.sh
# --build-only, which installs what is missing), the companion and the demo
# kit to compare with, then runs web/test/ with Node's test runner: the
# module's whole cycle under Node, and the built page in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)

scripts/web.sh --build-only

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-web-native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DH4_BUILD_UI=OFF \
  -DH4_BUILD_TESTS=OFF -DH4_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build build-web-native -j "$(nproc)" --target h4text-cli h4demo

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-web-native/examples/h4demo "$work/demo.nes"

export H4_CLI="$PWD/build-web-native/cli/h4text-cli"
export H4_DEMO_ROM="$work/demo.nes"
export H4_DEMO_TABLE="$PWD/examples/demo.tbl"
export H4_NODE_MODULE="$PWD/build-web-cmake/web/h4text.js"
export H4_SITE="$PWD/build-web"
export H4_CHROMIUM="${H4_CHROMIUM:-$(command -v chromium)}"

node --test --test-concurrency=1 web/test/*.test.mjs
echo "Web tests took $(($(date +%s) - start)) s."
