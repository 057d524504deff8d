#include <cstdio>

#include "console/simulation.h"

// Arguments are ignored: the run is defined by the files in the working
// directory.
int main() { return tamru::runSimulation(stderr); }
