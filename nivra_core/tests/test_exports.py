"""The built _nivra_core exports its initialisation entry and nothing else:
the binding layer and a statically linked core stay local to the module."""
import os
import subprocess
import unittest

import _nivra_core
from nivra_testing import PYTHON2

ENTRY = 'init_nivra_core' if PYTHON2 else 'PyInit__nivra_core'


def defined_dynamic_symbols(path):
    listing = subprocess.check_output([os.environ.get('NM', 'nm'), '-D', '--defined-only', path])
    return [line.split()[-1] for line in listing.decode('ascii').splitlines()]


class ExportTest(unittest.TestCase):

    def test_only_the_initialisation_entry_is_exported(self):
        self.assertEqual(defined_dynamic_symbols(_nivra_core.__file__), [ENTRY])

    def test_core_functions_are_linked_in_but_local(self):
        listing = subprocess.check_output([os.environ.get('NM', 'nm'), _nivra_core.__file__])
        symbols = dict((line.split()[-1], line.split()[-2])
                       for line in listing.decode('ascii').splitlines())
        for function in ['model', 'checkWaterBalance']:
            self.assertEqual(symbols.get(function), 't', function)


if __name__ == '__main__':
    unittest.main()
