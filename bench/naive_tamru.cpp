// The plain way to run the catchment model, as a yardstick for tamru's
// speed: the forcing file is read whole and every value converted with
// strtod, every result line is written with fprintf and flushed at once.
// It checks nothing; the benchmark feeds it well-formed files only.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "flow_routing.h"
#include "model_state.h"
#include "runoff_generation.h"
#include "runoff_separation.h"

namespace {

std::string readWholeFile(const char* name) {
  std::string text;
  if (std::FILE* file = std::fopen(name, "r")) {
    char block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
      text.append(block, got);
    }
    std::fclose(file);
  }
  return text;
}

// Hands out the numbers of a text one by one, as strtod finds them.
class NumberScanner {
 public:
  explicit NumberScanner(const std::string& text) : next_(text.c_str()) {}

  int nextInteger() {
    char* end;
    const long value = std::strtol(next_, &end, 10);
    next_ = end;
    return static_cast<int>(value);
  }
  double nextDouble() {
    char* end;
    const double value = std::strtod(next_, &end);
    next_ = end;
    return value;
  }

 private:
  const char* next_;
};

}  // namespace

int main() {
  const std::string forcingText = readWholeFile("data.txt");
  const std::string parameterText = readWholeFile("var.txt");
  NumberScanner forcing(forcingText);
  NumberScanner parameters(parameterText);

  const int n = forcing.nextInteger();
  tamru::ModelState state(n);
  for (double& value : state.par) {
    value = parameters.nextDouble();
  }
  tamru::deriveInitialState(state);
  for (int step = 0; step < n; ++step) {
    const auto i = static_cast<std::size_t>(step);
    state.P = forcing.nextDouble();
    state.E0 = forcing.nextDouble();
    state.Q0[i] = forcing.nextDouble();
    tamru::generateRunoff(state, i);
    tamru::separateRunoff(state, i);
  }
  tamru::routeFlows(state, n);

  std::FILE* out = std::fopen("result.txt", "w");
  if (!out) {
    return 1;
  }
  for (int step = 0; step < n; ++step) {
    std::fprintf(out, "%g\n",
                 tamru::totalFlow(state, static_cast<std::size_t>(step)));
    std::fflush(out);
  }
  std::fclose(out);
  return 0;
}
