#!/usr/bin/env bash
# How long `h4text-cli build PROJECT` of the demo kit's project takes against
# `h4text-cli insert` of the same original, table and script into the same
# output (the aim: within 1.5 times). Both run one after the other, RUNS
# pairs; each pair's outputs are compared byte for byte (the benchmark fails
# when they differ or either run fails). Prints the medians and their ratio.
#
#   bench/build_speed.sh BUILD_DIR [RUNS]
#
# BUILD_DIR is a build tree holding cli/h4text-cli and examples/h4demo.
# RUNS defaults to 50.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:?usage: bench/build_speed.sh BUILD_DIR [RUNS]}")
runs=${2:-50}
cli="$build/cli/h4text-cli"
for program in "$cli" "$build/examples/h4demo"; do
  [ -x "$program" ] || { echo "build_speed: no $program (build it first)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/examples/h4demo" demo.nes
cp "$here/../examples/demo.tbl" "$here/../examples/demo.h4project" .
"$cli" decode demo.nes demo.tbl --filled -o demo-de.txt 2>/dev/null

elapsed() {
  local start=${EPOCHREALTIME/[.,]/}
  "$@" 2>/dev/null
  local end=${EPOCHREALTIME/[.,]/}
  echo "$((end - start))"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

builds=()
inserts=()
for ((i = 0; i < runs; i++)); do
  rm -f demo-de.nes insert.nes
  builds+=("$(elapsed "$cli" build demo.h4project)")
  inserts+=("$(elapsed "$cli" insert demo.nes demo.tbl demo-de.txt -o insert.nes)")
  cmp -s demo-de.nes insert.nes || { echo "build_speed: build and insert differ" >&2; exit 1; }
done
build_median=$(printf '%s\n' "${builds[@]}" | median)
insert_median=$(printf '%s\n' "${inserts[@]}" | median)
echo "build:  median ${build_median} us over $runs runs"
echo "insert: median ${insert_median} us over $runs runs"
awk -v b="$build_median" -v i="$insert_median" 'BEGIN { printf "ratio build/insert: %.2f\n", b / i }'
