"""Shared fixture of the _nivra_core tests, for Python 2.7 and Python 3.

The module under test is linked with the test core, which appends every call
it receives, with the bits of its float arguments, to the file named by
NIVRA_TEST_CORE_LOG. CoreTestCase gives each test an empty log of its own.
"""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

PYTHON2 = sys.version_info[0] == 2

# The largest finite single-precision value, (2 - 2**-23) * 2**127.
FLT_MAX = 3.4028234663852886e+38

# Arguments that pass every conversion; the test core returns its arguments
# as 20 doubles unless the last one is 0.
MODEL_ARGS = [float(k) for k in range(1, 20)] + [20]
BALANCE_ARGS = [float(k) for k in range(1, 8)]


def float_bits(value):
    """The bits of the single-precision value nearest to value."""
    return struct.unpack('<I', struct.pack('<f', value))[0]


def next_double_up(value):
    """The smallest double above the positive double value."""
    bits = struct.unpack('<Q', struct.pack('<d', value))[0]
    return struct.unpack('<d', struct.pack('<Q', bits + 1))[0]


def is_nan_bits(bits):
    return bits & 0x7f800000 == 0x7f800000 and bits & 0x007fffff != 0


def with_argument(args, position, value):
    """A copy of args with the argument at position (counted from 1) replaced."""
    args = list(args)
    args[position - 1] = value
    return args


def run_python(script):
    """Runs script in a fresh interpreter of this kind; returns its output."""
    return subprocess.check_output([sys.executable, '-c', script]).decode('ascii')


class CoreCall(object):
    """One call that reached the test core, as its log line tells it."""

    def __init__(self, line):
        self.line = line.strip()
        fields = line.split()
        self.function = fields[0]
        self.float_bits = [int(field, 16) for field in fields[1:]]
        self.integer = None
        if self.function == 'model':
            self.integer = int(fields[-1])
            self.float_bits = self.float_bits[:-1]

    def __repr__(self):
        return repr(self.line)


class CoreTestCase(unittest.TestCase):
    """A test whose calls into the test core are logged to a file of its own."""

    def setUp(self):
        handle, self.log_path = tempfile.mkstemp(prefix='nivra_core_calls')
        os.close(handle)
        os.environ['NIVRA_TEST_CORE_LOG'] = self.log_path

    def tearDown(self):
        del os.environ['NIVRA_TEST_CORE_LOG']
        os.remove(self.log_path)

    def take_core_calls(self):
        """The calls logged since the last look, which empties the log."""
        with open(self.log_path) as log:
            calls = [CoreCall(line) for line in log]
        open(self.log_path, 'w').close()
        return calls

    def take_only_core_call(self, case=''):
        calls = self.take_core_calls()
        self.assertEqual(len(calls), 1, case)
        return calls[0]

    def assert_fails(self, exception, message, function, args, case=''):
        """function(*args) raises exactly exception with the whole message
        and reaches no core function."""
        try:
            function(*args)
        except Exception as error:
            self.assertEqual((type(error), str(error)), (exception, message), case)
        else:
            self.fail('%s not raised: %s' % (exception.__name__, case))
        self.assertEqual(self.take_core_calls(), [], case)
