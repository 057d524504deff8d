#include "core/tables/text_fields.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <sstream>
#include <utility>

namespace tamru {
namespace fit {

namespace {

// The fields of one line, comment left out.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::istringstream words(line.substr(0, line.find('#')));
  std::vector<std::string> fields;
  for (std::string field; words >> field;) {
    fields.push_back(field);
  }
  return fields;
}

}  // namespace

void forEachFieldLine(const std::string& text, const std::string& fileName,
                      const std::function<void(const FieldLine&)>& onLine) {
  // A byte-order mark, as spreadsheet programs write one, is no field.
  const bool marked = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
  std::istringstream lines(marked ? text.substr(3) : text);
  std::size_t lineNumber = 0;
  for (std::string line; std::getline(lines, line);) {
    ++lineNumber;
    std::vector<std::string> fields = fieldsOf(line);
    if (!fields.empty()) {
      onLine({std::move(fields), lineNumber,
              fileName + ": line " + std::to_string(lineNumber)});
    }
  }
}

std::optional<double> exactNumber(const std::string& field) {
  const char* end = field.data() + field.size();
  // from_chars takes no plus sign; one before a digit or point is fine.
  const bool plus = field.size() > 1 && field[0] == '+' && field[1] != '-';
  double value = 0;
  const auto [stop, error] =
      std::from_chars(field.data() + (plus ? 1 : 0), end, value);
  if (error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> finiteNumber(const std::string& field) {
  const std::optional<double> value = exactNumber(field);
  if (!value || !std::isfinite(*value)) {
    return std::nullopt;
  }
  return value;
}

// With stdio rather than a stream, whose read errors (a directory opens,
// then fails to read) look like an empty file.
std::optional<std::string> readTextFile(const std::string& path,
                                        std::size_t maxBytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  bool failed = false;
  int error = 0;
  try {
    for (std::size_t got;
         !failed && (got = std::fread(buffer, 1, sizeof buffer, file));) {
      text.append(buffer, got);
      if (text.size() > maxBytes) {
        failed = true;
        error = EFBIG;
      }
    }
  } catch (const std::bad_alloc&) {
    failed = true;
    error = ENOMEM;
  }
  if (!failed && std::ferror(file) != 0) {
    failed = true;
    error = errno;
  }
  std::fclose(file);
  if (failed) {
    errno = error;
    return std::nullopt;
  }
  return text;
}

std::string readFailure(std::size_t maxBytes) {
  if (errno == EFBIG) {
    return "larger than " + std::to_string(maxBytes) + " bytes";
  }
  return errno == ENOMEM ? "out of memory" : std::strerror(errno);
}

std::string unreadableFile(const std::string& path, std::size_t maxBytes) {
  const bool opened = errno == EFBIG || errno == ENOMEM;
  return path + (opened ? ": cannot read: " : ": cannot open: ") +
         readFailure(maxBytes);
}

}  // namespace fit
}  // namespace tamru
