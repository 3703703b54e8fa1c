#!/usr/bin/env bash
# The tests of the program in a web browser: installs what is missing (what
# the page's build needs, Chromium and a native compiler), builds the page
# (scripts/web.sh --build-only), the companion and the demo kit to compare
# with, then runs web/test/ with Node's test runner: the
# module's whole cycle under Node, and the built page in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)

scripts/install-deps.sh web-test
scripts/web.sh --build-only

# The companion and the demo kit without Qt: the preset cli, in build-cli/.
source "$(dirname "${BASH_SOURCE[0]}")/ccache.sh"
use_ccache
cmake --preset cli "${launcher[@]}" >/dev/null
cmake --build --preset cli -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-cli/examples/h4demo "$work/demo.nes"

export H4_CLI="$PWD/build-cli/cli/h4text-cli"
export H4_DEMO_ROM="$work/demo.nes"
export H4_DEMO_TABLE="$PWD/examples/demo.tbl"
export H4_NODE_MODULE="$PWD/build-web-cmake/web/h4text-single.js"
export H4_SITE="$PWD/build-web"
export H4_CHROMIUM="${H4_CHROMIUM:-$(command -v chromium)}"

node --test --test-concurrency=1 web/test/*.test.mjs
echo "Web tests took $(($(date +%s) - start)) s."
