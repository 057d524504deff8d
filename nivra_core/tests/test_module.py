"""The surface of _nivra_core: its attributes and method table, the
interpreter's own errors for argument counts and keywords, and the
generator's SWIG_PyInstanceMethod_New entry."""
import unittest

import _nivra_core
from nivra_testing import BALANCE_ARGS, MODEL_ARGS, PYTHON2, CoreTestCase

METHOD_TABLE = ['SWIG_PyInstanceMethod_New', 'model', 'checkWaterBalance']


def own_attributes(module):
    return [name for name in vars(module) if not name.startswith('__')]


class ModuleSurfaceTest(unittest.TestCase):

    def test_attributes_are_the_three_functions(self):
        self.assertEqual(sorted(own_attributes(_nivra_core)), sorted(METHOD_TABLE))

    @unittest.skipIf(PYTHON2, 'a Python 2 module dictionary keeps no order')
    def test_attributes_in_method_table_order(self):
        self.assertEqual(own_attributes(_nivra_core), METHOD_TABLE)

    def test_no_docstrings(self):
        self.assertIsNone(_nivra_core.__doc__)
        for name in METHOD_TABLE:
            self.assertIsNone(getattr(_nivra_core, name).__doc__, name)


class CallingConventionTest(CoreTestCase):
    """Counts and keywords are refused by the interpreter before any conversion,
    even of an argument that would fail it."""

    def test_wrong_argument_count(self):
        cases = [
            (_nivra_core.model, MODEL_ARGS[:19], 'model() takes exactly 20 arguments (19 given)'),
            (_nivra_core.model, MODEL_ARGS + [1], 'model() takes exactly 20 arguments (21 given)'),
            (_nivra_core.model, [], 'model() takes exactly 20 arguments (0 given)'),
            (_nivra_core.model, ['a'] * 19, 'model() takes exactly 20 arguments (19 given)'),
            (_nivra_core.checkWaterBalance, BALANCE_ARGS[:6],
             'checkWaterBalance() takes exactly 7 arguments (6 given)'),
            (_nivra_core.checkWaterBalance, BALANCE_ARGS + [None],
             'checkWaterBalance() takes exactly 7 arguments (8 given)'),
        ]
        for function, args, message in cases:
            self.assert_fails(TypeError, message, function, args, message)

    def test_keyword_arguments(self):
        cases = [
            (_nivra_core.model, MODEL_ARGS, {'a1': 1.0}),
            (_nivra_core.model, MODEL_ARGS[:19], {'a20': 1}),
            (_nivra_core.checkWaterBalance, BALANCE_ARGS, {'b8': 1.0}),
        ]
        for function, args, keywords in cases:
            self.assert_fails(TypeError, '%s() takes no keyword arguments' % function.__name__,
                              lambda *args: function(*args, **keywords), args, repr(keywords))


class InstanceMethodEntryTest(unittest.TestCase):
    """SWIG_PyInstanceMethod_New takes exactly one argument (METH_O)."""

    def entry(self, *args):
        return _nivra_core.SWIG_PyInstanceMethod_New(*args)

    # Python 3 names the function with its module.
    name = 'SWIG_PyInstanceMethod_New' if PYTHON2 else '_nivra_core.SWIG_PyInstanceMethod_New'

    def test_other_argument_counts_are_refused_by_the_interpreter(self):
        for args in [(), (len, len)]:
            with self.assertRaises(TypeError) as caught:
                self.entry(*args)
            self.assertEqual(str(caught.exception),
                             '%s() takes exactly one argument (%d given)' % (self.name, len(args)))

    def test_keyword_arguments_are_refused_by_the_interpreter(self):
        with self.assertRaises(TypeError) as caught:
            _nivra_core.SWIG_PyInstanceMethod_New(len, func=len)
        self.assertEqual(str(caught.exception), '%s() takes no keyword arguments' % self.name)

    @unittest.skipUnless(PYTHON2, 'the Python 2 entry returns nothing')
    def test_python2_call_ends_in_system_error(self):
        self.assertRaises(SystemError, self.entry, len)

    @unittest.skipIf(PYTHON2, 'the Python 3 entry returns an instance method')
    def test_python3_call_returns_an_instance_method(self):
        def type_name(obj):
            return type(obj).__name__

        method = self.entry(type_name)
        self.assertEqual(type(method).__name__, 'instancemethod')
        self.assertIs(method.__func__, type_name)

        class Holder(object):
            kind = method

        self.assertEqual(Holder().kind(), 'Holder')

if __name__ == '__main__':
    unittest.main()
