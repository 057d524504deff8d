// A stand-in model core for the extension module's tests and example. It
// computes nothing. Every call is appended, with the exact bits of its float
// arguments, as one line to the file named by NIVRA_TEST_CORE_LOG (when set),
// so that a test sees what reached the core and whether anything did.
//
// model keeps its 20 arguments, widened to double, in one array of its own and
// returns that array's address, or null when a20 is 0. checkWaterBalance
// returns b1 truncated to an integer, or 0 when b1 has no 32-bit value.
#include "nivra_core.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

constexpr int modelValueCount = 20;
double modelValues[modelValueCount];

std::string callLine(const char *function, std::initializer_list<float> arguments) {
  std::string line = function;
  for (float argument : arguments) {
    std::uint32_t bits;
    std::memcpy(&bits, &argument, sizeof bits);
    char hex[10];
    std::snprintf(hex, sizeof hex, " %08x", static_cast<unsigned>(bits));
    line += hex;
  }
  return line;
}

void appendToLog(const std::string &line) {
  const char *path = std::getenv("NIVRA_TEST_CORE_LOG");
  if (path == nullptr)
    return;
  if (std::FILE *log = std::fopen(path, "a")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

}  // namespace

double *model(float a1, float a2, float a3, float a4, float a5, float a6, float a7,
              float a8, float a9, float a10, float a11, float a12, float a13,
              float a14, float a15, float a16, float a17, float a18, float a19,
              int a20) {
  const std::initializer_list<float> floats = {a1,  a2,  a3,  a4,  a5,  a6,  a7,
                                               a8,  a9,  a10, a11, a12, a13, a14,
                                               a15, a16, a17, a18, a19};
  appendToLog(callLine("model", floats) + " " + std::to_string(a20));
  std::copy(floats.begin(), floats.end(), modelValues);
  modelValues[modelValueCount - 1] = a20;
  return a20 == 0 ? nullptr : modelValues;
}

int checkWaterBalance(float b1, float b2, float b3, float b4, float b5, float b6,
                      float b7) {
  appendToLog(callLine("checkWaterBalance", {b1, b2, b3, b4, b5, b6, b7}));
  const bool fitsInt32 = b1 >= -2147483648.0f && b1 < 2147483648.0f;
  return fitsInt32 ? static_cast<int>(b1) : 0;
}
