#include "formats/csv_cells.h"

#include <algorithm>

namespace tamru {

namespace {

std::string_view trimmedCell(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// Cells after the first labelCells that are all whole numbers: how a row
// of numbers written with decimal commas splits.
bool onlyWholeNumbersAfter(std::string_view line, std::size_t labelCells) {
  std::size_t start = 0;
  for (std::size_t k = 0; k < labelCells; ++k) {
    const std::size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) return false;
    start = comma + 1;
  }
  for (;;) {
    const std::size_t comma = line.find(',', start);
    const std::string_view cell = trimmedCell(line.substr(start, comma - start));
    const std::size_t digits = cell.substr(0, 1) == "-" ? 1 : 0;
    if (cell.size() == digits || cell.find_first_not_of("0123456789", digits) !=
                                     std::string_view::npos) {
      return false;
    }
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

}  // namespace

std::size_t csvCellCount(std::string_view line) {
  return static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) +
         1;
}

std::string csvCellCountProblem(std::string_view line, std::size_t cells,
                                std::size_t headerCells,
                                std::size_t labelCells) {
  std::string problem = "has " + std::to_string(cells) +
                        (cells == 1 ? " cell" : " cells") +
                        ", the header has " + std::to_string(headerCells) +
                        "; every row needs the header's cells";
  if (cells > headerCells && onlyWholeNumbersAfter(line, labelCells)) {
    problem +=
        " (numbers written with a decimal comma, 0,5 for 0.5, are the "
        "likely cause: write them with a decimal point)";
  }
  return problem;
}

std::optional<std::string> csvTableShapeProblem(std::string_view text,
                                                std::size_t labelCells) {
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  text = end == std::string_view::npos ? std::string_view{}
                                       : text.substr(0, end + 1);
  const std::size_t headerEnd = text.find('\n');
  const std::size_t headerCells = csvCellCount(text.substr(0, headerEnd));
  std::size_t number = 1;
  for (std::size_t start = headerEnd; start != std::string_view::npos;) {
    ++number;
    const std::size_t next = text.find('\n', start + 1);
    const std::string_view line =
        trimmedCell(text.substr(start + 1, next - start - 1));
    const std::size_t cells = csvCellCount(line);
    if (cells != headerCells) {
      return "line " + std::to_string(number) + ": " +
             csvCellCountProblem(line, cells, headerCells, labelCells);
    }
    start = next;
  }
  return std::nullopt;
}

}  // namespace tamru
