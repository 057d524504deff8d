#!/usr/bin/env bash
# What a checkpoint and the evaluations cost tamru-fit calibrate: DDS with
# 20,000 evaluations on the example (one thread), without and with
# --checkpoint, the best wall time of three runs each and their ratio (goal:
# at most 1.3); then the peak memory without --trace at 20,000 and 200,000
# evaluations (goal: no growth with the evaluations). The build directory is
# build/ unless BUILD_DIR says otherwise. Exit status 1 when a goal is
# missed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target tamru-fit >/dev/null
fit=$build/fit/tamru-fit

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/examples/data.txt" "$work/"
cd "$work"

calibrate() {
  "$fit" calibrate -m dds --seed 1 -j 1 -q --output best.txt "$@" >/dev/null
}

# Best of three wall times, in seconds.
best_time() {
  local best=
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    best=$(python3 -c "print(min(x for x in [$end - $start, ${best:-1e9}]))")
  done
  echo "$best"
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
without=$(best_time calibrate --budget 20000)
with=$(best_time calibrate --budget 20000 --checkpoint c.txt)
ratio=$(python3 -c "print(f'{$with / $without:.2f}')")
printf -v without "%.2f" "$without"; printf -v with "%.2f" "$with"
echo "dds, 20,000 evaluations, 1 thread: ${without} s without --checkpoint, ${with} s with (state $(stat -c %s c.txt) bytes, journal $(stat -c %s c.txt.journal) bytes)"
status=0
if python3 -c "import sys; sys.exit(0 if $ratio <= 1.3 else 1)"; then
  echo "  goal met: with a checkpoint ${ratio}x the time without, goal <= 1.3x"
else
  echo "  goal MISSED: with a checkpoint ${ratio}x the time without, goal <= 1.3x"
  status=1
fi

peak() { /usr/bin/time -f %M "$fit" calibrate -m dds --seed 1 -j 1 -q --output best.txt --budget "$1" 2>&1 >/dev/null | tail -1; }
small=$(peak 20000)
large=$(peak 200000)
echo "peak memory without --trace: ${small} kB at 20,000 evaluations, ${large} kB at 200,000"
if (( large <= small + 1024 )); then
  echo "  goal met: ten times the evaluations, at most 1 MB more"
else
  echo "  goal MISSED: ten times the evaluations, $((large - small)) kB more"
  status=1
fi
exit $status
