# shellcheck shell=bash
# Drives the real program's windows under a virtual X server with xdotool,
# as a person at the keyboard would; sourced by the screenshot scripts, from
# the repository's top folder.

# Outside the virtual X server: builds the targets $1... with the preset
# window of CMakePresets.json, in build/ (through ccache where it is there).
build_window() {
  local launcher
  source "$(dirname "${BASH_SOURCE[0]}")/ccache.sh"
  use_ccache
  cmake --preset window "${launcher[@]}" > /dev/null
  cmake --build --preset window -j "$(nproc)" --target "$@"
}

# Runs the calling script again, with the arguments $2..., under a virtual
# X server whose screen is $1 (WIDTHxHEIGHTxDEPTH); H4_UNDER_XVFB tells the
# script it is there. Does not return.
rerun_under_xvfb() {
  local screen=$1
  shift
  export H4_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 $screen" "$0" "$@"
}

# Makes the demo folder afresh and sets work to it: a folder with an
# ordinary name (its paths show in the Log) holding demo.nes, made by the
# h4demo of the build folder $1, and copies of the demo table, demo.tbl, and
# of its preview profile, demo.h4preview.
make_demo_folder() {
  work="${TMPDIR:-/tmp}/halcyra4-demo"
  rm -rf "$work"
  mkdir -p "$work"
  "$1/examples/h4demo" "$work/demo.nes"
  cp examples/demo.tbl "$work/demo.tbl"
  cp examples/demo.h4preview "$work/demo.h4preview"
}

# Starts a window manager (so that the windows have their frames and
# captions), then the window of the build folder $1 in the demo folder,
# where its dialogs open, with settings and state of this run only: no
# recent files of the user's, no earlier work offered back. Sets wm and
# program to their process ids, and ends both when the script exits.
start_program() {
  openbox > /dev/null 2>&1 &
  wm=$!
  sleep 1
  cd "$work" || exit 1
  export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
  "$1/ui/h4text" &
  program=$!
  trap 'kill "$program" "$wm" 2>/dev/null || true' EXIT
}

# Waits for a visible window whose title matches the regular expression $1
# and gives it the keyboard; prints its id.
focus_window() {
  local id=""
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "$(basename "$0"): no window '$1'" >&2; exit 1; }
  xdotool windowfocus --sync "$id"
  echo "$id"
}

# Answers the file dialog whose title matches $1 with the file name $2.
choose_file() {
  focus_window "$1" > /dev/null
  xdotool type --delay 20 "$2"
  # Let the name completion catch up, as it does for a person typing.
  sleep 0.7
  xdotool key Return
  sleep 0.5
}
