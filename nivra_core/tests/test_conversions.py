"""Argument conversion of _nivra_core: which Python objects the float and int
parameters take, what reaches the core, and which exception and message a
refused argument raises, with the core then not called."""
import unittest
from decimal import Decimal
from fractions import Fraction

import _nivra_core
from nivra_testing import (BALANCE_ARGS, FLT_MAX, MODEL_ARGS, PYTHON2, CoreTestCase,
                           float_bits, is_nan_bits, next_double_up, with_argument)


class IntSubclass(int):
    pass


class FloatSubclass(float):
    def __float__(self):
        return 99.0


class FloatLike(object):
    def __float__(self):
        return 1.0


class IntLike(object):
    def __int__(self):
        return 1

    def __index__(self):
        return 1


# Every float parameter: (function, arguments that pass, positions).
FLOAT_PARAMETERS = [
    (_nivra_core.model, MODEL_ARGS, range(1, 20)),
    (_nivra_core.checkWaterBalance, BALANCE_ARGS, range(1, 8)),
]

# (case, argument, bits of the single-precision value the core receives)
FLOATS_ACCEPTED = [
    ('float', 1.5, float_bits(1.5)),
    ('negative zero', -0.0, 0x80000000),
    ('nearest single below', 0.1, 0x3dcccccd),
    ('tie to even', 1.0 + 2.0 ** -24, 0x3f800000),
    ('just above the tie', 1.0 + 2.0 ** -24 + 2.0 ** -52, 0x3f800001),
    ('upper bound', FLT_MAX, 0x7f7fffff),
    ('lower bound', -FLT_MAX, 0xff7fffff),
    ('smallest subnormal', 2.0 ** -149, 0x00000001),
    ('below half the smallest subnormal', 2.0 ** -151, 0x00000000),
    ('int', 3, float_bits(3.0)),
    ('int rounded to single', 2 ** 24 + 1, 0x4b800000),
    ('int as large as 10**38', 10 ** 38, float_bits(float(10 ** 38))),
    ('True', True, 0x3f800000),
    ('False', False, 0x00000000),
    ('int subclass', IntSubclass(-7), float_bits(-7.0)),
    ('float subclass, its own value', FloatSubclass(2.5), float_bits(2.5)),
]

FLOAT_TYPE_MISMATCHES = [
    ('str', '1.0'),
    ('None', None),
    ('list', [1.0]),
    ('complex', 1j),
    ('Decimal', Decimal('1.5')),
    ('Fraction', Fraction(1, 2)),
    ('object with __float__', FloatLike()),
    ('int beyond double', 10 ** 400),
    ('negative int beyond double', -10 ** 400),
]

FLOATS_OUT_OF_RANGE = [
    ('next double above the upper bound', next_double_up(FLT_MAX)),
    ('next double below the lower bound', -next_double_up(FLT_MAX)),
    ('3.4028235e+38', 3.4028235e+38),
    ('infinity', float('inf')),
    ('negative infinity', float('-inf')),
    ('int 10**39', 10 ** 39),
    ('int 2**128', 2 ** 128),
]

# (case, argument 20 of model, the value the core receives)
INTS_ACCEPTED = [
    ('zero', 0, 0),
    ('positive', 7, 7),
    ('lower bound', -2147483648, -2147483648),
    ('upper bound', 2147483647, 2147483647),
    ('True', True, 1),
    ('False', False, 0),
    ('int subclass', IntSubclass(-5), -5),
]

INT_TYPE_MISMATCHES = [
    ('float', 5.0),
    ('float with a fraction', 5.5),
    ('NaN', float('nan')),
    ('float subclass', FloatSubclass(1.0)),
    ('str', '5'),
    ('None', None),
    ('Decimal', Decimal(5)),
    ('Fraction', Fraction(5)),
    ('object with __int__ and __index__', IntLike()),
    ('2**63, beyond 64 bits', 2 ** 63),
    ('below the 64-bit range', -2 ** 63 - 1),
    ('far beyond 64 bits', 10 ** 30),
]

INTS_OUT_OF_RANGE = [
    ('2**31', 2147483648),
    ('below the lower bound', -2147483649),
    ('2**32', 2 ** 32),
    ('largest 64-bit', 2 ** 63 - 1),
    ('smallest 64-bit', -2 ** 63),
]


def float_message(function, position):
    return "in method '%s', argument %d of type 'float'" % (function.__name__, position)


INT_MESSAGE = "in method 'model', argument 20 of type 'int'"


def python2_long_types():
    """long and a subclass of it; Python 2 only."""
    long_type = long  # noqa: F821 -- the name exists in Python 2 only

    class LongSubclass(long_type):
        pass

    return long_type, LongSubclass


