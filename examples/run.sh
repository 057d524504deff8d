#!/usr/bin/env bash
# Builds tamru (Release, in build/ unless BUILD_DIR says otherwise), runs it on the example catchment in a
# working copy of its files and prints a short summary of the result.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
run=$build/example-run

"$root/scripts/install-deps.sh" --example
# Only the console program: no tests, benchmarks, fitting or Python modules.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DTAMRU_BUILD_FIT=OFF -DTAMRU_BUILD_PYTHON=OFF -DTAMRU_BUILD_TESTS=OFF \
  -DTAMRU_BUILD_BENCHMARKS=OFF -DTAMRU_BUILD_NIVRA_CORE=OFF >/dev/null
cmake --build "$build" --target tamru -j2 >/dev/null

mkdir -p "$run"
cp "$root/examples/data.txt" "$root/examples/var.txt" "$run/"
rm -f "$run/result.txt"
(cd "$run" && "$build/console/tamru")

steps=$(awk 'NR == 1 { print $1; exit }' "$run/data.txt")
# Precipitation is every third value after the step count.
rain=$(awk -v steps="$steps" '
  { for (f = 1; f <= NF; f++) {
      value++
      if (value > 1 && value <= 1 + 3 * steps && (value - 2) % 3 == 0) sum += $f
  } }
  END { printf "%.1f", sum }' "$run/data.txt")

echo "result: $run/result.txt"
awk -v steps="$steps" -v rain="$rain" -v area_km2=51.47 '
  NR == 1 || $1 > peak { peak = $1; peak_step = NR }
  { volume += $1 * 3600 }
  END {
    printf "steps:                       %d (%.0f days of hourly data)\n", NR, NR / 24
    printf "total rainfall:              %s mm\n", rain
    printf "peak simulated discharge:    %s m³/s at step %d (line %d; day %d, %02d:00)\n", \
           peak, peak_step, peak_step, int((peak_step - 1) / 24) + 1, (peak_step - 1) % 24
    printf "total simulated discharge:   %.0f m³ (%.1f mm over the %s km² catchment)\n", \
           volume, volume / (area_km2 * 1000), area_km2
  }' "$run/result.txt"
