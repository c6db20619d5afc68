#!/bin/sh
# Builds tarvik-job in Release mode and times "tarvik-job show <job>" for a deploy job and
# a task job of 100,000 nodes each against curl and curl | jq on the same replies from the
# local service, with the peak memory of each against the size of the node list reply.
#   bench/job_show.sh [build-directory] [--nodes N] [--runs R] [--jobs deploy,task] [--save DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-job-bench"
case "${1:-}" in
  ""|--*) ;;
  *) build=$1; shift ;;
esac
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target tarvik-job >/dev/null
exec python3 "$root/bench/job_show.py" "$build/job/tarvik-job" "$@"
