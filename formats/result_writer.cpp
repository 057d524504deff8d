/*
 * Formats each double into a 1 MiB buffer that goes to the file only when a line might not fit, or
 * at finish. One failed write stops all later writes and makes finish return false.
 */
#include "formats/result_writer.h"

#include "formats/number_format.h"

namespace tamru {

namespace {

constexpr std::size_t bufferSize = 1 << 20;
// Room for the longest formatted number and its newline.
constexpr std::size_t maxLineLength = maxFormattedLength + 1;

}  // namespace

ResultWriter::ResultWriter(std::FILE* file)
    : file_(file), buffer_(bufferSize) {}

void ResultWriter::writeLine(double value) {
  if (buffer_.size() - used_ < maxLineLength) {
    flushBuffer();
  }
  char* end = formatNumber(buffer_.data() + used_, value);
  *end++ = '\n';
  used_ = end - buffer_.data();
}

void ResultWriter::flushBuffer() {
  if (file_ && !failed_ &&
      std::fwrite(buffer_.data(), 1, used_, file_) != used_) {
    failed_ = true;
  }
  used_ = 0;
}

bool ResultWriter::finish() {
  flushBuffer();
  if (file_ && !failed_ && std::fflush(file_) != 0) {
    failed_ = true;
  }
  return !failed_;
}

}  // namespace tamru
