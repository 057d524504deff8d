#pragma once
// The spelling of a discharge in the result file: six significant digits,
// fixed or scientific as printf's %g chooses, the exponent with at least
// three digits (2.5e+007), trailing zeros dropped; "inf", "-inf", "nan".

#include <cstddef>
#include <string>

namespace tamru {

// Longest spelling: sign, six digits, point, "e-", three digits.
constexpr std::size_t maxFormattedLength = 16;

// Writes the spelling at out (room for maxFormattedLength characters) and
// returns the position after it.
char* formatNumber(char* out, double value);

std::string formatNumber(double value);

// The shortest text that reads back to the same double ("0.1", "1e-07",
// "inf"): how parameters, traces and series are written exactly.
std::string shortestText(double value);

}  // namespace tamru
