#!/bin/sh
# Builds the benchmarks in Release mode and prints JsonContainer's cost against raw
# RapidJSON as ratios of the fastest and of the median repetitions (interleaved
# repetitions, so both sides see the same machine load).
#   bench/run.sh [build-directory]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-bench"}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_BENCH=ON >/dev/null
cmake --build "$build" -j4 --target json_container_bench >/dev/null
out="$build/bench/json_container_bench.json"
"$build/bench/json_container_bench" --benchmark_repetitions=20 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out="$out" --benchmark_out_format=json
python3 - "$out" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
def times(statistic):
    return {r["run_name"]: r["real_time"] for r in runs if r.get("aggregate_name") == statistic}
fastest, median = times("min"), times("median")
for what in ("Parse", "Write"):
    ours, raw = what + "JsonContainer", what + "RawRapidJson"
    print(f"{what}: JsonContainer / raw RapidJSON = {fastest[ours] / fastest[raw]:.3f} (fastest),"
          f" {median[ours] / median[raw]:.3f} (median)")
PY
