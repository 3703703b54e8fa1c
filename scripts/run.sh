#!/usr/bin/env bash
# Builds the window program (the preset window of CMakePresets.json, in
# build/, without the tests) and starts it. Installs first what of the
# window's build is missing, and nothing else (scripts/install-deps.sh
# window: no emscripten, Chromium, clang or test libraries).
set -euo pipefail
# The program's folder is where the user ran this: every file dialog opens
# there, and the files named are found from there.
here=$PWD
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

scripts/install-deps.sh window

source "$repo/scripts/ccache.sh"
use_ccache
cmake --preset window "${launcher[@]}"
cmake --build --preset window -j "$(nproc)" --target h4text
cd "$here"
exec "$repo/build/ui/h4text" "$@"
