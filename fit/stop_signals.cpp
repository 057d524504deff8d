#include "fit/stop_signals.h"

#include <csignal>

namespace tamru {
namespace fit {

namespace {

volatile std::sig_atomic_t interruptedBy = 0;

extern "C" void askToStop(int signal) {
  interruptedBy = signal;
  std::signal(signal, SIG_DFL);
}

}  // namespace

void catchStopSignals() {
  interruptedBy = 0;
  std::signal(SIGINT, askToStop);
  std::signal(SIGTERM, askToStop);
}

void releaseStopSignals() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

bool stopAsked() { return interruptedBy != 0; }

int stoppedStatus() { return 128 + interruptedBy; }

}  // namespace fit
}  // namespace tamru
