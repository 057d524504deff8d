#include "formats/csv_forcing.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <limits>
#include <string_view>
#include <vector>

#include "formats/csv_cells.h"
#include "formats/hourly_time.h"
#include "formats/number_reader.h"

namespace tamru {

namespace {

constexpr std::size_t columnCount = 5;  // time, P, E, Q, T
constexpr std::size_t absent = std::numeric_limits<std::size_t>::max();
constexpr std::size_t blockSize = maxCsvLineBytes;
constexpr std::uint64_t bytesPerRow = 3 * sizeof(double);
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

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
  // number: the lines before text.
  Lines(std::string_view text, std::size_t number)
      : rest_(text), number_(number) {}
  bool next(std::string_view& line) {
    if (rest_.empty()) {
      return false;
    }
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

// Where the five columns are among the header's cells; Q (no observation
// at all) and T (no air temperature) may be absent, the others may not.
std::array<std::size_t, columnCount> findColumns(
    std::string_view header, const std::string& name,
    const ForcingColumns& columns) {
  const std::string* names[columnCount] = {&columns.time, &columns.P,
                                           &columns.E, &columns.Q,
                                           &columns.T};
  std::array<std::size_t, columnCount> where;
  where.fill(absent);
  std::size_t cell = 0;
  for (std::size_t start = 0;; ++cell) {
    const std::size_t comma = header.find(',', start);
    const std::string_view text = unquoted(header.substr(start, comma - start));
    for (std::size_t k = 0; k < columnCount; ++k) {
      if (where[k] == absent && text == *names[k]) {
        where[k] = cell;
      }
    }
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  for (std::size_t k = 0; k < 3; ++k) {
    if (where[k] == absent) {
      throw ForcingFormatError(name, "line 1: the header has no column \"" +
                               *names[k] + "\" (header: " +
                               std::string(trimmed(header)) +
                               "; other names go with --columns)");
    }
  }
  return where;
}

class RowReader {
 public:
  RowReader(const std::string& name, const ForcingColumns& columns,
            std::string_view header)
      : name_(name),
        columns_(columns),
        where_(findColumns(header, name, columns)),
        headerCells_(csvCellCount(header)) {
    for (std::size_t index : where_) {
      if (index != absent) {
        lastNeeded_ = std::max(lastNeeded_, index);
      }
    }
    columnOfCell_.assign(lastNeeded_ + 1, absent);
    for (std::size_t k = 0; k < columnCount; ++k) {
      if (where_[k] != absent) {
        columnOfCell_[where_[k]] = k;
      }
    }
  }

  void read(std::string_view line, std::size_t number, Forcing& forcing) {
    number_ = number;
    std::string_view cells[columnCount];
    splitCells(line, cells);
    const WrittenTime written = readTime(cells[0]);
    const TimePoint time = written.time;
    if (forcing.start) {
      if (const auto problem = zoningProblem(forcing, written)) {
        fail(*problem + " (line " + std::to_string(previousLine_) + ")");
      }
      if (const auto problem = hourlyStepProblem(previous_, time)) {
        fail(*problem + " (line " + std::to_string(previousLine_) + ")");
      }
    } else {
      forcing.start = time;
    }
    noteZoning(forcing, written);
    previous_ = time;
    previousLine_ = number;
    forcing.P.push_back(readForcingValue(cells[1], columns_.P));
    forcing.E0.push_back(readForcingValue(cells[2], columns_.E));
    forcing.observed.push_back(where_[3] == absent
                                   ? std::numeric_limits<double>::quiet_NaN()
                                   : readObservation(cells[3]));
    if (where_[4] != absent) {
      forcing.T.push_back(readTemperature(cells[4]));
    }
  }

 private:
  [[noreturn]] void fail(const std::string& problem) const {
    throw ForcingFormatError(name_,
                             "line " + std::to_string(number_) + ": " + problem);
  }

  void splitCells(std::string_view line, std::string_view* cells) const {
    const std::size_t found = csvCellCount(line);
    if (found != headerCells_) {
      fail(csvCellCountProblem(trimmed(line), found, headerCells_, 1));
    }
    std::size_t start = 0;
    for (std::size_t cell = 0; cell <= lastNeeded_; ++cell) {
      std::size_t comma = line.find(',', start);
      comma = comma == std::string_view::npos ? line.size() : comma;
      if (columnOfCell_[cell] != absent) {
        cells[columnOfCell_[cell]] = trimmed(line.substr(start, comma - start));
      }
      start = comma + 1;
    }
  }

  WrittenTime readTime(std::string_view text) {
    const auto time = times_.read(unquoted(text));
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

  // A missing temperature is NaN, which a run with snow refuses by its step.
  double readTemperature(std::string_view text) const {
    return isMissingText(text) ? std::numeric_limits<double>::quiet_NaN()
                               : readNumber(text, columns_.T);
  }

  double readObservation(std::string_view text) const {
    return isMissingText(text) ? std::numeric_limits<double>::quiet_NaN()
                               : readNumber(text, columns_.Q);
  }

  const std::string& name_;
  const ForcingColumns& columns_;
  const std::array<std::size_t, columnCount> where_;
  const std::size_t headerCells_;
  std::size_t lastNeeded_ = 0;
  std::vector<std::size_t> columnOfCell_;  // a cell's column, or absent
  TimeReader times_;
  std::size_t number_ = 0;
  TimePoint previous_{};
  std::size_t previousLine_ = 0;
};

bool isBlank(std::string_view line) { return trimmed(line).empty(); }

// Takes a CSV text in pieces of whole lines, each piece followed in memory
// by a character that ends a number (the next line, or a NUL).
class CsvParser {
 public:
  CsvParser(const std::string& name, const ForcingColumns& columns,
            std::uint64_t memoryLimit)
      : name_(name),
        columns_(columns),
        memoryLimit_(memoryLimit),
        mostRows_(memoryLimit / bytesPerRow) {}

  void parse(std::string_view text) {
    Lines lines(text, lineNumber_);
    std::string_view line;
    while (lines.next(line)) {
      if (!rows_) {
        if (lines.number() == 1 && line.substr(0, 3) == byteOrderMark) {
          line.remove_prefix(byteOrderMark.size());  // as spreadsheets write
        }
        if (isBlank(line)) {
          throw ForcingFormatError(name_, "line 1: no header");
        }
        rows_.emplace(name_, columns_, line);
      } else if (!isBlank(line)) {
        if (forcing_.steps() == mostRows_) {
          throw ForcingFormatError(name_, tooManyRows(lines.number()));
        }
        rows_->read(line, lines.number(), forcing_);
      }
    }
    lineNumber_ = lines.number();
  }

  std::size_t linesRead() const { return lineNumber_; }

  Forcing finish() {
    if (!rows_) {
      throw ForcingFormatError(name_, "line 1: no header");
    }
    if (forcing_.steps() == 0) {
      throw ForcingFormatError(name_, "no row of data after the header");
    }
    return std::move(forcing_);
  }

 private:
  const std::string& name_;
  const ForcingColumns& columns_;
  // A series longer than memory holds (an endless pipe of rows) is
  // refused before it fills the machine.
  std::string tooManyRows(std::size_t line) const {
    return "line " + std::to_string(line) + ": more rows than memory holds (" +
           std::to_string(memoryLimit_) + " bytes, " +
           std::to_string(bytesPerRow) + " a row)";
  }

  std::optional<RowReader> rows_;
  const std::uint64_t memoryLimit_;
  const std::uint64_t mostRows_;
  Forcing forcing_;
  std::size_t lineNumber_ = 0;
};

// A line that never ends (a link to /dev/zero, an endless pipe) is refused
// before it takes the memory.
std::string lineTooLong(std::size_t line) {
  return "line " + std::to_string(line) + ": no line end within " +
         std::to_string(maxCsvLineBytes) +
         " bytes, the longest a CSV forcing's line may be; is it a CSV file?";
}

}  // namespace

Forcing parseCsvForcing(const std::string& text, const std::string& name,
                        const ForcingColumns& columns,
                        std::uint64_t memoryLimit) {
  CsvParser parser(name, columns, memoryLimit);
  parser.parse(text);
  return parser.finish();
}

// Read a block at a time, like data.txt, so that a long file needs no room
// for its whole text.
Forcing readCsvForcing(const std::string& path, const ForcingColumns& columns,
                       std::uint64_t memoryLimit) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    throw ForcingFormatError(path, std::string("cannot open: ") +
                                       std::strerror(errno));
  }
  CsvParser parser(path, columns, memoryLimit);
  std::vector<char> buffer(blockSize + 1);
  std::size_t kept = 0;  // an unfinished line carried to the next block
  try {
    for (bool atEnd = false; !atEnd;) {
      if (kept == buffer.size() - 1) {
        throw ForcingFormatError(path, lineTooLong(parser.linesRead() + 1));
      }
      const std::size_t got =
          std::fread(buffer.data() + kept, 1, buffer.size() - 1 - kept, file);
      atEnd = got == 0;
      const std::size_t end = kept + got;
      buffer[end] = '\0';
      const std::string_view text(buffer.data(), end);
      const std::size_t whole = atEnd ? end : text.rfind('\n') + 1;
      parser.parse(text.substr(0, whole));
      kept = end - whole;
      std::memmove(buffer.data(), buffer.data() + whole, kept);
    }
  } catch (...) {
    std::fclose(file);
    throw;
  }
  const bool broken = std::ferror(file) != 0;
  std::fclose(file);
  if (broken) {
    throw ForcingFormatError(path, "read error");
  }
  return parser.finish();
}

}  // namespace tamru
