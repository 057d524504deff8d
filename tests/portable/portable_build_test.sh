#!/usr/bin/env bash
# The tree built as on a processor other than x86-64 (TAMRU_X86_64=0): no
# processor check, no clone for a vector unit, every power std::pow's; the
# console program it builds writes the same result.txt, byte for byte, as
# the x86-64 build.
#
# Usage: portable_build_test.sh SOURCE_DIR BUILD_DIR X86_64_TAMRU [LAUNCHER]
set -euo pipefail
source_dir=$1 build_dir=$2 reference=$3 launcher=${4:-}

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS=-DTAMRU_X86_64=0 -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
  -DTAMRU_BUILD_FIT=OFF -DTAMRU_BUILD_PYTHON=OFF -DTAMRU_BUILD_TESTS=OFF \
  -DTAMRU_BUILD_BENCHMARKS=OFF -DTAMRU_BUILD_NIVRA_CORE=OFF >/dev/null
cmake --build "$build_dir" --target tamru -j1 >/dev/null
portable=$build_dir/console/tamru

# Neither a clone for a vector unit nor the processor's feature check.
if nm -C "$portable" | grep -E 'clone \.(arch_|resolver)|__cpu_model'; then
  echo "FAIL: x86-64-only code in the portable build" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for build in portable x86_64; do
  mkdir "$work/$build"
  cp "$source_dir/examples/data.txt" "$source_dir/examples/var.txt" \
     "$work/$build/"
done
(cd "$work/portable" && "$portable")
(cd "$work/x86_64" && "$reference")
if ! cmp "$work/portable/result.txt" "$work/x86_64/result.txt"; then
  echo "FAIL: the portable build's result.txt differs" >&2
  exit 1
fi
echo "portable build: no x86-64-only code, the same result.txt"
