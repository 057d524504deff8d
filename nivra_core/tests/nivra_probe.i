/* A second, independent SWIG module for the tests: it takes a "double *",
 * so that it shows whether pointers from _nivra_core are the same pointer
 * type to it through the interpreter-wide type registry. */
%module _nivra_probe

%inline %{
double valueAt(double *values, int index) {
  return values[index];
}
%}
