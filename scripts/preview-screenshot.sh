#!/usr/bin/env bash
# Starts the real program under a virtual X server, opens the demo cartridge
# image, its table and its preview profile (examples/demo.h4preview) through
# the menu's keys, decodes the pre-filled script and types a longer text
# into the first string: the preview beside the text follows each key, page
# by page, and frames the word that is longer than a line. Saves a
# screenshot of the window.
#
# Usage: scripts/preview-screenshot.sh [PREVIEW.png]
# Default: docs/h4text-preview.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
preview_png=$(realpath -m "${1:-docs/h4text-preview.png}")
source scripts/x11-driver.sh

if [ -z "${H4_UNDER_XVFB:-}" ]; then
  scripts/install-deps.sh screenshot
  build_window h4text h4demo h4text-cli
  rerun_under_xvfb 1280x800x24 "$preview_png"
fi

# From here on: inside the virtual X server.
make_demo_folder "$root/build"
mkdir -p "$(dirname "$preview_png")"
# The line of the first string's text in the pre-filled script.
line=$("$root/build/cli/h4text-cli" decode "$work/demo.nes" "$work/demo.tbl" --filled 2>/dev/null |
  grep -n '^Welcome to Halcyra' | cut -d: -f1)
start_program "$root/build"

main=$(focus_window "^Halcyra 4: Miscellaneous Text Utility\$")
# Room for the text and two pages of the box side by side.
xdotool windowsize --sync "$main" 1180 640
xdotool key ctrl+o
choose_file "^Open the 'HALCYRA 4' NES file.\$" demo.nes
xdotool windowfocus --sync "$main" key ctrl+t
choose_file "^Select a 'TABLE' file to use.\$" demo.tbl
xdotool windowfocus --sync "$main" key ctrl+shift+e
sleep 0.5
xdotool windowfocus --sync "$main" key alt+v key f
choose_file "^Select a preview profile to use.\$" demo.h4preview
# Word wrap, so that the long line stays in view.
xdotool windowfocus --sync "$main" key alt+v key w
xdotool windowfocus --sync "$main" key ctrl+Home
xdotool key --repeat $((line - 1)) --delay 5 Down
xdotool key End
xdotool type --delay 15 " Old Maren mends her nets by the lighthouse and hums a song about the drowned bells of Supercalifragilisticexpialidocious."
sleep 1
import -frame -window "$main" "$preview_png"
echo "screenshot: $preview_png"
