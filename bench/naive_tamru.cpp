// The plain way to run the catchment model, as a yardstick for tamru's
// speed: the forcing file is read whole, every value converted with strtod
// into arrays, the model runs over the arrays into an array of discharges,
// and every result line is written with fprintf and flushed at once.
// It checks nothing; the benchmark feeds it well-formed files only.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/model_run.h"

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

  long nextInteger() {
    char* end;
    const long value = std::strtol(next_, &end, 10);
    next_ = end;
    return value;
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

  tamru::Parameters par{};
  for (double& value : par) {
    value = parameters.nextDouble();
  }
  const long count = forcing.nextInteger();
  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  // The observed discharge is read as the file holds it; the model does
  // not use it.
  std::vector<double> P(n), E0(n), observed(n), Q(n);
  for (std::size_t i = 0; i < n; ++i) {
    P[i] = forcing.nextDouble();
    E0[i] = forcing.nextDouble();
    observed[i] = forcing.nextDouble();
  }

  tamru::ModelSeries out;
  out.discharge = Q.data();
  tamru::runModel(par, P.data(), E0.data(), n, out);

  std::FILE* file = std::fopen("result.txt", "w");
  if (!file) {
    return 1;
  }
  for (double value : Q) {
    std::fprintf(file, "%g\n", value);
    std::fflush(file);
  }
  std::fclose(file);
  return 0;
}
