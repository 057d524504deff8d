#!/usr/bin/env bash
# Builds the benchmarks in Release and prints every figure: tamru's speed
# and memory on long runs beside a straightforward implementation, how often
# the model's powers repeat, the cost of the scores, the reading of dated
# CSV forcing, and the speed and quality of calibration, many parameter sets
# side by side in one thread.
# The build directory is build/ unless BUILD_DIR says otherwise.
#   --baseline DIR   also run calibrations and an ensemble with this build
#                    and with the build in DIR (an earlier commit's) one
#                    after the other, and print both and the ratios
#                    (bench/side_by_side.py); the single run
#                    (bench/single_run_beside.py), the Python simulate
#                    against numba and tamru-fit's start print DIR's figures
#                    too
# Other arguments go to calibration_bench (e.g. --quick, or --parts
# quality). Exit status 1 when a goal is missed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
parameters=$root/examples/var.txt
baseline=
calibration_arguments=()
while (($#)); do
  case $1 in
    --baseline)
      [[ $# -ge 2 ]] || { echo "run.sh: --baseline needs a build folder" >&2; exit 2; }
      baseline=$2
      shift 2
      ;;
    *)
      calibration_arguments+=("$1")
      shift
      ;;
  esac
done

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target tamru_bench power_repeats scores_bench \
  calibration_bench batch_bench sensitivity_bench dated_forcing_bench \
  water_balance_bench \
  tamru-fit pytamru \
  pytamru_files >/dev/null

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
run "many parameter sets side by side" "$build/bench/batch_bench" \
  "$parameters" "$(forcing 17520)"
if [[ -n $baseline ]]; then
  run "the single run beside the build in $baseline" /usr/bin/python3 \
    "$root/bench/single_run_beside.py" "$build" "$baseline"
fi
run "water balance: cost per step beside the run alone" \
  "$build/bench/water_balance_bench" "$root/examples/var.txt" \
  "$root/examples/data.txt" "$(forcing 1000000)"
run "sensitivity: cost per run beside the ensemble's" \
  "$build/bench/sensitivity_bench" "$(forcing 17520)"
run "dated forcing: CSV against data.txt" "$build/bench/dated_forcing_bench" \
  "$(forcing 87600)" "$build/bench/forcing-87600.csv"
run "calibration" "$build/bench/calibration_bench" \
  ${calibration_arguments[@]+"${calibration_arguments[@]}"} "$parameters" \
  "$(forcing 17520)" "$(forcing 96360)"
run "checkpoints and memory of calibration" env BUILD_DIR="$build" "$root/bench/checkpoint_cost.sh"
run "python package" /usr/bin/python3 "$root/bench/python_bench.py" "$build"
run "python simulate against numba" /usr/bin/python3 "$root/bench/numba_bench.py" \
  "$build" ${baseline:+"$baseline"}
run "tamru-fit start" /usr/bin/python3 "$root/bench/fit_start.py" "$build" \
  ${baseline:+"$baseline"}
run "many catchments and ensembles on Dask" env PYTHONPATH="$build/pytamru" /usr/bin/python3 "$root/bench/cluster_bench.py"
if [[ -n $baseline ]]; then
  run "side by side with the build in $baseline" /usr/bin/python3 \
    "$root/bench/side_by_side.py" "$build" "$baseline"
fi
exit $status
