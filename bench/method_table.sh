#!/usr/bin/env bash
# Prints the measured table of search methods (docs/methods.md): every
# method x budgets 1,000 / 5,000 / 10,000 / 20,000 x 10 seeds, on a
# synthetic catchment and on the example, one thread. The build directory is
# build/ unless BUILD_DIR says otherwise; arguments go to method_table_bench
# (e.g. --seeds 3).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target method_table_bench >/dev/null

forcing=$build/bench/forcing-2000.txt
[[ -s $forcing ]] || python3 "$root/examples/make_forcing.py" --steps 2000 "$forcing"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
nice "$build/bench/method_table_bench" "$@" "$root/examples/var.txt" "$forcing" \
  "$root/examples/data.txt"
