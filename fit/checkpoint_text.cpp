#include "fit/checkpoint_text.h"

#include <charconv>
#include <stdexcept>
#include <system_error>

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

}  // namespace

std::string exactText(double value) {
  std::string text;
  appendText(text, value);
  return text;
}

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

CheckpointReader::CheckpointReader(std::string text) : text_(std::move(text)) {}

void CheckpointReader::fail(const std::string& why) const {
  throw std::runtime_error("checkpoint line " + std::to_string(lineNumber_) +
                           ": " + why);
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
  if (position_ >= text_.size())
    fail(std::string("\"") + key + "\" expected, the text has ended");
  const std::size_t start = position_;
  while (position_ < text_.size() && !endsField(text_[position_])) {
    ++position_;
  }
  const std::string found = text_.substr(start, position_ - start);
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
  return text_.substr(start, position_ - start);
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
  return text_.substr(start, end - start);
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
