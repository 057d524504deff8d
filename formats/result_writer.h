#pragma once
// Writes the result file, one number a line, through one buffer that goes
// to the file in large blocks.

#include <cstdio>
#include <vector>

namespace tamru {

class ResultWriter {
 public:
  // A null file takes the lines and drops them.
  explicit ResultWriter(std::FILE* file);

  void writeLine(double value);
  // Hands the rest to the file and flushes it; false when any write failed.
  bool finish();

 private:
  void flushBuffer();

  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace tamru
