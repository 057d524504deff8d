#pragma once

#include <cstdio>

namespace tamru {

// One whole run in the working directory: reads "data.txt" and "var.txt",
// simulates every step and writes "result.txt", a line as each step is
// done. Each problem met (a file that cannot be opened or written, a value
// that cannot be read, a negative step count) is written to diagnostics as
// one line when it is met. Returns the exit status: 0 for a clean run, 1
// when anything was reported.
int runSimulation(std::FILE* diagnostics);

}  // namespace tamru
