#pragma once
// The problems of a run, one line each: "<program>: <file>: <what>;
// <consequence>". Each line is written as soon as it is met; the lines are
// also kept for callers that hand them on another way.

#include <cstdio>
#include <string>
#include <vector>

namespace tamru {

class Problems {
 public:
  // A null out keeps the lines without writing them.
  Problems(std::string program, std::FILE* out)
      : program_(std::move(program)), out_(out) {}

  void report(const std::string& fileName, const std::string& what);
  // Reports the lines that other kept, in order, as if met now.
  void report(const Problems& other);
  bool found() const { return !lines_.empty(); }
  // The lines without the program's name.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::string program_;
  std::FILE* out_;
  std::vector<std::string> lines_;
};

// "cannot <verb>: <system's reason>; <consequence>", from errno.
std::string systemFailure(const char* verb, const char* consequence);

// Opens a file and reports when it cannot; null then.
std::FILE* openReported(const std::string& name, const char* mode,
                        const char* verb, const char* consequence,
                        Problems& problems);

}  // namespace tamru
