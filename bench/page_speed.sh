#!/usr/bin/env bash
# The page's size, cold load and command speed in headless Chromium, each
# figure beside its goal (bench/page_speed.mjs): installs what is missing
# (scripts/install-deps.sh web-test: the page's build, the native demo kit
# and Chromium), then builds the page (scripts/web.sh --build-only) and the
# demo cartridge (the preset cli's h4demo) first.
#
#   bench/page_speed.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh web-test
scripts/web.sh --build-only >/dev/null
cmake --preset cli >/dev/null
cmake --build --preset cli -j "$(nproc)" --target h4demo >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-cli/examples/h4demo "$work/demo.nes" >/dev/null
export H4_CHROMIUM="${H4_CHROMIUM:-$(command -v chromium)}"
node bench/page_speed.mjs build-web "$work/demo.nes" examples/demo.tbl "${1:-7}"
