"""Prints the folder, relative to an installation prefix, where this
interpreter finds the packages installed under that prefix: Debian's own
(lib/python3/dist-packages) for /usr, its local one
(lib/python3.X/dist-packages) for /usr/local, else the plain prefix
scheme's (lib/python3.X/site-packages). Used by cmake --install, for the
prefix it installs to.

Usage: python3 site_folder.py PREFIX
"""

import os
import sys
import sysconfig


def _below(path, prefix):
    relative = os.path.relpath(path, prefix)
    return None if relative.split(os.sep)[0] == os.pardir else relative


def site_folder(prefix):
    prefix = os.path.abspath(prefix)
    schemes = [scheme for scheme in ("deb_system",)
               if scheme in sysconfig.get_scheme_names()]
    schemes.append(sysconfig.get_default_scheme())
    for scheme in schemes:
        below = _below(sysconfig.get_path("platlib", scheme), prefix)
        if below is not None:
            return below
    return _below(sysconfig.get_path("platlib", "posix_prefix",
                                     vars={"platbase": prefix}), prefix)


if __name__ == "__main__":
    print(site_folder(sys.argv[1]))
