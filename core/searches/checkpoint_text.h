#pragma once
// The text of a search checkpoint: one item a line, a key and then its
// values, separated by single blanks. Doubles are written in the shortest
// form that reads back to the same bits (std::to_chars, whatever the
// locale), so that a resumed search continues bit for bit. The reader
// expects the lines in the order the writer wrote them and says, with the
// line number, where a text departs from it: a text it cannot read is
// damaged; one it reads, but of another search, does not fit.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamru {
namespace fit {

class CheckpointWriter {
 public:
  // Starts a line with its key.
  CheckpointWriter& line(const char* key);
  CheckpointWriter& count(std::uint64_t value);
  CheckpointWriter& number(double value);
  CheckpointWriter& numbers(const std::vector<double>& values);
  // Words of a line of their own making (no line break).
  CheckpointWriter& words(const std::string& text);

  // The lines written, each ended by a line break; empty when none is.
  std::string text() const { return text_.empty() ? text_ : text_ + '\n'; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

// Every read throws std::runtime_error, "<name> line N is damaged: ...",
// when the text does not hold what is asked for.
class CheckpointReader {
 public:
  // name: how messages call the text ("checkpoint").
  // Keeps a reference to text, which must outlive the reader.
  CheckpointReader(std::string_view text, std::string name);
  CheckpointReader(std::string&& text, std::string name) = delete;

  // Moves to the next line, which must start with key; the current line
  // must have been read to its end.
  CheckpointReader& line(const char* key);
  std::uint64_t count();
  double number();
  std::vector<double> numbers(std::size_t size);
  // The rest of the line.
  std::string words();
  // The current line is read to its end and no line follows.
  void end();

  // The whole text holds no carriage return and ends with a line of
  // lastKey alone, so that a text cut short anywhere is told from one of
  // another search; the reading goes on where it was.
  void expectWhole(const char* lastKey) const;

  // The number, from 1, of the line that holds the text's character at
  // position.
  std::size_t lineAt(std::size_t position) const;

  // The current line is damaged: "<name> line N is damaged: why".
  [[noreturn]] void fail(const std::string& why) const;
  [[noreturn]] void failAt(std::size_t line, const std::string& why) const;
  // The current line is read well but does not fit the search: throws
  // CheckpointMismatch, "<name> line N: why".
  [[noreturn]] void mismatch(const std::string& why) const;

 private:
  std::string field(const char* what);
  void expectLineEnd() const;

  std::string_view text_;
  std::string name_;
  std::size_t position_ = 0;
  std::size_t lineNumber_ = 0;
};

}  // namespace fit
}  // namespace tamru
