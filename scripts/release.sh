#!/usr/bin/env bash
# Makes what a release carries, in one folder (dist/ unless another is given):
#   h4text.html              the page in one file (build-web/h4text.html),
#                            to open from disk on any system
#   h4text_VERSION_ARCH.deb  the Debian package, built from the source archive
#                            with packaging/deb-settings.cmake
#   h4text-VERSION.tar.gz    the source archive: the committed tree (HEAD)
#   SHA256SUMS               the SHA-256 of the three, as sha256sum -c reads it
# Installs what is missing first (scripts/install-deps.sh release).
#
#   scripts/release.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-dist}")

scripts/install-deps.sh release

version=$(sed -n 's/^project(h4text VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt's project()" >&2; exit 1; }
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "Note: the work tree has uncommitted changes; the source archive and the package" >&2
  echo "hold the committed tree (HEAD), the page is built from the work tree." >&2
fi

mkdir -p "$out"
rm -f "$out"/h4text.html "$out"/h4text_*.deb "$out"/h4text-*.tar.gz "$out"/SHA256SUMS
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The source archive, and the package built from it, so that the package
# holds exactly what the archive does.
archive="h4text-$version.tar.gz"
git archive --format=tar.gz --prefix="h4text-$version/" -o "$out/$archive" HEAD
tar -xzf "$out/$archive" -C "$work"
source="$work/h4text-$version"
source "$(dirname "${BASH_SOURCE[0]}")/ccache.sh"
use_ccache "$source"
homepage=()
[ -n "${H4_HOMEPAGE:-}" ] && homepage=(-DH4_HOMEPAGE="$H4_HOMEPAGE")
cmake -S "$source" -B "$source/build-package" -G Ninja -C "$source/packaging/deb-settings.cmake" \
  "${launcher[@]}" "${homepage[@]}" >/dev/null
cmake --build "$source/build-package" -j "$(nproc)"
cpack -G DEB --config "$source/build-package/CPackConfig.cmake" -B "$work/deb" >/dev/null
cp "$work"/deb/h4text_*.deb "$out/"

# The page in one file.
cd "$root"
scripts/web.sh --build-only
cp build-web/h4text.html "$out/h4text.html"

cd "$out"
sha256sum h4text.html h4text_*.deb "$archive" > SHA256SUMS
echo "The release is in $out:"
ls -l "$out"
