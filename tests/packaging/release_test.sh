#!/usr/bin/env bash
# Makes a release folder with scripts/release.sh in a temporary folder and
# checks each file in it:
# - SHA256SUMS lists the three files and their sums hold;
# - the source archive holds the committed tree, and builds and installs
#   with the README's Install lines while GoogleTest and Google Benchmark
#   cannot be found (as on a machine with only a compiler, CMake, Ninja,
#   Qt 6 and zlib), without a test or benchmark program;
# - the .deb unpacks and its programs run (check_deb_package.sh), on the
#   shared C++ runtime;
# - h4text.html opens from disk in headless Chromium with the network off
#   and decodes as the companion does.
# Needs what scripts/test.sh installs, and the page's npm packages
# (scripts/web-test.sh runs before it).
#
#   tests/packaging/release_test.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
start=$(date +%s)
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
scripts/release.sh "$work/release" > "$work/release.log" 2>&1 || { cat "$work/release.log"; fail "scripts/release.sh failed"; }
release="$work/release"
version=$(sed -n 's/^project(h4text VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
archive="h4text-$version.tar.gz"

# The folder: exactly the four files.
files=$(cd "$release" && ls | tr '\n' ' ')
deb=$(cd "$release" && ls h4text_"$version"_*.deb)
expected=$(printf '%s\n' SHA256SUMS "$archive" "$deb" h4text.html | sort | tr '\n' ' ')
[ "$files" = "$expected" ] || fail "the release holds '$files', not '$expected'"
listed=$(awk '{print $2}' "$release/SHA256SUMS" | sort | tr '\n' ' ')
[ "$listed" = "$(printf '%s\n' "$archive" "$deb" h4text.html | sort | tr '\n' ' ')" ] ||
  fail "SHA256SUMS lists '$listed'"
(cd "$release" && sha256sum --quiet -c SHA256SUMS) || fail "a sum of SHA256SUMS does not hold"
echo "release: $files"

# The archive: the committed tree under h4text-VERSION/.
diff <(tar -tzf "$release/$archive" | grep -v '/$' | sed "s:^h4text-$version/::" | sort) \
  <(git ls-tree -r --name-only HEAD | sort) > "$work/archive.diff" || fail "the archive is not the committed tree: $(head "$work/archive.diff")"
tar -xzf "$release/$archive" -C "$work"
source="$work/h4text-$version"
# The README's Install lines, with the test libraries out of reach.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
(
  cd "$source"
  export CCACHE_BASEDIR="$source"
  cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON "${launcher[@]}"
  cmake --build build-package -j "$(nproc)"
  cmake --install build-package --prefix "$work/installed"
) > "$work/archive-build.log" 2>&1 ||
  { tail -n 40 "$work/archive-build.log"; fail "the archive does not build and install with the README's Install lines"; }
programs=$(cd "$work/installed/bin" && ls | tr '\n' ' ')
[ "$programs" = "h4text h4text-cli " ] || fail "the archive's install put '$programs' in bin/"
help=$("$work/installed/bin/h4text-cli" --help) || fail "the installed h4text-cli --help failed"
grep -q '^Usage:' <<< "$help" || fail "the installed h4text-cli --help printed no usage"
built=$(find "$source/build-package" -type f \( -name 'h4*_tests' -o -name 'h4bench_*' -o -name 'h4text_test_window' \))
[ -z "$built" ] || fail "a build without BUILD_TESTING built tests or benchmarks: $built"
echo "archive: builds and installs without GoogleTest and Google Benchmark"

# The package: unpacks and runs; its companion on the shared C++ runtime.
bash tests/packaging/check_deb_package.sh "$release/$deb" "$work/deb" 1
needed=$(objdump -p "$work/deb/root/usr/bin/h4text-cli" | sed -n 's/^ *NEEDED *//p')
grep -qx 'libstdc++\.so\.6' <<< "$needed" ||
  fail "the package's h4text-cli carries its own C++ runtime (it needs: $(echo $needed))"

# The page in one file.
"$source/build-package/examples/h4demo" "$work/demo.nes" >/dev/null 2>&1
node tests/packaging/release_page_check.mjs "$release/h4text.html" "$work/installed/bin/h4text-cli" \
  "$work/demo.nes" "$repo/examples/demo.tbl"
echo "The release checks took $(($(date +%s) - start)) s."
