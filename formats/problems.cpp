/*
 * Collects a run's problem lines and, when given a stream, prints each one with the program name
 * in front as it is reported. openReported wraps fopen so that a failed open becomes one such
 * line, built from errno.
 */
#include "formats/problems.h"

#include <cerrno>
#include <cstring>

namespace tamru {

void Problems::report(const std::string& fileName, const std::string& what) {
  // The kept line has no program name, so lines() can be passed to another Problems that adds its
  // own.
  lines_.push_back(fileName + ": " + what);
  if (out_) {
    std::fprintf(out_, "%s: %s\n", program_.c_str(), lines_.back().c_str());
  }
}

void Problems::report(const Problems& other) {
  for (const std::string& line : other.lines()) {
    lines_.push_back(line);
    if (out_) {
      std::fprintf(out_, "%s: %s\n", program_.c_str(), line.c_str());
    }
  }
}

std::string systemFailure(const char* verb, const char* consequence) {
  return std::string("cannot ") + verb + ": " + std::strerror(errno) + "; " +
         consequence;
}

std::FILE* openReported(const std::string& name, const char* mode,
                        const char* verb, const char* consequence,
                        Problems& problems) {
  std::FILE* file = std::fopen(name.c_str(), mode);
  if (!file) {
    // systemFailure is evaluated before report runs, so errno still holds fopen's cause.
    problems.report(name, systemFailure(verb, consequence));
  }
  return file;
}

}  // namespace tamru
