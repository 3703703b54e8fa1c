#!/usr/bin/env bash
# How fast the window is, measured from outside its process through the X
# server (a virtual one, Xvfb, without a window manager), as a user sees it:
#
# 1. first paint: from the program's start to the first frame of its window
#    that shows more than one colour, for the window and for a plain Qt 6
#    main window built beside it (bench/plain_window.cpp), RUNS starts each,
#    taken in turns, in a start folder of FILES files (a dialog that reads
#    its folder at start pays for them);
# 2. keys: the demo cartridge, table and pre-filled script open, a letter
#    typed at the end of a string's line KEYS times (XTest, 300 ms apart):
#    the milliseconds until the character shows in the text and until the
#    room meter shows the new room;
# 3. preview: then the demo's preview profile opened (View > Open preview
#    profile...) in a window of 1180x640, as the preview's screenshot has
#    it, and KEYS more letters typed at the end of the same string: the
#    milliseconds until the character shows in the text and until the
#    preview beside it shows the string's new pages.
#
# Prints each run, then the medians, the ratio of the first paints and the
# highest key-to-meter and key-to-preview times.
#
#   bench/window_speed.sh BUILD_DIR [RUNS] [KEYS] [FILES]
#
# BUILD_DIR is a build tree with the benchmarks (the release preset):
# ui/h4text, examples/h4demo, bench/h4bench_plain_window, bench/h4bench_x_watch.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:?usage: bench/window_speed.sh BUILD_DIR [RUNS] [KEYS] [FILES]}")
runs=${2:-15}
keys=${3:-30}
files=${4:-10000}
window="$build/ui/h4text"
plain="$build/bench/h4bench_plain_window"
watch="$build/bench/h4bench_x_watch"
for program in "$window" "$plain" "$watch" "$build/examples/h4demo"; do
  [ -x "$program" ] || { echo "window_speed: no $program (build it first)" >&2; exit 2; }
done
command -v xdotool > /dev/null || { echo "window_speed: needs xdotool" >&2; exit 2; }

if [ -z "${H4_UNDER_XVFB:-}" ]; then
  export H4_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# KEYS letters typed into the window, each timed until it shows in the text
# (x y w h) and until the part `what` of the window (x y w h) changes: each
# run, then the medians and the highest.
#   time_keys NAME WHAT "WHAT'S AREA" "TEXT AREA"
time_keys() {
  local name=$1 what=$2 area=$3 text=$4 out="$work/$1.ms"
  echo "$name: $keys letters typed; milliseconds to the character and to the $what:"
  # shellcheck disable=SC2086
  "$watch" keys "$id" "$keys" $area $text > "$out"
  awk '{ printf "  %s/%s", $1, $2 } END { print "" }' "$out"
  echo "  median: character $(awk '{ print $1 }' "$out" | median) ms," \
    "$what $(awk '{ print $2 }' "$out" | median) ms;" \
    "highest $what $(awk '{ print $2 }' "$out" | sort -n | tail -1) ms;" \
    "keys the $what missed (-1): $(awk '$2 < 0' "$out" | wc -l)"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/start"
for ((i = 0; i < files; i++)); do : > "$work/start/file-$i.txt"; done
"$build/examples/h4demo" "$work/start/demo.nes" > /dev/null
cp "$here/../examples/demo.tbl" "$work/start/demo.tbl"
cp "$here/../examples/demo.h4preview" "$work/start/demo.h4preview"
# Settings and state of this run only: the first start's place and size,
# no recent files, no work offered back.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
export QT_QPA_PLATFORM=xcb
cd "$work/start"

echo "first paint (ms), $runs starts each, $files files in the start folder:"
: > "$work/window.ms"
: > "$work/plain.ms"
for ((i = 0; i < runs; i++)); do
  "$watch" paint "Plain Qt 6" "$plain" >> "$work/plain.ms"
  "$watch" paint "Halcyra 4" "$window" >> "$work/window.ms"
  rm -rf "$work/config" "$work/state"
done
echo "  window: $(tr '\n' ' ' < "$work/window.ms")"
echo "  plain:  $(tr '\n' ' ' < "$work/plain.ms")"
window_paint=$(median < "$work/window.ms")
plain_paint=$(median < "$work/plain.ms")
echo "  median: window $window_paint ms, plain Qt 6 $plain_paint ms, ratio $(awk -v a="$window_paint" -v b="$plain_paint" 'BEGIN { printf "%.2f", a / b }')"

"$window" demo.nes demo.tbl > /dev/null 2>&1 &
program=$!
trap 'kill "$program" 2>/dev/null || true; rm -rf "$work"' EXIT
id=""
for _ in $(seq 100); do
  id=$(xdotool search --onlyvisible --name "Halcyra 4" 2>/dev/null | head -1) && [ -n "$id" ] && break
  sleep 0.1
done
[ -n "$id" ] || { echo "window_speed: the window never showed" >&2; exit 1; }
xdotool windowfocus --sync "$id"
sleep 0.5
# The pre-filled script, the cursor at the end of the first string's line.
xdotool key ctrl+shift+e
sleep 0.5
xdotool key ctrl+f
sleep 0.2
xdotool type ".TEXT"
xdotool key Return Escape Down End
sleep 0.5
eval "$(xwininfo -id "$id" | awk '/Width:/ { print "w=" $2 } /Height:/ { print "h=" $2 }')"
# The status bar's first line (room, translated, string) and the text view.
meter="0 $((h - 31)) $((w / 2)) 13"
text="20 20 $((w - 40)) $((h - 160))"
time_keys keys meter "$meter" "$text"

# The preview: the profile opened through the View menu's file dialog.
xdotool windowsize --sync "$id" 1180 640
sleep 0.5
xdotool windowfocus --sync "$id" key alt+v key f
dialog=""
for _ in $(seq 100); do
  dialog=$(xdotool search --onlyvisible --name "^Select a preview profile to use.$" 2>/dev/null | head -1) &&
    [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || { echo "window_speed: no profile dialog" >&2; exit 1; }
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 demo.h4preview
sleep 0.7
xdotool key Return
sleep 0.5
xdotool windowfocus --sync "$id" key End
sleep 0.5
eval "$(xwininfo -id "$id" | awk '/Width:/ { print "w=" $2 } /Height:/ { print "h=" $2 }')"
# The preview panel: the row's last two fifths above the Log.
preview="$((w * 3 / 5 + 8)) 30 $((w * 2 / 5 - 16)) $((h - 200))"
text="20 20 $((w * 3 / 5 - 40)) $((h - 160))"
time_keys preview preview "$preview" "$text"
