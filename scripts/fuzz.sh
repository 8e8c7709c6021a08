#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs one of them.
#   scripts/fuzz.sh fuzz_ini 300     run fuzz_ini for 300 seconds on its corpus
# An input that runs longer than 10 s is reported as a hang (libFuzzer's -timeout).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
target=${1:?usage: $0 TARGET [SECONDS]}
seconds=${2:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVOLANTIS_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j "$(nproc)" --target "$target"
work=build-fuzz/corpus/$target
mkdir -p "$work"
build-fuzz/fuzz/bin/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 "$work" "fuzz/corpus/$target"
