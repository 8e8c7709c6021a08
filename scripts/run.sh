#!/usr/bin/env bash
# Builds the simulator and starts it on the program folder laid out in build/bin.
# Arguments go to the simulator (volsim --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target volsim
exec build/bin/volsim "$@"
