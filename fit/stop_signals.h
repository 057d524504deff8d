#pragma once
// Ctrl-C and SIGTERM during a long run: the first asks the run to stop
// after its current batch, so that what it found is still reported (and
// its checkpoint written); a second one ends the program at once.

namespace tamru {
namespace fit {

// From here on the first SIGINT or SIGTERM is remembered, not fatal.
void catchStopSignals();
// Both signals end the program again.
void releaseStopSignals();
// Whether a stop was asked since catchStopSignals.
bool stopAsked();
// The exit status of a program stopped so: 128 + the signal.
int stoppedStatus();

}  // namespace fit
}  // namespace tamru
