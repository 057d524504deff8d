// Linked into a test build of _nivra_core in place of the interpreter's
// module creation (through the linker's --wrap): creating _nivra_core fails
// with MemoryError, as when memory runs out; any other module is created as
// usual. It shows that the import then fails with that very exception.
#include <Python.h>

#include <cstring>

namespace {

bool refuse(const char *name) {
  if (std::strcmp(name, "_nivra_core") != 0)
    return false;
  PyErr_SetString(PyExc_MemoryError, "no memory for the module");
  return true;
}

}  // namespace

#if PY_MAJOR_VERSION >= 3
extern "C" PyObject *__real_PyModule_Create2(PyModuleDef *definition, int apiVersion);

extern "C" PyObject *__wrap_PyModule_Create2(PyModuleDef *definition, int apiVersion) {
  if (refuse(definition->m_name))
    return nullptr;
  return __real_PyModule_Create2(definition, apiVersion);
}
#else
extern "C" PyObject *__real_Py_InitModule4_64(const char *name, PyMethodDef *methods,
                                              const char *doc, PyObject *self, int apiVersion);

extern "C" PyObject *__wrap_Py_InitModule4_64(const char *name, PyMethodDef *methods,
                                              const char *doc, PyObject *self, int apiVersion) {
  if (refuse(name))
    return nullptr;
  return __real_Py_InitModule4_64(name, methods, doc, self, apiVersion);
}
#endif
