#pragma once
// How messages and help list the rows of a table to choose from.

#include <cstddef>
#include <iterator>
#include <string>

namespace tamru {
namespace fit {

// "a, b or c": the key of each row, in the table's order.
template <class Rows, class Key>
std::string choiceList(const Rows& rows, Key keyOf) {
  const std::size_t count = std::size(rows);
  std::string text;
  std::size_t k = 0;
  for (const auto& row : rows) {
    if (k > 0) text += k + 1 == count ? " or " : ", ";
    text += keyOf(row);
    ++k;
  }
  return text;
}

}  // namespace fit
}  // namespace tamru
