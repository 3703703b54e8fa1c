#!/usr/bin/env bash
# Installs what building, testing and running the program need, on Debian 12,
# and only what is missing. Run as root (or with sudo available).
# With --web, only what the page in a browser and its tests need.
set -euo pipefail

packages=(
  build-essential cmake ninja-build git pkg-config zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  clang libclang-rt-14-dev
  xvfb xauth
  ccache
  dpkg-dev desktop-file-utils man-db
  emscripten chromium python3
  cc65
)
if [ "${1:-}" = "--web" ]; then
  # Only what the page's build and its tests need (scripts/web.sh, scripts/web-test.sh).
  packages=(build-essential cmake ninja-build emscripten chromium python3 cc65)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Node.js and npm: Debian's packages, unless a node with its npm is already there.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi
