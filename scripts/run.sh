#!/usr/bin/env bash
# Builds the window program (the preset window of CMakePresets.json, in
# build/, without the tests) and starts it. Installs first what of the
# window's build is missing, and nothing else (scripts/install-deps.sh
# window: no emscripten, Chromium, clang or test libraries).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh window

source "$(dirname "${BASH_SOURCE[0]}")/ccache.sh"
use_ccache
cmake --preset window "${launcher[@]}"
cmake --build --preset window -j "$(nproc)" --target h4text
exec build/ui/h4text "$@"
