#!/usr/bin/env bash
# Builds the simulator and starts it on the program folder laid out in build/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"
if [ -x build/bin/volsim ]; then
  exec build/bin/volsim "$@"
fi
echo "The simulator program is not built yet. What runs so far is the test suite: scripts/test.sh"
