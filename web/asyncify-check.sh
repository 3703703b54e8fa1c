#!/bin/sh
# The link of the page's module, run as CMake's linker launcher: it runs the
# link command it is given and fails it when web/asyncify-only.txt names a
# routine the module does not hold (a stale entry: a routine renamed,
# removed or inlined, whose callers may then go uninstrumented unnoticed).
# The module built then is removed, so that the next build links again.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" 2>"$log"
status=$?
cat "$log" >&2
if [ "$status" -eq 0 ] && grep -q "Asyncify onlylist contained a non-matching pattern" "$log"; then
  echo "error: web/asyncify-only.txt names routines the module does not hold (the warnings" \
    "above): take them out of the list, or name the routines as the module has them." >&2
  output=
  previous=
  for argument in "$@"; do
    [ "$previous" = "-o" ] && output=$argument
    previous=$argument
  done
  [ -n "$output" ] && rm -f "$output" "${output%.js}.wasm"
  exit 1
fi
exit "$status"
