#!/usr/bin/env bash
# Builds the benchmarks in Release and prints every figure: tamru's speed
# and memory on long runs beside a straightforward implementation, how often
# the model's powers repeat, the cost of the scores, and the speed and
# quality of calibration. The build directory is build/ unless BUILD_DIR
# says otherwise; arguments go to calibration_bench (e.g. --quick, or
# --parts quality). Exit status 1 when a goal is missed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
parameters=$root/examples/var.txt

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target tamru_bench power_repeats scores_bench \
  calibration_bench >/dev/null

# The forcing comes from the example catchment's generator, so it is the
# same kind of weather over a century (1,000,000 steps), a decade and more,
# or two years. Each file is written once and kept.
forcing() {
  local file=$build/bench/forcing-$1.txt
  [[ -s $file ]] || python3 "$root/examples/make_forcing.py" --steps "$1" "$file"
  echo "$file"
}

status=0
run() {
  echo
  echo "== $1 (load: $(cut -d' ' -f1-3 /proc/loadavg))"
  shift
  "$@" || status=1
}

run "tamru: speed and memory" "$build/bench/tamru_bench" "$parameters" \
  "$(forcing 1000000)" "$(forcing 100000)"
run "the model's powers" "$build/bench/power_repeats" "$(forcing 1000000)" \
  "$parameters"
run "scores: cost per step" "$build/bench/scores_bench"
run "calibration" "$build/bench/calibration_bench" "$@" "$parameters" \
  "$(forcing 17520)" "$(forcing 96360)"
run "checkpoints and memory of calibration" env BUILD_DIR="$build" "$root/bench/checkpoint_cost.sh"
run "python package" /usr/bin/python3 "$root/bench/python_bench.py" "$build"
run "many catchments and ensembles on Dask" env PYTHONPATH="$build/pytamru" /usr/bin/python3 "$root/bench/cluster_bench.py"
exit $status
