#!/usr/bin/env bash
# The program in a web browser: builds the page into build-web/ (a folder any
# static web server can serve) and serves it on http://127.0.0.1:8080.
#   bash scripts/web.sh               build, then serve until Ctrl+C
#   bash scripts/web.sh --build-only  build only
# Installs what is missing first (emscripten, Node.js and npm with apt-get; the
# page's npm packages with npm ci).
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=false
[ "${1:-}" = "--build-only" ] && build_only=true

scripts/install-deps.sh --web

# Debian's emscripten runs its JavaScript tools with the machine's node, which
# does not look in Debian's module folder by itself.
export NODE_PATH=/usr/share/nodejs

# The module: the core and the page's binding, compiled to WebAssembly.
emcmake cmake -S . -B build-web-cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DH4_BUILD_UI=OFF \
  -DH4_BUILD_TESTS=OFF -DH4_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-web-cmake -j "$(nproc)" --target h4text-web h4text-node

# The page's packages, exactly as web/package-lock.json gives them; again
# only when the lock file changed since the last install.
if [ ! -f web/node_modules/.package-lock.json ] ||
  [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund)
fi

rm -rf build-web
node web/build.mjs build-web
cp build-web-cmake/web/h4text.js build-web-cmake/web/h4text.wasm build-web/
echo "The page is built in build-web/."

if ! $build_only; then
  echo "Serving it on http://127.0.0.1:8080 (Ctrl+C stops)."
  cd build-web
  exec python3 -m http.server 8080 --bind 127.0.0.1
fi