class ConversionChecks(object):
    """One conversion's tables: accepted values, type mismatches and values
    out of range, with Python 2's long cases apart."""

    def test_accepted_values_reach_the_core(self):
        self.check_accepted(self.accepted)

    def test_type_mismatch_is_type_error(self):
        self.check_refused(TypeError, self.type_mismatches)

    def test_out_of_range_is_overflow_error(self):
        self.check_refused(OverflowError, self.out_of_range)

    @unittest.skipUnless(PYTHON2, 'only Python 2 has a long type')
    def test_long(self):
        accepted, type_mismatches, out_of_range = self.long_cases(*python2_long_types())
        self.check_accepted(accepted)
        self.check_refused(TypeError, type_mismatches)
        self.check_refused(OverflowError, out_of_range)


class FloatConversionTest(ConversionChecks, CoreTestCase):
    accepted = FLOATS_ACCEPTED
    type_mismatches = FLOAT_TYPE_MISMATCHES
    out_of_range = FLOATS_OUT_OF_RANGE

    @staticmethod
    def long_cases(long_type, long_subclass):
        return ([('long', long_type(5), float_bits(5.0)),
                 ('long subclass', long_subclass(-3), float_bits(-3.0))],
                [('long beyond double', long_type(10) ** 400)],
                [('long 10**39', long_type(10) ** 39)])

    def check_accepted(self, cases):
        for function, args, positions in FLOAT_PARAMETERS:
            for position in positions:
                for case, value, bits in cases:
                    where = '%s at %s %d' % (case, function.__name__, position)
                    function(*with_argument(args, position, value))
                    received = self.take_only_core_call(where).float_bits
                    expected = [float_bits(arg) for arg in args[:len(received)]]
                    expected[position - 1] = bits
                    self.assertEqual(received, expected, where)

    def check_refused(self, exception, cases):
        for function, args, positions in FLOAT_PARAMETERS:
            for position in positions:
                for case, value in cases:
                    self.assert_fails(exception, float_message(function, position), function,
                                      with_argument(args, position, value),
                                      '%s at %s %d' % (case, function.__name__, position))

    def test_nan_reaches_the_core(self):
        for function, args, positions in FLOAT_PARAMETERS:
            for position in positions:
                function(*with_argument(args, position, float('nan')))
                received = self.take_only_core_call().float_bits[position - 1]
                self.assertTrue(is_nan_bits(received), hex(received))


class IntConversionTest(ConversionChecks, CoreTestCase):
    accepted = INTS_ACCEPTED
    type_mismatches = INT_TYPE_MISMATCHES
    out_of_range = INTS_OUT_OF_RANGE

    @staticmethod
    def long_cases(long_type, long_subclass):
        return ([('long', long_type(2147483647), 2147483647),
                 ('long subclass', long_subclass(-3), -3)],
                [('long beyond 64 bits', long_type(2) ** 63)],
                [('long beyond 32 bits', long_type(2) ** 31)])

    def check_accepted(self, cases):
        for case, value, received in cases:
            _nivra_core.model(*with_argument(MODEL_ARGS, 20, value))
            call = self.take_only_core_call(case)
            self.assertEqual(call.integer, received, case)
            self.assertEqual(call.float_bits, [float_bits(arg) for arg in MODEL_ARGS[:19]])

    def check_refused(self, exception, cases):
        for case, value in cases:
            self.assert_fails(exception, INT_MESSAGE, _nivra_core.model,
                              with_argument(MODEL_ARGS, 20, value), case)


class FirstFailureTest(CoreTestCase):
    """Arguments are converted in order; the first failure alone is reported."""

    def test_first_failing_argument_is_named(self):
        inf = float('inf')
        cases = [
            # (function, arguments, exception, position named)
            (_nivra_core.model, {2: 'a', 5: 'b'}, TypeError, 2),
            (_nivra_core.model, {3: inf, 7: 'a'}, OverflowError, 3),
            (_nivra_core.model, {4: 'a', 9: inf}, TypeError, 4),
            (_nivra_core.model, {19: 'a', 20: 'b'}, TypeError, 19),
            (_nivra_core.model, {1: inf, 20: 5.0}, OverflowError, 1),
            (_nivra_core.checkWaterBalance, {6: None, 7: inf}, TypeError, 6),
            (_nivra_core.checkWaterBalance, {1: -inf, 2: None}, OverflowError, 1),
        ]
        for function, replaced, exception, position in cases:
            args = MODEL_ARGS if function is _nivra_core.model else BALANCE_ARGS
            for replaced_position, value in replaced.items():
                args = with_argument(args, replaced_position, value)
            self.assert_fails(exception, float_message(function, position), function, args,
                              repr(replaced))

    def test_int_argument_after_valid_floats(self):
        args = with_argument(MODEL_ARGS, 20, 2 ** 31)
        self.assert_fails(OverflowError, INT_MESSAGE, _nivra_core.model, args)


if __name__ == '__main__':
    unittest.main()
