/* Python binding of a model core: its functions `model` and
 * `checkWaterBalance`, for Python 2.7 and Python 3 alike.
 *
 * SWIG generates the binding; the blocks below change its defaults where the
 * module's callers rely on other behaviour: the interpreter's own argument
 * count errors, the range and type rules of the number conversions, the
 * generator's instance-method entry at the head of the method table, and an
 * import that fails cleanly when the interpreter cannot create the module. */
%module _nivra_core

%{
#include <algorithm>
#include <string>

#include "nivra_core.h"
%}

/* ---- Argument tuples -------------------------------------------------- */

%header %{
/* model, with 20 arguments, is the widest function of the core. */
constexpr Py_ssize_t widestArgumentCount = 20;

/* Parses a wrapper's arguments with the interpreter's tuple parsing and the
 * format "O...O:name", one "O" per argument, so that a wrong count raises the
 * interpreter's own TypeError. Every core function has a fixed count. */
template <Py_ssize_t minCount, Py_ssize_t maxCount>
Py_ssize_t parseArgumentTuple(PyObject *args, const char *name, PyObject **objs) {
  static_assert(minCount == maxCount, "core functions take a fixed number of arguments");
  static_assert(maxCount <= widestArgumentCount, "widestArgumentCount is too small");
  const std::string format = std::string(maxCount, 'O') + ":" + name;
  PyObject *p[widestArgumentCount] = {};
  if (!PyArg_ParseTuple(args, format.c_str(), &p[0], &p[1], &p[2], &p[3], &p[4],
                        &p[5], &p[6], &p[7], &p[8], &p[9], &p[10], &p[11], &p[12],
                        &p[13], &p[14], &p[15], &p[16], &p[17], &p[18], &p[19]))
    return 0;
  std::copy(p, p + maxCount, objs);
  return maxCount + 1;
}

/* SWIG's own unpacking words a wrong count in its own way; every wrapper
 * below unpacks its arguments through this name. */
#define SWIG_Python_UnpackTuple(args, name, min, max, objs) \
  parseArgumentTuple<min, max>(args, name, objs)
%}

/* ---- Number conversions ----------------------------------------------- */

/* A float argument: whatever SWIG's conversion to double takes (float, int,
 * long and their subclasses; a long too large for a double is a type
 * mismatch), within the single-precision range. Unlike SWIG's own test, both
 * infinities are out of range; NaN passes. The core gets the nearest
 * single-precision value. */
%fragment("asSingleFloat", "header", fragment=SWIG_AsVal_frag(double), fragment="<float.h>") {
SWIGINTERN int asSingleFloat(PyObject *obj, float *val) {
  double v;
  int res = SWIG_AsVal(double)(obj, &v);
  if (!SWIG_IsOK(res))
    return res;
  if (v < -FLT_MAX || v > FLT_MAX)
    return SWIG_OverflowError;
  *val = static_cast<float>(v);
  return SWIG_OK;
}
}

/* An int argument: whatever SWIG's conversion to a 64-bit integer takes (int,
 * long and their subclasses, never a float), within 32 bits. A long beyond
 * the 64-bit range counts as a type mismatch, where SWIG reports overflow. */
%fragment("asInt32", "header", fragment=SWIG_AsVal_frag(long long), fragment="<limits.h>") {
SWIGINTERN int asInt32(PyObject *obj, int *val) {
  long long v;
  int res = SWIG_AsVal(long long)(obj, &v);
  if (res == SWIG_OverflowError)
    return SWIG_TypeError;
  if (!SWIG_IsOK(res))
    return res;
  if (v < INT_MIN || v > INT_MAX)
    return SWIG_OverflowError;
  *val = static_cast<int>(v);
  return SWIG_OK;
}
}

/* Converts one argument straight into the core's parameter type; a failure
 * names the method, the argument's position and its declared type. */
%define %converted_argument(Type, converter)
%typemap(in, noblock=1, fragment=#converter) Type (int ecode = 0) {
  ecode = converter($input, &$1);
  if (!SWIG_IsOK(ecode)) {
    %argument_fail(ecode, "$ltype", $symname, $argnum);
  }
}
%enddef

%converted_argument(float, asSingleFloat)
%converted_argument(int, asInt32)

/* ---- The generator's instance-method entry ---------------------------- */

/* The method table opens with the generator's SWIG_PyInstanceMethod_New, a
 * one-argument (METH_O) entry under the generator's own handler name. In
 * Python 3 it wraps a function as an instance method; in Python 2 it returns
 * no object and sets no exception, so a call ends in SystemError. */
%{
SWIGINTERN PyObject *instanceMethodOf(PyObject *func) {
#if PY_VERSION_HEX >= 0x03000000
  return PyInstanceMethod_New(func);
#else
  (void)func;
  return NULL;
#endif
}

/* The handler takes the entry's name, as the generator's own entry has it. */
#define _wrap_SWIG_PyInstanceMethod_New SWIG_PyInstanceMethod_New
%}

%rename(SWIG_PyInstanceMethod_New) instanceMethodOf;
PyObject *instanceMethodOf(PyObject *func);

/* ---- Module creation -------------------------------------------------- */

/* When the interpreter cannot create the module object, initialisation
 * returns at once: the rest of it would use the missing module and clear the
 * interpreter's exception, which must stand for the import to fail. SWIG's
 * initialisation assigns the new module to m and goes on unchecked, so the
 * creation call is made to expand into that assignment and the check. */
%header %{
#if PY_VERSION_HEX >= 0x03000000
#undef PyModule_Create
#define PyModule_Create(def) PyModule_Create2(def, PYTHON_API_VERSION); if (!m) return NULL
#else
#undef Py_InitModule
#define Py_InitModule(name, methods) Py_InitModule4(name, methods, NULL, NULL, PYTHON_API_VERSION); if (!m) return
#endif
%}

/* ---- The core ---------------------------------------------------------- */

%include "nivra_core.h"
