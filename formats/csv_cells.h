#pragma once
// The cells of a CSV line of plain cells (no quoted commas), and why a row
// does not match its header: the shape checked before any cell is read.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tamru {

// The cells of the line: its commas and one.
std::size_t csvCellCount(std::string_view line);

// Why a row of `cells` cells (the line trimmed) cannot be read against a
// header of headerCells: with the likely cause when the row has more and
// its cells after the first labelCells (a time, ...) are whole numbers, as
// numbers written with decimal commas split.
std::string csvCellCountProblem(std::string_view line, std::size_t cells,
                                std::size_t headerCells,
                                std::size_t labelCells);

// The first row of the CSV text (header first) whose cells are not the
// header's, as "line N: " (lines from 1, the header line 1) and its
// csvCellCountProblem; nothing when every row matches. Blank lines at the
// end are no rows.
std::optional<std::string> csvTableShapeProblem(std::string_view text,
                                                std::size_t labelCells);

}  // namespace tamru
