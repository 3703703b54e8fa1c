#!/usr/bin/env bash
# The program in a web browser: builds the page into build-web/ (a folder any
# static web server can serve, and build-web/h4text.html, the whole page in
# one file that works opened from disk) and serves it on
# http://127.0.0.1:8080 (or the port given as PORT=...; PORT=0 takes a free
# port and prints it).
#   bash scripts/web.sh               build, then serve until Ctrl+C
#   PORT=8090 bash scripts/web.sh     the same on another port
#   PORT=0 bash scripts/web.sh        the same on any free port, which it prints
#   bash scripts/web.sh --build-only  build only
# Installs what is missing first (CMake, Ninja, emscripten, cc65, Python,
# Node.js and npm with apt-get; the page's npm packages with npm ci); not Chromium, which
# only the page's tests use (scripts/web-test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=false
[ "${1:-}" = "--build-only" ] && build_only=true
port="${PORT:-8080}"

if ! $build_only; then
  if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -gt 65535 ]; then
    echo "PORT must be a number from 0 (any free port) to 65535, not '$port'." >&2
    exit 2
  fi
fi

# What the rest runs (python3 among them) comes first.
scripts/install-deps.sh web

port_taken() {
  python3 - "$1" <<'PY'
import socket, sys
probe = socket.socket()
try:
    probe.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(0)
sys.exit(1)
PY
}

# Say so before the long build, not after it. Port 0 is whichever port is
# free when the server starts.
if ! $build_only && [ "$port" -ne 0 ] && port_taken "$port"; then
  echo "Port $port is taken (is the page already being served?)." >&2
  echo "Open that one, stop it, or serve on another port: PORT=8090 bash scripts/web.sh" >&2
  exit 1
fi

# Debian's emscripten runs its JavaScript tools with the machine's node, which
# does not look in Debian's module folder by itself.
export NODE_PATH=/usr/share/nodejs

# The module: the core and the page's binding, compiled to WebAssembly (the
# preset web of CMakePresets.json, in build-web-cmake/), and the demo kit's
# image maker, run by Node below.
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)"

# The page's packages, exactly as web/package-lock.json gives them; again
# only when the lock file changed since the last install. web/.npmrc runs
# no package's install script (the page needs none).
if [ ! -f web/node_modules/.package-lock.json ] ||
  [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund)
fi

# The demo kit the page carries ("Try the demo"): the demo image and its table.
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
node build-web-cmake/examples/h4demo.js "$demo/demo.nes" >/dev/null

rm -rf build-web
node web/build.mjs build-web build-web-cmake/web/h4text.js build-web-cmake/web/h4text-single.js \
  "$demo/demo.nes" examples/demo.tbl
rm -rf "$demo"
echo "The page is built in build-web/; build-web/h4text.html is the whole page in one file,"
echo "to open from disk (no server, no network)."

if ! $build_only; then
  if [ "$port" -ne 0 ] && port_taken "$port"; then
    echo "Port $port was taken meanwhile; serve on another one: PORT=8090 bash scripts/web.sh" >&2
    exit 1
  fi
  exec python3 scripts/web-serve.py --say "$port" build-web
fi
