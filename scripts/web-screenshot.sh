#!/usr/bin/env bash
# Takes docs/h4text-web.png: the page in headless Chromium with the demo image
# and table opened and decoded; and docs/h4text-play.png: its Play panel
# running the demo cartridge with the translation inserted.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh web-test
scripts/web.sh --build-only
cmake --preset cli >/dev/null
cmake --build --preset cli -j "$(nproc)" --target h4demo

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-cli/examples/h4demo "$work/demo.nes"
H4_CHROMIUM="${H4_CHROMIUM:-$(command -v chromium)}" \
  node web/screenshot.mjs build-web "$work/demo.nes" examples/demo.tbl docs/h4text-web.png \
  docs/h4text-play.png
echo "Saved docs/h4text-web.png and docs/h4text-play.png."
