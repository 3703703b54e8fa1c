#!/usr/bin/env bash
# Takes docs/h4text-emulator.png: the real program under a virtual X server
# with the demo cartridge open, a translated script inserted (not saved), and
# Project > Run in emulator (F5) showing it in fceux, at the translated
# second string. Needs fceux (scripts/install-deps.sh emulator-screenshot
# installs it with the rest; Debian puts it in /usr/games), for this picture
# only.
#
# Usage: scripts/emulator-screenshot.sh [OUT.png]
# With H4_BUILD=FOLDER, the program already built there is used.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/h4text-emulator.png}")
export PATH="$PATH:/usr/games"
source scripts/x11-driver.sh

if [ -z "${H4_UNDER_XVFB:-}" ]; then
  scripts/install-deps.sh emulator-screenshot
  [ -n "${H4_BUILD:-}" ] || build_window h4text h4demo h4text-cli
  rerun_under_xvfb 1280x720x24 "$out"
fi

build=$(realpath "${H4_BUILD:-build}")
make_demo_folder "$build"
mkdir -p "$(dirname "$out")"
# The README's translation: three menu words, the free room taken.
"$build/cli/h4text-cli" decode "$work/demo.nes" "$work/demo.tbl" --filled -o "$work/script.txt"
sed -i 's/^Buy\r$/Kaufen\r/; s/^Sell\r$/Verkaufen\r/; s/^Leave\r$/Gehen\r/; /^-\+\r$/d' \
  "$work/script.txt"

# The emulator is found on PATH; its copy of the image goes to this run's
# folder too. The emulator ends with the virtual X server.
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"
start_program "$build"

main=$(focus_window "^Halcyra 4: Miscellaneous Text Utility\$")
xdotool windowsize "$main" 620 680 windowmove "$main" 0 0
xdotool key ctrl+o
choose_file "Open the 'HALCYRA 4' NES file." demo.nes
xdotool windowfocus --sync "$main" key ctrl+t
choose_file "Select a 'TABLE' file to use." demo.tbl
xdotool windowfocus --sync "$main" key ctrl+i
choose_file "Select the '.*TXT' file.s. to insert." script.txt
xdotool windowfocus --sync "$main" key ctrl+shift+o
choose_file "Select a TEXT file to edit." script.txt
# The view at the first strings, the cursor in the translated one.
xdotool windowfocus --sync "$main" key ctrl+Home
xdotool key --repeat 48 --delay 5 Down
sleep 0.5
xdotool key F5
emulator=$(focus_window "FCEUX")
xdotool windowmove "$emulator" 630 0
sleep 2
# fceux's A button is the F key: to the second pointer's string.
xdotool keydown f
sleep 0.2
xdotool keyup f
sleep 1
import -window root -crop 1142x684+0+0 +repage "$out"
echo "screenshot: $out"
