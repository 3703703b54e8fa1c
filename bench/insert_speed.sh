#!/usr/bin/env bash
# How long `h4text-cli insert ... -o OUT` of every string of the text region
# takes on the demo cartridge, against the least any program must do to
# write that image safely: read it, write a new file, flush it, rename it
# over the old one, flush the folder (durable_replace, a C program without
# the C++ runtime). Both run as programs of their own, one after the other,
# RUNS pairs on the same folder; prints the medians, and the ratio of each
# pair's two times: its median and the highest of all.
#
#   bench/insert_speed.sh BUILD_DIR [RUNS]
#
# BUILD_DIR is a build tree holding cli/h4text-cli, examples/h4demo and
# bench/h4bench_durable_replace (scripts/test.sh's release tree, for one).
# RUNS defaults to 50.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:?usage: bench/insert_speed.sh BUILD_DIR [RUNS]}")
runs=${2:-50}
cli="$build/cli/h4text-cli"
replace="$build/bench/h4bench_durable_replace"
for program in "$cli" "$build/examples/h4demo" "$replace"; do
  [ -x "$program" ] || { echo "insert_speed: no $program (build it first)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/examples/h4demo" demo.nes
cp "$here/../examples/demo.tbl" demo.tbl
# The pre-filled script: every string of the bank, inserted as it stands.
"$cli" decode demo.nes demo.tbl --filled -o script.txt 2>/dev/null
"$cli" insert demo.nes demo.tbl script.txt -o out.nes 2>/dev/null ||
  { echo "insert_speed: the demo script does not insert" >&2; exit 1; }

# Microseconds a command takes, timed by the shell itself (no extra process).
elapsed() {
  local start=${EPOCHREALTIME/[.,]/}
  "$@" 2>/dev/null
  local end=${EPOCHREALTIME/[.,]/}
  echo "$((end - start))"
}

: > insert.times
: > replace.times
for _ in $(seq "$runs"); do
  elapsed "$cli" insert demo.nes demo.tbl script.txt -o out.nes >> insert.times
  elapsed "$replace" demo.nes out.nes >> replace.times
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1000 }'; }
insert_ms=$(median insert.times)
replace_ms=$(median replace.times)
paste insert.times replace.times | awk '{ printf "%.6f\n", $1 / $2 }' | sort -n > ratio.times
echo "image: $(stat -c %s demo.nes) bytes, $(grep -c '^\.TEXT' script.txt) strings, $runs pairs, medians:"
echo "  h4text-cli insert -o: $insert_ms ms"
echo "  durable replace:      $replace_ms ms"
awk '{ v[NR] = $1 } END { printf "ratio pair by pair: median %.2f, highest %.2f\n", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[NR] }' ratio.times
