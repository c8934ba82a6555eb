#!/usr/bin/env bash
# Builds what the demo needs (the program, its libraries, the base files and
# the card authorizer; no tests) and runs the demo. BWPS_JOBS sets the
# parallel jobs of the build (all processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --demo
jobs=${BWPS_JOBS:-$(nproc)}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target bwpos bwpos-authorizer
exec build/bin/bwpos demo "${1:-./demo-company}"
