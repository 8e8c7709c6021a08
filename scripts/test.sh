#!/usr/bin/env bash
# Builds everything and runs every test.
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
#   scripts/test.sh --tsan       ThreadSanitizer in build-tsan/, only the tests labelled "threads"
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

build=build
options=()
selection=()
case "${1:-}" in
  --sanitize) build=build-asan; options=(-DVOLANTIS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
  --tsan) build=build-tsan; options=(-DVOLANTIS_TSAN=ON -DCMAKE_BUILD_TYPE=Debug); selection=(-L threads) ;;
  "") ;;
  *) echo "usage: $0 [--sanitize | --tsan]" >&2; exit 2 ;;
esac

jobs=$(nproc)
cmake -S . -B "$build" -G Ninja "${options[@]}"
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600 "${selection[@]}"
