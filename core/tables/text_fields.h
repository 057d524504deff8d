#pragma once
// The small line-oriented text files of calibration (bounds, catchment):
// white-space separated fields, '#' starting a comment.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/number_format.h"

namespace tamru {
namespace fit {

// A line that holds fields, numbered from 1 among all the lines of its
// text; where names it in messages: "FILE: line N".
struct FieldLine {
  std::vector<std::string> fields;
  std::size_t number;
  std::string where;
};

// Calls onLine for every line of text that holds fields, in order; blank
// and comment lines are skipped but counted; a UTF-8 byte-order mark at
// the start is skipped. fileName names the text in where.
void forEachFieldLine(const std::string& text, const std::string& fileName,
                      const std::function<void(const FieldLine&)>& onLine);

// A decimal number, '.' as the point whatever the locale, with an optional
// sign and exponent, or inf or nan with an optional sign, as shortestText
// writes them (the sign of a NaN kept); nothing for any other text.
std::optional<double> exactNumber(const std::string& field);

// An exactNumber that is finite; nothing for any other text.
std::optional<double> finiteNumber(const std::string& field);

// The whole file at path as text; nothing when it cannot be read (errno
// tells why: EFBIG when it holds more than maxBytes, ENOMEM when memory
// runs out).
std::optional<std::string> readTextFile(const std::string& path,
                                        std::size_t maxBytes);

// Why readTextFile failed, from errno: the system's reason, "larger than N
// bytes" or "out of memory".
std::string readFailure(std::size_t maxBytes);
// "PATH: cannot open: REASON" (or "cannot read") for a failed readTextFile.
std::string unreadableFile(const std::string& path, std::size_t maxBytes);

// The whole small file at path; throws Error saying why it cannot be read.
template <class Error>
std::string readSmallFile(const std::string& path, std::size_t maxBytes) {
  std::optional<std::string> text = readTextFile(path, maxBytes);
  if (!text) {
    throw Error(unreadableFile(path, maxBytes));
  }
  return std::move(*text);
}

using tamru::shortestText;

}  // namespace fit
}  // namespace tamru
