#!/usr/bin/env bash
# Unpacks a Debian package of the program into a scratch folder and checks
# what it holds: the programs run, the desktop entry and the AppStream
# metadata validate, the icons, manual pages and copyright file are there and
# the pages render, and the package depends on the shared libraries the
# programs use.
#
#   check_deb_package.sh DEB SCRATCH_DIR WITH_WINDOW(0|1)
set -euo pipefail
deb=$1
scratch=$2
with_window=$3
mkdir -p "$scratch"
root="$scratch/root"
rm -rf "$root"
dpkg-deb -x "$deb" "$root"

fail() { echo "FAIL: $*" >&2; exit 1; }

help=$("$root/usr/bin/h4text-cli" --help) || fail "the unpacked h4text-cli --help failed"
grep -q '^Usage:' <<< "$help" || fail "h4text-cli --help printed no usage"

depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libc6' <<< "$depends" || fail "Depends lacks libc6: $depends"
grep -q 'libstdc++6' <<< "$depends" || fail "Depends lacks libstdc++6: $depends"
# The core's CRC-32 is zlib's.
grep -q 'zlib1g' <<< "$depends" || fail "Depends lacks zlib1g: $depends"

# The licence, in Debian's machine-readable copyright format: the text of
# LICENSE after its title and copyright lines.
copyright="$root/usr/share/doc/h4text/copyright"
[ -f "$copyright" ] || fail "no copyright file $copyright"
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no Expat (MIT) licence"
license="$(dirname "$0")/../../LICENSE"
diff <(sed -n '/^License: /,$p' "$copyright" | tail -n +2 | sed 's/^ \.$//; s/^ //') \
  <(tail -n +4 "$license" | sed '/./,$!d') > "$scratch/copyright.diff" ||
  fail "the copyright file's licence differs from LICENSE: $(cat "$scratch/copyright.diff")"

# Manual pages compressed with gzip -9n, as Debian's policy has them.
uncompressed=$(find "$root/usr/share/man" -type f ! -name '*.gz')
[ -z "$uncompressed" ] || fail "manual pages not compressed: $uncompressed"
for gz in "$root"/usr/share/man/man1/*.gz; do
  gzip -t "$gz" || fail "$gz is not a sound gzip file"
  # Deflate, no file name stored, no time stamp: the same page, the same bytes.
  header=$(head -c 8 "$gz" | od -An -tx1 | tr -d ' \n')
  [ "$header" = "1f8b080000000000" ] || fail "$gz holds a name or a time stamp (header $header)"
done
# A program's manual page is there, renders without a warning and holds `text`.
check_manual_page() {
  local name=$1 text=$2
  local page="$root/usr/share/man/man1/$name.1.gz"
  [ -f "$page" ] || fail "no $name manual page"
  local warnings
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 > "$scratch/$name.txt")
  [ -z "$warnings" ] || fail "man -l warns on $name(1): $warnings"
  grep -q "$text" "$scratch/$name.txt" || fail "the $name page lacks '$text'"
}
check_manual_page h4text-cli 'h4text-cli insert ROM TABLE SCRIPT'

# The programs and nothing else: the tests' own window program is never
# shipped.
programs=$(cd "$root/usr/bin" && ls | tr '\n' ' ')
expected="h4text-cli "
[ "$with_window" = 1 ] && expected="h4text h4text-cli "
[ "$programs" = "$expected" ] || fail "usr/bin holds '$programs', not '$expected'"

if [ "$with_window" = 1 ]; then
  [ -x "$root/usr/bin/h4text" ] || fail "no h4text program"
  # The window starts and keeps running (offscreen, with a home of its own)
  # until it is stopped.
  mkdir -p "$scratch/home"
  status=0
  timeout 3 env QT_QPA_PLATFORM=offscreen HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/config" \
    XDG_STATE_HOME="$scratch/home/state" XDG_DATA_HOME="$scratch/home/data" \
    "$root/usr/bin/h4text" > "$scratch/h4text.log" 2>&1 || status=$?
  [ "$status" = 124 ] || fail "the unpacked h4text ended by itself ($status): $(cat "$scratch/h4text.log")"
  grep -q 'libqt6widgets6\|libQt6Widgets' <<< "$depends" || fail "Depends lacks Qt 6 Widgets: $depends"
  desktop="$root/usr/share/applications/h4text.desktop"
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $desktop"
  # The AppStream metadata: valid (without looking up its addresses), and it
  # names the desktop entry the package holds.
  metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)
  appstreamcli validate --no-net "$metainfo" > "$scratch/appstream.log" 2>&1 ||
    fail "appstreamcli validate refuses $metainfo: $(cat "$scratch/appstream.log")"
  grep -q '<launchable type="desktop-id">h4text.desktop</launchable>' "$metainfo" ||
    fail "the AppStream metadata does not name h4text.desktop"
  [ "$(basename "$metainfo")" = "$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo").metainfo.xml" ] ||
    fail "the AppStream file is not named after its id: $metainfo"
  for size in 16 22 24 32 48 64 128 256; do
    icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/h4text.png"
    [ -f "$icon" ] || fail "no icon $icon"
  done
  check_manual_page h4text 'Insert TEXT data to ROM'
fi
echo "package $(basename "$deb"): $(wc -c < "$deb") bytes; Depends: $depends"
