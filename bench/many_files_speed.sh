#!/usr/bin/env bash
# How long `h4text-cli insert` of N script files of one string each takes
# against one script file of the same N strings (the aim: within 1.5 times
# up to 4,000 files), on the demo cartridge. Each string is "A" with one
# pointer: in the N files each file has its own .START-TEXT and .PTRLIST
# (its string after the last file's, its slot after the last file's slot);
# the one file declares the same region and list once. Both runs write the
# same image, which is compared byte for byte after every pair, and the
# image is checked to hold each string and its pointer where the scripts
# say (the benchmark fails otherwise, or when a run fails). For each N,
# RUNS pairs one after the other; prints the medians and their ratio, and
# beside them what only opening and reading the N files takes (cat of the
# same files into /dev/null, in the same rounds): the part of the N files'
# time that no insertion can save, as each file is opened on its own.
#
#   bench/many_files_speed.sh BUILD_DIR [RUNS] [N...]
#
# BUILD_DIR is a build tree holding cli/h4text-cli and examples/h4demo.
# RUNS defaults to 11, the counts to 1000 2000 4000.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:?usage: bench/many_files_speed.sh BUILD_DIR [RUNS] [N...]}")
runs=${2:-11}
shift $(($# < 2 ? $# : 2))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 2000 4000)
cli="$build/cli/h4text-cli"
for program in "$cli" "$build/examples/h4demo"; do
  [ -x "$program" ] || { echo "many_files_speed: no $program (build it first)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/examples/h4demo" demo.nes >/dev/null
cp "$here/../examples/demo.tbl" demo.tbl
a_code=$(awk -F= '$2 == "A" { print $1; exit }' demo.tbl)
[ -n "$a_code" ] || { echo "many_files_speed: demo.tbl has no A" >&2; exit 1; }

bank=$((0x2C010)) # the text bank's first byte, CPU address 0x8000
hex() { printf '$%X' "$1"; }

# The scripts of N strings: many/f*.txt and one.txt.
make_scripts() {
  local n=$1 list=$((bank + 2 * $1)) i
  local region=".END-TEXT = $(hex $((list + 1)))"
  rm -rf many && mkdir many
  {
    printf '.START-TEXT = %s\r\n%s\r\n.PTRLIST = %s\r\n' "$(hex $bank)" "$region" "$(hex $list)"
    for ((i = 0; i < n; i++)); do printf '.POINTER _Label_%d\r\n' "$i"; done
    for ((i = 0; i < n; i++)); do printf '_Label_%d:\r\n.TEXT\r\nA\r\n.ENDT\r\n' "$i"; done
  } > one.txt
  for ((i = 0; i < n; i++)); do
    printf '.START-TEXT = %s\r\n%s\r\n.PTRLIST = %s\r\n.POINTER _Label_%d\r\n_Label_%d:\r\n.TEXT\r\nA\r\n.ENDT\r\n' \
      "$(hex $((bank + 2 * i)))" "$region" "$(hex $((list + 2 * i)))" "$i" "$i" \
      > "$(printf 'many/f%05d.txt' "$i")"
  done
}

# Whether IMAGE holds the N strings (length 1, "A") from the bank's start
# and after them their N pointers, each its string's CPU address.
check_image() {
  local n=$1 image=$2
  od -An -tu1 -v -j "$bank" -N $((4 * n)) "$image" | tr -s ' ' '\n' | sed '/^$/d' |
    awk -v n="$n" -v a=$((16#$a_code)) '
      { b[NR - 1] = $1 }
      END {
        if (NR != 4 * n) exit 1
        for (i = 0; i < n; i++) {
          if (b[2 * i] != 1 || b[2 * i + 1] != a) exit 1
          address = 32768 + 2 * i
          if (b[2 * n + 2 * i] != address % 256 || b[2 * n + 2 * i + 1] != int(address / 256)) exit 1
        }
      }'
}

# Microseconds a command takes, timed by the shell itself.
elapsed() {
  local start=${EPOCHREALTIME/[.,]/}
  "$@" >/dev/null 2>&1 || { echo "many_files_speed: failed: ${*:1:4} ..." >&2; exit 1; }
  local end=${EPOCHREALTIME/[.,]/}
  echo "$((end - start))"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for n in "${counts[@]}"; do
  make_scripts "$n"
  files=(many/f*.txt)
  many_times=()
  one_times=()
  read_times=()
  for ((r = 0; r < runs; r++)); do
    read_times+=("$(elapsed cat "${files[@]}")")
    many_times+=("$(elapsed "$cli" insert demo.nes demo.tbl "${files[@]}" -o many.nes)")
    one_times+=("$(elapsed "$cli" insert demo.nes demo.tbl one.txt -o one.nes)")
    cmp -s many.nes one.nes || { echo "many_files_speed: $n files and one file differ" >&2; exit 1; }
    rm -f many.nes
  done
  check_image "$n" one.nes || { echo "many_files_speed: the image lacks the $n strings" >&2; exit 1; }
  many_median=$(printf '%s\n' "${many_times[@]}" | median)
  one_median=$(printf '%s\n' "${one_times[@]}" | median)
  read_median=$(printf '%s\n' "${read_times[@]}" | median)
  awk -v n="$n" -v m="$many_median" -v o="$one_median" -v c="$read_median" -v r="$runs" 'BEGIN {
    printf "%5d strings: %d files %.1f ms, one file %.1f ms (medians of %d): ratio %.2f;", n, n, m / 1000, o / 1000, r, m / o
    printf " reading the %d files alone %.1f ms: ratio %.2f over it\n", n, c / 1000, m / (o + c) }'
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
