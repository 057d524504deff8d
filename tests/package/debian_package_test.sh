#!/usr/bin/env bash
# The Debian package as a user meets it: made from this build by
# scripts/package.sh, installed with apt-get, run from PATH and from
# /usr/bin/python3 in a folder outside the tree with no PYTHONPATH, and
# removed without a file left behind. Needs root; exits 77 (skipped)
# without it. Refuses to run where a tamru package is installed already:
# it would replace that one, and then remove it.
#
# Usage: debian_package_test.sh SOURCE_DIR BUILD_DIR BUILT_TAMRU_FIT
set -euo pipefail
source_dir=$1 build_dir=$2 built_fit=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
  echo "skipped: installing a package needs root and apt-get"
  exit 77
fi
installed() {
  dpkg-query -W -f='${Status}' tamru 2>/dev/null |
    grep -qv 'not-installed\|config-files'
}
if installed; then
  fail "a tamru package is installed here already ($(dpkg-query -W tamru));" \
       "this test installs its own and removes it: dpkg -r tamru first, or" \
       "run it on another machine"
fi

package=$(BUILD_DIR=$build_dir bash "$source_dir/scripts/package.sh" | tail -n 1)
[ -f "$package" ] || fail "scripts/package.sh printed no package: $package"
work=$(mktemp -d)
files=$work/files
dpkg-deb -c "$package" | awk '{ print substr($6, 2) }' | grep -v '/$' > "$files"

remove() {
  if installed; then dpkg -r tamru >/dev/null; fi
  rm -rf "$work"
}
trap remove EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  -o DPkg::Lock::Timeout=120 "$package" >/dev/null

# A user's shell: no PYTHONPATH, no switch against compiled module copies
# (root's first import writes them; the package's removal takes them too).
run() { (cd "$work/run" && env -u PYTHONPATH -u PYTHONDONTWRITEBYTECODE "$@"); }
mkdir "$work/run"
cp /usr/share/doc/tamru/examples/dated.csv \
   /usr/share/doc/tamru/examples/dated-var.txt "$work/run/"

expected=$("$built_fit" --version)
[ "$(run tamru-fit --version)" = "$expected" ] ||
  fail "tamru-fit --version: $(run tamru-fit --version), not $expected"
version=${expected#tamru-fit }
[ "$(run /usr/bin/python3 -c 'import tamru; print(tamru.__version__)')" = \
  "$version" ] || fail "tamru.__version__ is not $version"
[ "$(run /usr/bin/python3 -m tamru --version)" = "python3 -m tamru $version" ] ||
  fail "python3 -m tamru --version"

# The installed program scores as the built one does, to the byte.
score=(score --forcing dated.csv -p dated-var.txt --period 2022-01-01/2022-12-31)
run tamru-fit "${score[@]}" > "$work/installed.txt"
(cd "$work/run" && "$built_fit" "${score[@]}") > "$work/built.txt"
cmp "$work/installed.txt" "$work/built.txt" ||
  fail "the installed tamru-fit scores differently from the built one"
grep -q '^period: steps 8761 to 17520 ' "$work/installed.txt" ||
  fail "no score in: $(cat "$work/installed.txt")"

for path in /usr/share/man/man1/tamru.1 /usr/share/man/man1/tamru-fit.1 \
            /usr/share/doc/tamru/copyright /usr/lib/cmake/tamru/tamruConfig.cmake; do
  [ -f "$path" ] || fail "no $path"
done

dpkg -r tamru >/dev/null
! installed || fail "tamru still installed after dpkg -r"
while read -r path; do
  [ ! -e "$path" ] || fail "$path is left after dpkg -r"
done < "$files"
for folder in /usr/lib/python3/dist-packages/tamru /usr/share/doc/tamru \
              /usr/include/tamru /usr/lib/cmake/tamru; do
  [ ! -e "$folder" ] || fail "$folder is left after dpkg -r: $(find "$folder")"
done
echo "package $(basename "$package"): installed, ran, removed cleanly"
