# Drives the real program's windows under a virtual X server with xdotool,
# as a person at the keyboard would; sourced by the screenshot scripts.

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
