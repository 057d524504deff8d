#pragma once

#include <cstdio>

namespace tamru {

// One whole run in the working directory: reads "data.txt" and "var.txt",
// simulates every step, routes the runoff and writes "result.txt". Each
// problem met (a file that cannot be opened or written, a value that cannot
// be read, a negative step count, a run too large for the machine) is
// written to diagnostics as one line. Returns the exit status: 0 for a
// clean run, 1 when anything was reported.
int runSimulation(std::FILE* diagnostics);

}  // namespace tamru
