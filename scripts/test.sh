#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Every part on, whatever an earlier example build left in the cache.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTAMRU_BUILD_FIT=ON \
  -DTAMRU_BUILD_PYTHON=ON -DTAMRU_BUILD_TESTS=ON -DTAMRU_BUILD_BENCHMARKS=ON \
  -DTAMRU_BUILD_NIVRA_CORE=ON
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure --no-tests=error -j "$(nproc)"
