#!/usr/bin/env bash
# Starts the real program under a virtual X server, opens the demo cartridge
# image and its table through the menu's keys, decodes the text bank and saves
# a screenshot of the window (and one of the about box). Then it types a line
# of text with a name the table does not know, saves the script, inserts it,
# and saves a screenshot of the failure shown where it was typed.
#
# Usage: scripts/screenshot.sh [WINDOW.png] [ABOUT.png] [WORKBENCH.png]
# Defaults: docs/h4text-window.png, build/screenshot/about.png and
# docs/h4text-workbench.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
window_png=$(realpath -m "${1:-docs/h4text-window.png}")
about_png=$(realpath -m "${2:-build/screenshot/about.png}")
workbench_png=$(realpath -m "${3:-docs/h4text-workbench.png}")

if [ -z "${H4_UNDER_XVFB:-}" ]; then
  scripts/install-deps.sh screenshot
  # The preset window of CMakePresets.json, in build/.
  export CCACHE_BASEDIR="$root"
  launcher=()
  command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake --preset window "${launcher[@]}" > /dev/null
  cmake --build --preset window -j "$(nproc)" --target h4text h4demo
  export H4_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$window_png" "$about_png" "$workbench_png"
fi

# From here on: inside the virtual X server.
# A folder with an ordinary name: its paths show in the Log.
work="${TMPDIR:-/tmp}/halcyra4-demo"
rm -rf "$work"
mkdir -p "$work" "$(dirname "$window_png")" "$(dirname "$about_png")" "$(dirname "$workbench_png")"
build/examples/h4demo "$work/demo.nes"
cp examples/demo.tbl "$work/demo.tbl"

# A window manager, so that the windows have their frames and captions.
openbox > /dev/null 2>&1 &
wm=$!
sleep 1

# The program's folder when it starts is where its dialogs open.
cd "$work"
# Settings and state of this run only: no recent files of the user's, and no
# earlier work offered back.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
"$root/build/ui/h4text" &
program=$!
trap 'kill "$program" "$wm" 2>/dev/null || true' EXIT

source "$root/scripts/x11-driver.sh"

main=$(focus_window "^Halcyra 4: Miscellaneous Text Utility\$")
xdotool key ctrl+o
choose_file "^Open the 'HALCYRA 4' NES file.\$" demo.nes
xdotool windowfocus --sync "$main" key ctrl+t
choose_file "^Select a 'TABLE' file to use.\$" demo.tbl
xdotool windowfocus --sync "$main" key ctrl+e
sleep 1
import -frame -window "$main" "$window_png"
echo "screenshot: $window_png"

xdotool windowfocus --sync "$main" key alt+h key Return
about=$(focus_window "^About\$")
sleep 0.5
import -frame -window "$about" "$about_png"
echo "screenshot: $about_png"
xdotool key Return
sleep 0.3

# Into the first text block (line 31 of the template), a name the table does
# not know: the view marks its brackets at once and the status bar shows the
# room left; the failed insertion brings the cursor back to that line.
xdotool windowfocus --sync "$main" key ctrl+Home
xdotool key --repeat 30 --delay 10 Down
xdotool type --delay 20 "Welcome back, [Heroine]!"
sleep 0.2
xdotool key ctrl+Home
sleep 0.8
xdotool key ctrl+d
choose_file "^Text file to DUMP text data to...\$" script.txt
xdotool windowfocus --sync "$main" key ctrl+i
choose_file "^Select the '.*TXT' file.s. to insert.\$" script.txt
sleep 1
import -frame -window "$main" "$workbench_png"
echo "screenshot: $workbench_png"

xdotool windowfocus --sync "$main" key alt+x
for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program" 2>/dev/null; then
  echo "screenshot: the program did not close on Alt+X" >&2
  exit 1
fi
kill "$wm" 2>/dev/null || true
trap - EXIT
