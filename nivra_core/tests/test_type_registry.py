"""The interpreter-wide type registry of the binding layer: _nivra_core
creates it where no module of its kind has, and another SWIG module, the
probe, takes pointers from _nivra_core as its own "double *", whichever of
the two is imported first. Each case runs in a fresh interpreter."""
import unittest

import _nivra_probe
from nivra_testing import MODEL_ARGS, run_python

REGISTRY_SCRIPT = '''
import sys
print('swig_runtime_data4' in sys.modules)
import _nivra_core
print(repr(sys.modules['swig_runtime_data4'].type_pointer_capsule).split('"')[1])
'''

IMPORT_ORDER_SCRIPT = '''
import %s
import %s
import _nivra_core, _nivra_probe
print(_nivra_probe.valueAt(_nivra_core.model(*%r), 2))
'''


class TypeRegistryTest(unittest.TestCase):

    def test_import_creates_the_registry_capsule(self):
        self.assertEqual(run_python(REGISTRY_SCRIPT).split(),
                         ['False', 'swig_runtime_data4.type_pointer_capsule'])

    def test_probe_takes_the_pointer_in_either_import_order(self):
        for first, second in [('_nivra_core', '_nivra_probe'), ('_nivra_probe', '_nivra_core')]:
            output = run_python(IMPORT_ORDER_SCRIPT % (first, second, MODEL_ARGS))
            self.assertEqual(output.strip(), '3.0', first + ' first')

    def test_probe_refuses_what_is_no_double_pointer(self):
        with self.assertRaises(TypeError) as caught:
            _nivra_probe.valueAt(3.0, 0)
        self.assertEqual(str(caught.exception), "in method 'valueAt', argument 1 of type 'double *'")


if __name__ == '__main__':
    unittest.main()
