/*
 * Turns a CSV forcing table into a Forcing series. The header line locates the time, P, E and Q
 * columns by name, and each later non-blank line becomes one step. readCsvForcing loads the whole
 * file into a string and hands it to parseCsvForcing. Lines yields views into that string, so the
 * string must outlive them. RowReader holds references to the caller's name and column names,
 * converts each row's cells and appends them to the Forcing. It also keeps the previous row's time
 * so that each step can be checked against the one before. The first bad header, row or value
 * throws ForcingFormatError, naming the file and the line.
 */
#include "app/csv_forcing.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "app/hourly_time.h"
#include "app/number_reader.h"

namespace tamru {

namespace {

constexpr std::size_t columnCount = 4;  // time, P, E, Q
// Marks a column that the header does not name; no real cell index reaches size_t's maximum.
constexpr std::size_t absent = std::numeric_limits<std::size_t>::max();

// Trailing '\r' is dropped too, so lines ending in CRLF leave no '\r' in their last cell.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' ||
                           text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Only one enclosing pair of quotes is removed, after trimming: ` "time" ` gives `time`.
std::string_view unquoted(std::string_view text) {
  text = trimmed(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

// Walks a NUL-terminated text line by line; a line's view excludes "\n".
class Lines {
 public:
  explicit Lines(const std::string& text) : rest_(text) {}
  bool next(std::string_view& line) {
    if (rest_.empty()) {
      return false;
    }
    // Without a further '\n', the whole rest is the last line. A final "\n" leaves rest_ empty, so
    // no empty extra line is produced.
    const std::size_t end = rest_.find('\n');
    line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view{}
                                          : rest_.substr(end + 1);
    ++number_;
    return true;
  }
  std::size_t number() const { return number_; }

 private:
  std::string_view rest_;
  std::size_t number_ = 0;
};

// Where the four columns are among the header's cells; Q may be absent
// (no observation at all), the others may not.
std::array<std::size_t, columnCount> findColumns(
    std::string_view header, const std::string& name,
    const ForcingColumns& columns) {
  const std::string* names[columnCount] = {&columns.time, &columns.P,
                                           &columns.E, &columns.Q};
  std::array<std::size_t, columnCount> where;
  where.fill(absent);
  std::size_t cell = 0;
  // When no comma is left, comma - start is huge and substr clamps it to the end. For example,
  // "time,P,E" puts time, P and E in cells 0, 1 and 2 and leaves Q absent.
  for (std::size_t start = 0;; ++cell) {
    const std::size_t comma = header.find(',', start);
    const std::string_view text = unquoted(header.substr(start, comma - start));
    for (std::size_t k = 0; k < columnCount; ++k) {
      // The first cell carrying a name wins if the name repeats; if two wanted names are equal,
      // both get that cell.
      if (where[k] == absent && text == *names[k]) {
        where[k] = cell;
      }
    }
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  // The loop stops before the last entry, so only time, P and E are required.
  for (std::size_t k = 0; k + 1 < columnCount; ++k) {
    if (where[k] == absent) {
      throw ForcingFormatError(name, "line 1: the header has no column \"" +
                               *names[k] + "\" (header: " +
                               std::string(trimmed(header)) +
                               "; other names go with --columns)");
    }
  }
  return where;
}

// Reads one data row at a time into a growing Forcing, remembering the current line number for
// messages and the previous row's time for the step check.
class RowReader {
 public:
  RowReader(const std::string& name, const ForcingColumns& columns,
            const std::array<std::size_t, columnCount>& where)
      : name_(name), columns_(columns), where_(where) {
    // lastNeeded_ is the highest cell index any found column uses. splitCells stops there, so
    // cells beyond it are never examined.
    for (std::size_t index : where) {
      if (index != absent) {
        lastNeeded_ = std::max(lastNeeded_, index);
      }
    }
  }

  void read(std::string_view line, std::size_t number, Forcing& forcing) {
    number_ = number;
    std::string_view cells[columnCount];
    splitCells(line, cells);
    const TimePoint time = readTime(cells[0]);
    // start is empty until the first row, which sets it. Each later row must follow the previous
    // time as hourlyStepProblem requires.
    if (forcing.start) {
      if (const auto problem = hourlyStepProblem(previous_, time)) {
        fail(*problem + " (line " + std::to_string(number - 1) + ")");
      }
    } else {
      forcing.start = time;
    }
    previous_ = time;
    forcing.P.push_back(readForcingValue(cells[1], columns_.P));
    forcing.E0.push_back(readForcingValue(cells[2], columns_.E));
    // When the header has no Q column, cells[3] is never filled and every step's observation is
    // NaN.
    forcing.observed.push_back(where_[3] == absent
                                   ? std::numeric_limits<double>::quiet_NaN()
                                   : readObservation(cells[3]));
  }

 private:
  [[noreturn]] void fail(const std::string& problem) const {
    throw ForcingFormatError(name_,
                             "line " + std::to_string(number_) + ": " + problem);
  }

  // If lastNeeded_ is 3, "t,1,2" fails: after cell 2, start becomes 6, beyond the size of 5,
  // giving "has 3 cells, the header needs 4". "t,1,2," instead yields an empty cell 3.
  void splitCells(std::string_view line, std::string_view* cells) const {
    std::size_t start = 0;
    for (std::size_t cell = 0; cell <= lastNeeded_; ++cell) {
      if (start > line.size()) {
        fail("has " + std::to_string(cell) + " cells, the header needs " +
             std::to_string(lastNeeded_ + 1));
      }
      std::size_t comma = line.find(',', start);
      comma = comma == std::string_view::npos ? line.size() : comma;
      for (std::size_t k = 0; k < columnCount; ++k) {
        if (where_[k] == cell) {
          cells[k] = trimmed(line.substr(start, comma - start));
        }
      }
      start = comma + 1;
    }
  }

  // Quotes around the time are accepted, but the message quotes the cell as written.
  TimePoint readTime(std::string_view text) const {
    const auto time = parseTime(unquoted(text));
    if (!time) {
      fail("the time \"" + std::string(text) +
           "\" is not an ISO 8601 time such as 2021-06-01T00:00");
    }
    return *time;
  }

  // The cell's number; the cell is followed in the text by a separator, a
  // line end or blanks, none of which continues a number.
  double readNumber(std::string_view text, const std::string& column) const {
    double value = 0;
    const ReadFailure failure =
        readDecimal(text.data(), text.data() + text.size(), value);
    if (failure != ReadFailure::none) {
      fail(column + " \"" + std::string(text) +
           "\" could not be read: " + describe(failure));
    }
    return value;
  }

  // Text that isMissingText accepts becomes NaN, and that NaN still goes through
  // forcingValueProblem, which can reject it for P or E.
  double readForcingValue(std::string_view text,
                          const std::string& column) const {
    const double value = isMissingText(text)
                             ? std::numeric_limits<double>::quiet_NaN()
                             : readNumber(text, column);
    if (const auto problem = forcingValueProblem(value, column)) {
      fail(*problem);
    }
    return value;
  }

  // Observed discharge gets no forcingValueProblem check; a missing observation is simply NaN.
  double readObservation(std::string_view text) const {
    return isMissingText(text) ? std::numeric_limits<double>::quiet_NaN()
                               : readNumber(text, columns_.Q);
  }

  // Borrowed from parseCsvForcing's parameters, which outlive the reader.
  const std::string& name_;
  const ForcingColumns& columns_;
  const std::array<std::size_t, columnCount> where_;
  std::size_t lastNeeded_ = 0;
  std::size_t number_ = 0;
  // Meaningful only once the first row has been read.
  TimePoint previous_{};
};

bool isBlank(std::string_view line) { return trimmed(line).empty(); }

}  // namespace

// Blank lines after the header are skipped but still counted, so line numbers match the text.
Forcing parseCsvForcing(const std::string& text, const std::string& name,
                        const ForcingColumns& columns) {
  Lines lines(text);
  std::string_view header;
  if (!lines.next(header) || isBlank(header)) {
    throw ForcingFormatError(name, "line 1: no header");
  }
  // findColumns throws before any row is read if time, P or E is missing.
  RowReader rows(name, columns, findColumns(header, name, columns));
  Forcing forcing;
  std::string_view line;
  while (lines.next(line)) {
    if (!isBlank(line)) {
      rows.read(line, lines.number(), forcing);
    }
  }
  // A header followed only by blank lines leaves zero steps, which is refused.
  if (forcing.steps() == 0) {
    throw ForcingFormatError(name, "no row of data after the header");
  }
  return forcing;
}

Forcing readCsvForcing(const std::string& path, const ForcingColumns& columns) {
  // In binary mode '\r' reaches the text unchanged; trimmed removes it from line ends.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    throw ForcingFormatError(path, std::string("cannot open: ") +
                                       std::strerror(errno));
  }
  std::string text;
  char block[1 << 16];
  std::size_t got = 0;
  // Reads in 64 KiB blocks until fread returns 0, then uses ferror to tell a read error from the
  // end of the file.
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    text.append(block, got);
  }
  const bool broken = std::ferror(file) != 0;
  // The file is closed before a read error is thrown, so it is not left open.
  std::fclose(file);
  if (broken) {
    throw ForcingFormatError(path, "read error");
  }
  return parseCsvForcing(text, path, columns);
}

}  // namespace tamru
