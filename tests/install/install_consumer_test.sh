#!/usr/bin/env bash
# cmake --install of this build into a temporary prefix, then a C++ program
# built against it with find_package(tamru) alone: it must give the last
# discharge of tamru's result.txt on the example, and tamru-fit's version;
# then tamru-fit must run without its pagmo plugin until a method needs it.
#
# Usage: install_consumer_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build_dir=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for program in tamru tamru-fit; do
  [ -x "$prefix/bin/$program" ] || { echo "FAIL: no bin/$program" >&2; exit 1; }
done

cmake -S "$source_dir/tests/install/consumer" -B "$work/consumer" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null

mkdir "$work/run"
cp "$source_dir/examples/data.txt" "$source_dir/examples/var.txt" "$work/run/"
(cd "$work/run" && "$prefix/bin/tamru")
"$work/consumer/consumer" "$work/run" > "$work/consumer.out"

expected_version=$("$prefix/bin/tamru-fit" --version)
expected_version=${expected_version#tamru-fit }
expected=$(printf '%s\n%s' "$expected_version" "$(tail -n 1 "$work/run/result.txt")")
if [ "$(cat "$work/consumer.out")" != "$expected" ]; then
  echo "FAIL: the consumer printed" >&2
  cat "$work/consumer.out" >&2
  echo "expected" >&2
  echo "$expected" >&2
  exit 1
fi
# The installed programs load NetCDF and pagmo2 through their plugins, on
# first use: a command that needs neither runs without them, one that needs
# a missing one names it, and the installed ones are found.
fit=$prefix/bin/tamru-fit
if ldd "$fit" | grep -E 'libpagmo|libnetcdf'; then
  echo "FAIL: tamru-fit links pagmo2 or NetCDF itself" >&2
  exit 1
fi
plugin=$(find "$prefix" -name libtamru_pagmo.so)
[ -n "$plugin" ] || { echo "FAIL: no libtamru_pagmo.so installed" >&2; exit 1; }
mv "$plugin" "$work/"
(cd "$work/run" && "$fit" score >/dev/null) ||
  { echo "FAIL: tamru-fit score needs the pagmo plugin" >&2; exit 1; }
if (cd "$work/run" && "$fit" calibrate -m cmaes --budget 100 -q \
      --output cmaes.txt 2> "$work/missing.err" >/dev/null); then
  echo "FAIL: calibrate -m cmaes ran without its plugin" >&2
  exit 1
fi
grep -q 'the method cmaes needs the plugin libtamru_pagmo.so' "$work/missing.err" ||
  { echo "FAIL: the missing plugin is not named:" >&2; cat "$work/missing.err" >&2; exit 1; }
mv "$work/libtamru_pagmo.so" "$plugin"
(cd "$work/run" && "$fit" calibrate -m cmaes --budget 100 -q --output cmaes.txt \
   >/dev/null && "$fit" simulate --output q.nc >/dev/null) ||
  { echo "FAIL: the installed plugins are not found" >&2; exit 1; }
echo "installed package: consumer built, same version and discharge; plugins loaded on first use"
