#!/usr/bin/env bash
# Makes the Debian package tamru_<version>_<arch>.deb from the build in
# build/ (or BUILD_DIR), building first whatever it installs that is not
# built yet (configuring build/ when it is not there), and prints the
# package's path on its last line. The package installs under /usr.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
jobs=${JOBS:-$(nproc)}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >&2
fi
# What the package holds: the programs, the Python module, the manual pages
# and the libraries they rest on.
cmake --build "$build" -j "$jobs" --target tamru tamru-fit pytamru \
  tamru_man_pages >&2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
package=$build/packages/tamru_${version}_$(dpkg --print-architecture).deb
rm -f "$package"
cpack --config "$build/CPackConfig.cmake" -B "$build/packages" >&2
[ -f "$package" ] || { echo "package.sh: cpack made no $package" >&2; exit 1; }
echo "$package"
