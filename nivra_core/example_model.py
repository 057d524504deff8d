"""Calls a model core through _nivra_core and reads the doubles behind the
pointer that model returns. Runs under Python 2.7 and Python 3 alike:

    PYTHONPATH=<folder holding _nivra_core.so> python example_model.py

_nivra_core hands back the core's address as a "double *" pointer object and
offers no reader of its own; int() of that object is the address, which
ctypes reads in place. How many doubles lie there, and how long they stay
valid, is the core's business: the test core that the build uses by default
returns its 20 arguments as doubles, valid until its next call.
"""
from __future__ import print_function

import ctypes

import _nivra_core

VALUE_COUNT = 20


def read_doubles(pointer, count):
    """The count doubles at the address that pointer holds, copied out."""
    return list((ctypes.c_double * count).from_address(int(pointer)))


def main():
    floats = [0.25 * k for k in range(1, 20)]
    pointer = _nivra_core.model(*(floats + [VALUE_COUNT]))
    if pointer is None:
        print('the core returned no values')
    else:
        print('model:', ' '.join(repr(value) for value in read_doubles(pointer, VALUE_COUNT)))
    print('checkWaterBalance:', _nivra_core.checkWaterBalance(-1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0))


if __name__ == '__main__':
    main()
