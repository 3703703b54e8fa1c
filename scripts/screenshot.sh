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
source scripts/x11-driver.sh

if [ -z "${H4_UNDER_XVFB:-}" ]; then
  scripts/install-deps.sh screenshot
  build_window h4text h4demo
  rerun_under_xvfb 1024x768x24 "$window_png" "$about_png" "$workbench_png"
fi

# From here on: inside the virtual X server.
make_demo_folder "$root/build"
mkdir -p "$(dirname "$window_png")" "$(dirname "$about_png")" "$(dirname "$workbench_png")"
start_program "$root/build"

main=$(focus_window "^Halcyra 4: Miscellaneous Text Utility\$")
xdotool key ctrl+o
choose_file "^Open the 'HALCYRA 4' NES file.\$" demo.nes
xdotool windowfocus --sync "$main" key ctrl+t
choose_file "^Select a 'TABLE' file to use.\$" demo.tbl
xdotool windowfocus --sync "$main" key ctrl+e
sleep 1
import -frame -window "$main" "$window_png"
echo "screenshot: $window_png"

# About... is the Help menu's last item: Up from its first wraps to it.
xdotool windowfocus --sync "$main" key alt+h key Up key Return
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
