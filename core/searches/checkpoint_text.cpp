#include "core/searches/checkpoint_text.h"

#include <algorithm>

#include <charconv>
#include <stdexcept>
#include <system_error>

#include "core/searches/search.h"

namespace tamru {
namespace fit {

namespace {

// Room for the longest double ("-2.2250738585072014e-308") or uint64.
constexpr std::size_t fieldRoom = 32;

template <typename T>
void appendText(std::string& text, T value) {
  char field[fieldRoom];
  const std::to_chars_result written =
      std::to_chars(field, field + fieldRoom, value);
  text.append(field, written.ptr);
}

template <typename T>
void appendField(std::string& text, T value) {
  text += ' ';
  appendText(text, value);
}

bool endsField(char c) { return c == ' ' || c == '\n'; }

constexpr const char* carriageReturnFound =
    "a carriage return: the line ends are not the ones it was written with";

}  // namespace

CheckpointWriter& CheckpointWriter::line(const char* key) {
  if (!text_.empty()) text_ += '\n';
  text_ += key;
  return *this;
}

CheckpointWriter& CheckpointWriter::count(std::uint64_t value) {
  appendField(text_, value);
  return *this;
}

CheckpointWriter& CheckpointWriter::number(double value) {
  appendField(text_, value);
  return *this;
}

CheckpointWriter& CheckpointWriter::numbers(const std::vector<double>& values) {
  for (double value : values) appendField(text_, value);
  return *this;
}

CheckpointWriter& CheckpointWriter::words(const std::string& text) {
  if (text.find('\n') != std::string::npos) {
    throw std::invalid_argument("checkpoint words hold a line break");
  }
  text_ += ' ';
  text_ += text;
  return *this;
}

CheckpointReader::CheckpointReader(std::string_view text, std::string name)
    : text_(text), name_(std::move(name)) {}

void CheckpointReader::fail(const std::string& why) const {
  failAt(lineNumber_, why);
}

void CheckpointReader::failAt(std::size_t line, const std::string& why) const {
  throw std::runtime_error(name_ + " line " + std::to_string(line) +
                           " is damaged: " + why);
}

void CheckpointReader::mismatch(const std::string& why) const {
  throw CheckpointMismatch(name_ + " line " + std::to_string(lineNumber_) +
                           ": " + why);
}

std::size_t CheckpointReader::lineAt(std::size_t position) const {
  return static_cast<std::size_t>(
             std::count(text_.begin(), text_.begin() + position, '\n')) +
         1;
}

void CheckpointReader::expectWhole(const char* lastKey) const {
  if (text_.empty()) failAt(1, "the text is empty");
  const std::size_t carriageReturn = text_.find('\r');
  if (carriageReturn != std::string_view::npos) {
    failAt(lineAt(carriageReturn), carriageReturnFound);
  }
  std::string_view body = text_;
  if (body.back() == '\n') body.remove_suffix(1);
  const std::size_t lastBreak = body.rfind('\n');
  const std::string_view last =
      lastBreak == std::string_view::npos ? body : body.substr(lastBreak + 1);
  if (last != lastKey) {
    failAt(lineAt(body.size()), std::string("the last line is not \"") +
                                    lastKey +
                                    "\": cut short, or more after its end");
  }
}

void CheckpointReader::expectLineEnd() const {
  if (lineNumber_ > 0 && position_ < text_.size() && text_[position_] != '\n') {
    fail("more values than expected");
  }
}

CheckpointReader& CheckpointReader::line(const char* key) {
  expectLineEnd();
  if (lineNumber_ > 0) ++position_;  // the line break
  ++lineNumber_;
  if (text_.empty()) fail("the text is empty");
  if (position_ >= text_.size())
    fail(std::string("\"") + key + "\" expected, the text has ended");
  const std::size_t start = position_;
  const std::size_t lineEnd = std::min(text_.find('\n', start), text_.size());
  if (text_.find('\r', start) < lineEnd) {
    fail(carriageReturnFound);
  }
  while (position_ < text_.size() && !endsField(text_[position_])) {
    ++position_;
  }
  const std::string found(text_.substr(start, position_ - start));
  if (found != key)
    fail(std::string("\"") + key + "\" expected, found \"" + found + "\"");
  return *this;
}

std::string CheckpointReader::field(const char* what) {
  if (position_ >= text_.size() || text_[position_] != ' ') {
    fail(std::string(what) + " expected, the line has ended");
  }
  const std::size_t start = ++position_;
  while (position_ < text_.size() && !endsField(text_[position_])) {
    ++position_;
  }
  return std::string(text_.substr(start, position_ - start));
}

namespace {

template <typename T>
bool parseWhole(const std::string& field, T& value) {
  const char* end = field.data() + field.size();
  const std::from_chars_result parsed =
      std::from_chars(field.data(), end, value);
  return parsed.ec == std::errc() && parsed.ptr == end;
}

}  // namespace

std::uint64_t CheckpointReader::count() {
  const std::string found = field("a count");
  std::uint64_t value = 0;
  if (!parseWhole(found, value))
    fail("a count expected, found \"" + found + "\"");
  return value;
}

double CheckpointReader::number() {
  const std::string found = field("a number");
  double value = 0;
  if (!parseWhole(found, value)) {
    fail("a number expected, found \"" + found + "\"");
  }
  return value;
}

std::vector<double> CheckpointReader::numbers(std::size_t size) {
  std::vector<double> values(size);
  for (double& value : values) value = number();
  return values;
}

std::string CheckpointReader::words() {
  const std::size_t lineEnd = text_.find('\n', position_);
  const std::size_t end = lineEnd == std::string::npos ? text_.size() : lineEnd;
  const std::size_t start = position_ < end ? position_ + 1 : end;
  position_ = end;
  return std::string(text_.substr(start, end - start));
}

void CheckpointReader::end() {
  expectLineEnd();
  // The writer ends the last line with a line break.
  if (position_ + 1 < text_.size()) {
    ++lineNumber_;
    fail("the text goes on after its end");
  }
}

}  // namespace fit
}  // namespace tamru
