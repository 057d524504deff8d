#!/usr/bin/env bash
# Installs, as root on Debian 12, whatever the build and the tests need and is
# not there yet. Safe to run again: it only installs what is missing.
set -euo pipefail

# Python 2.7 is gone from Debian 12; Debian 11 still carries 2.7.18. Its suite
# is added beside Debian 12's, signed by the same archive keyring and pinned
# low, so that it only supplies what Debian 12 itself lacks.
bullseye_sources=/etc/apt/sources.list.d/bullseye-python2.sources
bullseye_pin=/etc/apt/preferences.d/bullseye-python2.pref
if [ ! -f "$bullseye_sources" ]; then
  cat > "$bullseye_sources" <<'SOURCES'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bullseye
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
fi
if [ ! -f "$bullseye_pin" ]; then
  cat > "$bullseye_pin" <<'PIN'
Package: *
Pin: release n=bullseye
Pin-Priority: 100
PIN
fi

packages=(cmake make g++ googletest libgtest-dev libbenchmark-dev swig
          python2.7 python2.7-dev python3 python3-dev binutils time)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The sources entry may be new even when nothing else is missing.
if [ "${#missing[@]}" -gt 0 ]; then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
