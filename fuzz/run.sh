#!/usr/bin/env bash
# Fuzzing campaigns by hand: builds the libFuzzer harnesses of fuzz/ with clang (in
# build-fuzz/) and runs each for a while.
#
#   fuzz/run.sh [seconds] [harness ...]
#
# seconds: how long each harness runs (default 60); harness: names of fuzz/corpus/ (default
# all). FUZZ_PARALLEL harnesses run at once (default 4). Each harness reads its seed corpus
# fuzz/corpus/<harness>/ and keeps what it finds in the work folder (FUZZ_WORK, default
# build-fuzz/work/<harness>/: new corpus entries in corpus/, failing inputs in crashes/,
# the log in fuzz.log), outside git. A failing input worth keeping goes into
# fuzz/corpus/<harness>/ by hand, with its fix: the test suite replays that folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

seconds="${1:-60}"
shift || true
if [ $# -gt 0 ]; then
  harnesses=("$@")
else
  harnesses=()
  for dir in fuzz/corpus/*/; do
    harnesses+=("$(basename "$dir")")
  done
fi

TARVIK_FUZZ_DEPS=1 scripts/install-deps.sh

build_dir="${FUZZ_BUILD_DIR:-build-fuzz}"
work="${FUZZ_WORK:-$build_dir/work}"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_FUZZ=ON -DTARVIK_TESTS=OFF
targets=()
for h in "${harnesses[@]}"; do
  targets+=("fuzz_$h")
done
cmake --build "$build_dir" -j "${FUZZ_PARALLEL:-4}" --target "${targets[@]}"

dictionary() {
  case "$1" in
    json_document|configuration|job_printers|task_printers|plan_events) echo "$root/fuzz/dict/json.dict" ;;
    *) [ -f "$root/fuzz/dict/$1.dict" ] && echo "$root/fuzz/dict/$1.dict" ;;
  esac
  return 0
}

run_one() {
  local h="$1"
  local dir="$work/$h"
  mkdir -p "$dir/corpus" "$dir/crashes"
  local dict
  dict="$(dictionary "$h")"
  # New entries go to the first folder; the seeds are only read.
  local code=0
  LC_ALL=C.UTF-8 TZ=UTC \
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/fuzz/ubsan.supp" \
    "$build_dir/fuzz/fuzz_$h" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$dir/crashes/" ${dict:+-dict="$dict"} \
      "$dir/corpus" "$root/fuzz/corpus/$h" >"$dir/fuzz.log" 2>&1 || code=$?
  echo "$code" >"$dir/exit-code"
}

for h in "${harnesses[@]}"; do
  rm -f "$work/$h/exit-code"
done
for h in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "${FUZZ_PARALLEL:-4}" ]; do
    wait -n || true
  done
  run_one "$h" &
done
wait

status=0
printf '%-18s %12s %8s %s\n' harness executions corpus outcome
for h in "${harnesses[@]}"; do
  outcome="ok"
  if [ "$(cat "$work/$h/exit-code" 2>/dev/null)" != "0" ]; then
    outcome="FAILED: see $work/$h/fuzz.log and $work/$h/crashes/"
    status=1
  fi
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$h/fuzz.log" | tail -1)"
  units="$(find "$work/$h/corpus" -type f | wc -l)"
  printf '%-18s %12s %8s %s\n' "$h" "${execs:-?}" "$units" "$outcome"
done
exit "$status"
