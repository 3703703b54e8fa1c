#!/usr/bin/env bash
# Installs, on Debian 12, what one command of the repository needs, and only
# what of it is missing. Run as root (or with sudo available).
#
#   scripts/install-deps.sh window     the window and the companion (scripts/run.sh)
#   scripts/install-deps.sh web        the page's build (scripts/web.sh)
#   scripts/install-deps.sh web-test   the page's tests (scripts/web-test.sh)
#   scripts/install-deps.sh fuzz       the fuzz targets (scripts/fuzz.sh)
#   scripts/install-deps.sh screenshot the window's screenshots (scripts/screenshot.sh)
#   scripts/install-deps.sh emulator-screenshot  the emulator's (scripts/emulator-screenshot.sh)
#   scripts/install-deps.sh release    the release folder (scripts/release.sh)
#   scripts/install-deps.sh all        every build and test (scripts/test.sh, the default)
set -euo pipefail

# A compiler, CMake, Ninja, Qt 6, zlib, gettext's PO library and libpng (the
# companion's preview pictures): all that the window, the companion and
# their installation need (tests and benchmarks are off by default); cc65
# assembles the demo cartridge's program.
window=(g++ cmake ninja-build zlib1g-dev libgettextpo-dev libpng-dev qt6-base-dev cc65)
# The page's module is the core compiled by emscripten (which brings its own
# compiler and no zlib); the page itself is put together by Node.js with
# the npm packages of web/package-lock.json; python3 serves it; cc65
# assembles the program of the demo cartridge the page carries.
web=(cmake ninja-build emscripten python3 cc65)
# The page's tests also run the native companion and the demo kit (its
# cartridge assembled by cc65), and the page itself in headless Chromium.
web_test=("${web[@]}" g++ zlib1g-dev libgettextpo-dev libpng-dev chromium)
# The fuzz targets: clang with libFuzzer and the sanitizers' runtime.
fuzz=(clang libclang-rt-14-dev cmake ninja-build zlib1g-dev libgettextpo-dev libpng-dev)
# The window's screenshots: the window under a virtual X server, driven by
# keys, the pictures cut with ImageMagick.
screenshot=("${window[@]}" xvfb xauth xdotool imagemagick openbox)
# The picture of Run in emulator: the same, and an emulator (fceux, which
# Debian puts in /usr/games), for that picture only.
emulator_screenshot=("${screenshot[@]}" fceux)
# The release folder: the window's build and the page's, the Debian
# package's tools (dpkg-shlibdeps, and file, with which CPack finds the
# programs), git for the source archive.
release=("${window[@]}" "${web[@]}" dpkg-dev file git)
# Everything scripts/test.sh runs: the tests and benchmarks (gettext's tools
# and Python's polib edit PO files in the exchange tests), the sanitizer
# build, the fuzz targets (clang and its runtime), the window's tests under
# Xvfb, the Debian package and its checks (dpkg-dev, file,
# desktop-file-utils, appstream, man-db), the release folder (git for the
# source archive), the page's tests, and ccache to keep rebuilds short.
all=("${window[@]}" "${web_test[@]}" "${fuzz[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  gettext python3-polib
  xvfb xauth
  ccache git
  dpkg-dev file desktop-file-utils appstream man-db)

need_node=false
case "${1:-all}" in
  window) packages=("${window[@]}") ;;
  web) packages=("${web[@]}"); need_node=true ;;
  web-test) packages=("${web_test[@]}"); need_node=true ;;
  fuzz) packages=("${fuzz[@]}") ;;
  screenshot) packages=("${screenshot[@]}") ;;
  emulator-screenshot) packages=("${emulator_screenshot[@]}") ;;
  release) packages=("${release[@]}"); need_node=true ;;
  all) packages=("${all[@]}"); need_node=true ;;
  *)
    echo "usage: scripts/install-deps.sh [window|web|web-test|fuzz|screenshot|emulator-screenshot|release|all]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Node.js and npm: Debian's packages, unless a node with its npm is already there.
if $need_node; then
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  # Each name once (the lists above share some).
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi
