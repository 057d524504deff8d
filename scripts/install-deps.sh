#!/usr/bin/env bash
# Installs, as root on Debian 12, whatever the build and the tests need and is
# not there yet. Safe to run again: it only installs what is missing.
set -euo pipefail

# Prints, space-separated, the URIs of the machine's own Debian 12 main archive
# entry: the one whose suites include bookworm itself (not bookworm-updates or
# bookworm-security). Entries in deb822 form (sources.list.d/*.sources) come
# first, then the one-line "deb" entries of sources.list and
# sources.list.d/*.list. The first entry found wins. Fails with a message when
# there is none. $1 is the apt configuration directory (/etc/apt by default).
debian12_archive_uris() {
  local apt_dir=${1:-/etc/apt}
  local files=() f uris
  for f in "$apt_dir"/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  if [ "${#files[@]}" -gt 0 ]; then
    # Stanzas are separated by blank lines; field names are case-insensitive;
    # a line starting with white space continues the field before it; lines
    # starting with # are comments. A stanza with "Enabled: no" is skipped.
    uris=$(awk '
      function finish() {
        if (!found && enabled && has_deb && has_suite && uris != "") {
          print uris
          found = 1
        }
        field = ""; uris = ""; has_deb = 0; has_suite = 0; enabled = 1
      }
      function take(name, value,   n, i, word) {
        n = split(value, word, /[ \t]+/)
        for (i = 1; i <= n; i++) {
          if (word[i] == "") continue
          if (name == "types" && word[i] == "deb") has_deb = 1
          if (name == "suites" && word[i] == "bookworm") has_suite = 1
          if (name == "uris") uris = uris == "" ? word[i] : uris " " word[i]
          if (name == "enabled" && tolower(word[i]) == "no") enabled = 0
        }
      }
      BEGIN { found = 0; finish() }
      FNR == 1 { finish() }
      { sub(/\r$/, "") }
      /^#/ { next }
      /^[ \t]*$/ { finish(); next }
      /^[ \t]/ { take(field, $0); next }
      {
        colon = index($0, ":")
        if (colon == 0) { field = ""; next }
        field = tolower(substr($0, 1, colon - 1))
        take(field, substr($0, colon + 1))
      }
      END { finish() }
    ' "${files[@]}")
    if [ -n "$uris" ]; then
      printf '%s\n' "$uris"
      return 0
    fi
  fi
  files=()
  for f in "$apt_dir"/sources.list "$apt_dir"/sources.list.d/*.list; do
    [ -f "$f" ] && files+=("$f")
  done
  if [ "${#files[@]}" -gt 0 ]; then
    # deb [options] URI suite component...; options may hold blanks.
    uris=$(awk '
      { sub(/\r$/, ""); sub(/#.*/, "") }
      $1 != "deb" { next }
      {
        i = 2
        if ($i ~ /^\[/) {
          while (i <= NF && $i !~ /\]$/) i++
          i++
        }
        if (i + 1 <= NF && $(i + 1) == "bookworm") { print $i; exit }
      }
    ' "${files[@]}")
    if [ -n "$uris" ]; then
      printf '%s\n' "$uris"
      return 0
    fi
  fi
  echo "install-deps.sh: no Debian 12 archive entry (suite bookworm) found in" \
       "$apt_dir/sources.list.d/*.sources, $apt_dir/sources.list or" \
       "$apt_dir/sources.list.d/*.list; the Debian 11 (bullseye) entry for" \
       "Python 2.7 takes its address from it" >&2
  return 1
}

# Prints the Debian 11 (bullseye) entry, on the given archive URIs.
bullseye_entry() {
  cat <<SOURCES
Types: deb
URIs: $1
Suites: bullseye
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
}

# Writes the text on standard input to the file $1 unless it holds it already.
write_if_changed() {
  local text
  text=$(cat)
  if [ ! -f "$1" ] || [ "$(cat "$1")" != "$text" ]; then
    printf '%s\n' "$text" > "$1"
  fi
}

# Installs the Debian packages named as arguments that are not installed yet.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null |
      grep -q 'install ok installed' || missing+=("$p")
  done
  # A new or changed sources entry needs no update of its own: it is only
  # used to install what is missing, and the update comes first then.
  if [ "${#missing[@]}" -gt 0 ]; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
      --no-install-recommends "${missing[@]}"
  fi
}

# The example builds only the console program: a compiler and CMake.
example_packages=(cmake make g++)

main() {
  if [ "${1:-}" = "--example" ]; then
    install_missing "${example_packages[@]}"
    return
  fi
  # Python 2.7 is gone from Debian 12; Debian 11 still carries 2.7.18. Its
  # suite is added beside Debian 12's, from the same archive address as the
  # machine's own Debian 12 entry (which may be a mirror or a proxy), signed
  # by the same archive keyring and pinned low, so that it only supplies what
  # Debian 12 itself lacks.
  local uris
  uris=$(debian12_archive_uris /etc/apt)
  bullseye_entry "$uris" |
    write_if_changed /etc/apt/sources.list.d/bullseye-python2.sources
  write_if_changed /etc/apt/preferences.d/bullseye-python2.pref <<'PIN'
Package: *
Pin: release n=bullseye
Pin-Priority: 100
PIN

  # Besides the libraries: help2man writes tamru-fit's manual page, and
  # dpkg-dev (dpkg-shlibdeps) and file give the Debian package its
  # dependencies.
  install_missing "${example_packages[@]}" \
    googletest libgtest-dev libbenchmark-dev swig \
    python2.7 python2.7-dev python3 python3-dev binutils time \
    libpagmo-dev libcli11-dev libhowardhinnant-date-dev \
    libnetcdf-dev libnetcdf-c++4-dev \
    pybind11-dev python3-numpy python3-pytest python3-pandas \
    python3-matplotlib python3-tqdm python3-scipy \
    python3-distributed python3-xarray python3-netcdf4 udunits-bin \
    help2man dpkg-dev file
}

# Sourced (as the tests do), it only defines the functions.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  main "$@"
fi
