#include "fit/progress.h"

#include <unistd.h>

#include <algorithm>

namespace tamru {
namespace fit {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto terminalInterval = std::chrono::milliseconds(100);
constexpr auto logInterval = std::chrono::seconds(5);
constexpr int barWidth = 30;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

Progress::Progress(std::FILE* out, std::uint64_t budget, bool quiet,
                   const char* what)
    : out_(out),
      budget_(budget),
      quiet_(quiet),
      what_(what),
      terminal_(isatty(fileno(out)) == 1),
      start_(Clock::now()),
      lastShown_(start_) {}

std::string Progress::line(std::uint64_t evaluations,
                           std::optional<double> best) const {
  const double seconds = secondsSince(start_);
  const double share = budget_ == 0
                           ? 1.0
                           : std::min(1.0, static_cast<double>(evaluations) /
                                               static_cast<double>(budget_));
  char bestText[40] = "";
  if (best) std::snprintf(bestText, sizeof bestText, ", best %.6g", *best);
  char text[200];
  std::snprintf(text, sizeof text, "%llu/%llu %s%s, %.0f s, %.0f runs/s",
                static_cast<unsigned long long>(evaluations),
                static_cast<unsigned long long>(budget_), what_, bestText,
                seconds,
                seconds > 0 ? static_cast<double>(evaluations) / seconds : 0.0);
  if (!terminal_) {
    return text;
  }
  const int filled = static_cast<int>(share * barWidth);
  return "[" + std::string(filled, '#') + std::string(barWidth - filled, '.') +
         "] " + std::to_string(static_cast<int>(share * 100)) + "% " + text;
}

void Progress::update(std::uint64_t evaluations, std::optional<double> best) {
  if (quiet_) {
    return;
  }
  const auto now = Clock::now();
  if (shown_ &&
      now - lastShown_ < (terminal_ ? terminalInterval : logInterval)) {
    return;
  }
  lastShown_ = now;
  shown_ = true;
  if (terminal_) {
    std::fprintf(out_, "\r\033[K%s", line(evaluations, best).c_str());
  } else {
    std::fprintf(out_, "%s\n", line(evaluations, best).c_str());
  }
  std::fflush(out_);
}

void Progress::finish() {
  if (!quiet_ && terminal_ && shown_) {
    std::fprintf(out_, "\n");
  }
}

}  // namespace fit
}  // namespace tamru
