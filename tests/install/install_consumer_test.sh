#!/usr/bin/env bash
# cmake --install of this build into a temporary prefix, then a C++ program
# built against it with find_package(tamru) alone: it must give the last
# discharge of tamru's result.txt on the example, and tamru-fit's version.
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
echo "installed package: consumer built, same version and discharge"
