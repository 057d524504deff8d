#!/usr/bin/env bash
# Builds tamru and its benchmark in Release and prints the figures of a
# 1,000,000-step run. The build directory is build/ unless BUILD_DIR says
# otherwise. Exit status 1 when a goal is missed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
steps=1000000

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tamru_bench -j2 >/dev/null

# The forcing comes from the example catchment's generator, so it is the
# same kind of weather, only over a century instead of six weeks.
forcing=$build/bench/forcing-$steps.txt
python3 "$root/examples/make_forcing.py" --steps "$steps" "$forcing"
"$build/bench/tamru_bench" "$forcing" "$root/examples/var.txt"
