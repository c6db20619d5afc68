#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test.
#
#   scripts/test.sh              the build in build/ and its tests
#   scripts/test.sh --sanitize   the same, then the whole suite again with AddressSanitizer
#                                and UndefinedBehaviorSanitizer in build-sanitize/
#
# With CI set (and not "false") the sanitizer suite always runs. Any memory fault, leak or
# undefined behaviour in a test fails that test. JOBS sets the parallel build and test
# jobs (default: the number of processors); CMAKE_ARGS adds CMake arguments to both builds.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    *) echo "usage: scripts/test.sh [--sanitize]" >&2; exit 2 ;;
  esac
done
if [ -n "${CI:-}" ] && [ "${CI}" != "false" ]; then
  sanitize=1
fi

scripts/install-deps.sh

jobs="${JOBS:-$(nproc)}"

# build_and_test <build folder> <CMake arguments...>
build_and_test() {
  local dir="$1"
  shift
  cmake -S . -B "$dir" -G Ninja "$@" ${CMAKE_ARGS:-}
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

build_and_test "${BUILD_DIR:-build}" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"

if [ "$sanitize" = 1 ]; then
  # Assertions on, little optimisation (fast to build, exact reports) and line tables for
  # the stack traces. Every report stops the process; the end-to-end tests switch leak
  # detection off themselves (an interrupted run ends with exit(130) by design).
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:strict_init_order=1}"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/fuzz/ubsan.supp"
  build_and_test "${SANITIZE_BUILD_DIR:-build-sanitize}" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" -DCMAKE_C_FLAGS_DEBUG="-Og -g1" -DTARVIK_SANITIZE=ON
fi
