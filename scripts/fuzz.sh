#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-fuzz/), then runs each target for a
# bounded time, starting from its seed inputs in fuzz/corpus/<target>/.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#
# SECONDS_PER_TARGET defaults to 30; TARGET names (such as table_file) pick
# targets, all of them by default; they run side by side. New inputs found go to
# build-fuzz/corpus/<target>/, never into the repository. An input that makes
# a target fail is saved as build-fuzz/artifacts/<target>-crash-... and the
# script exits 1 after running the other targets; replay it with
#   build-fuzz/fuzz/fuzz_<target> FILE
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]" >&2
  exit 2
fi
shift || true

scripts/install-deps.sh fuzz

# The preset fuzz of CMakePresets.json builds in build-fuzz/.
build=build-fuzz
source "$(dirname "${BASH_SOURCE[0]}")/ccache.sh"
use_ccache
cmake --preset fuzz "${launcher[@]}" >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

# targets.txt: one target a line, the name of its dictionary (in fuzz/dict/)
# after it when it has one.
declare -A dictionary=()
all=()
while read -r name dict; do
  [ -n "$name" ] || continue
  all+=("$name")
  dictionary[$name]=${dict:-}
done < "$build/fuzz/targets.txt"
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=("${all[@]}")
fi

mkdir -p "$build/artifacts" "$build/logs"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/fuzz_$target" ] || [ -z "${dictionary[$target]+set}" ]; then
    echo "no such fuzz target: $target" >&2
    exit 2
  fi
done

# The targets run side by side, each one process on its own corpus, so the
# whole run takes about SECONDS_PER_TARGET however many targets there are.
# On fewer cores than targets they share them: each still runs its time,
# with fewer inputs.
declare -A pid=()
echo "fuzzing ${targets[*]}: ${seconds} s, side by side"
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  mkdir -p "$work"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$build/artifacts/$target-")
  [ -n "${dictionary[$target]}" ] && options+=(-dict="fuzz/dict/${dictionary[$target]}")
  "$build/fuzz/fuzz_$target" "${options[@]}" "$work" "fuzz/corpus/$target" \
    >"$build/logs/$target.log" 2>&1 &
  pid[$target]=$!
done

failed=()
for target in "${targets[@]}"; do
  log="$build/logs/$target.log"
  if wait "${pid[$target]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)
    echo "fuzz_$target: clean: ${runs:-?} runs, ${cov:-cov: ?}"
  else
    echo "fuzz_$target: FAILED (log: $log)"
    tail -n 40 "$log" | sed 's/^/    /'
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi
echo "all fuzz targets ran clean"
