"""Results of _nivra_core: the pointer object that model returns for the
core's address, None for a null address, and checkWaterBalance's integer."""
import ctypes
import unittest

import _nivra_core
import _nivra_probe
from nivra_testing import BALANCE_ARGS, MODEL_ARGS, CoreTestCase, with_argument


def model_values(pointer):
    """The 20 doubles that the test core returns, read through the probe."""
    return [_nivra_probe.valueAt(pointer, index) for index in range(20)]


class ModelResultTest(CoreTestCase):

    def test_pointer_object_for_the_core_address(self):
        pointer = _nivra_core.model(*MODEL_ARGS)
        self.assertEqual(type(pointer).__name__, 'SwigPyObject')
        self.assertTrue(repr(pointer).startswith("<Swig Object of type 'double *' at "))
        self.assertFalse(pointer.own())
        self.assertEqual(model_values(pointer), [float(arg) for arg in MODEL_ARGS])
        # int() of the object is the address itself.
        at_address = (ctypes.c_double * 20).from_address(int(pointer))
        self.assertEqual(list(at_address), model_values(pointer))
        self.assertEqual(len(self.take_core_calls()), 1)

    def test_null_address_is_none(self):
        self.assertIsNone(_nivra_core.model(*with_argument(MODEL_ARGS, 20, 0)))
        self.assertEqual(len(self.take_core_calls()), 1)

    def test_same_address_gives_distinct_objects_that_free_nothing(self):
        first = _nivra_core.model(*MODEL_ARGS)
        second = _nivra_core.model(*MODEL_ARGS)
        self.assertIsNot(first, second)
        self.assertEqual(int(first), int(second))
        del first
        self.assertEqual(model_values(second), [float(arg) for arg in MODEL_ARGS])

    def test_memory_stays_the_core_s(self):
        # The core rewrites its values on each call: the object reads them
        # where they are, it holds no copy.
        pointer = _nivra_core.model(*MODEL_ARGS)
        _nivra_core.model(*with_argument(MODEL_ARGS, 1, -1.5))
        self.assertEqual(_nivra_probe.valueAt(pointer, 0), -1.5)


class WaterBalanceResultTest(CoreTestCase):

    def test_integer_reaches_python_with_its_sign(self):
        # The test core returns its first argument truncated to an integer.
        cases = [(0.0, 0), (-1.0, -1), (7.9, 7), (-7.9, -7),
                 (2147483520.0, 2147483520), (-2147483648.0, -2147483648)]
        for first, result in cases:
            value = _nivra_core.checkWaterBalance(*with_argument(BALANCE_ARGS, 1, first))
            self.assertIs(type(value), int)
            self.assertEqual(value, result)
        self.assertEqual(len(self.take_core_calls()), len(cases))


if __name__ == '__main__':
    unittest.main()
