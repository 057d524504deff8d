#include "core/jobs/state_file.h"

#include <array>
#include <charconv>
#include <set>
#include <vector>

#include "core/tables/state_table.h"
#include "core/tables/text_fields.h"
#include "formats/hourly_time.h"

namespace tamru {
namespace fit {

namespace {

// The lines besides the state table's values.
constexpr const char* stepsKey = "steps";
constexpr const char* continuesAtKey = "continues_at";
constexpr const char* parametersKey = "parameters";
constexpr const char* catchmentKey = "catchment";
constexpr const char* endKey = "end";
// continues_at of a state whose steps have no dates.
constexpr const char* undated = "none";

std::string formatLine() {
  return std::string(stateFormatName) + " " +
         std::to_string(stateFormatVersion);
}

void appendLine(std::string& text, const char* key, const std::string& value) {
  text += key;
  text += ' ';
  text += value;
  text += '\n';
}

std::string numbersText(const std::vector<double>& values) {
  std::string text;
  for (const double value : values) {
    text += (text.empty() ? "" : " ") + shortestText(value);
  }
  return text;
}

template <std::size_t N>
void appendRows(std::string& text, const std::array<StateRow, N>& rows,
                const CarriedState& carried) {
  for (const StateRow& row : rows) {
    appendLine(text, row.name,
               row.value ? shortestText(carried.*row.value)
                         : numbersText(carried.*row.values));
  }
}

[[noreturn]] void refuse(const FieldLine& line, const std::string& why) {
  throw StateFileError(line.where + ": " + why);
}

// The first line names the format and a version this program reads.
void checkFormatLine(const std::vector<FieldLine>& lines,
                     const std::string& fileName) {
  if (lines.empty()) {
    throw StateFileError(fileName + ": empty, not a saved state");
  }
  const std::vector<std::string>& fields = lines.front().fields;
  if (fields.size() != 2 || fields[0] != stateFormatName) {
    refuse(lines.front(), "not a saved state: the first line must be \"" +
                              formatLine() + "\"");
  }
  if (fields[1] != std::to_string(stateFormatVersion)) {
    refuse(lines.front(), "version " + fields[1] +
                              " of the state format is unknown: this "
                              "program reads version " +
                              std::to_string(stateFormatVersion));
  }
}

[[noreturn]] void refuseEarlyEnd(const FieldLine& line) {
  refuse(line, "\"end\" is not the last line: more follows it");
}

bool isEndLine(const FieldLine& line) {
  return line.fields.size() == 1 && line.fields[0] == endKey;
}

// A file cut short anywhere lacks its last line.
void checkEndLine(const std::vector<FieldLine>& lines,
                  const std::string& fileName) {
  if (lines.size() >= 2 && isEndLine(lines.back())) {
    return;
  }
  for (std::size_t k = 1; k < lines.size(); ++k) {
    if (isEndLine(lines[k])) {
      refuseEarlyEnd(lines[k]);
    }
  }
  throw StateFileError(fileName +
                       ": cut short: the last line must be \"end\"");
}

std::uint64_t stepsOf(const FieldLine& line) {
  const std::string& field = line.fields[1];
  std::uint64_t steps = 0;
  const char* end = field.data() + field.size();
  const auto [stop, error] = std::from_chars(field.data(), end, steps);
  if (error != std::errc() || stop != end) {
    refuse(line, "steps must be a whole number, 0 or more, not \"" + field +
                     "\"");
  }
  return steps;
}

std::optional<WrittenTime> continuesAtOf(const FieldLine& line) {
  const std::string& field = line.fields[1];
  if (field == undated) {
    return std::nullopt;
  }
  const std::optional<WrittenTime> time = readWrittenTime(field);
  if (!time) {
    refuse(line, "continues_at must be a time such as 2024-01-01T00:00, or " +
                     std::string(undated) + ", not \"" + field + "\"");
  }
  return time;
}

std::vector<double> numbersOf(const FieldLine& line) {
  std::vector<double> numbers;
  for (std::size_t k = 1; k < line.fields.size(); ++k) {
    const std::optional<double> number = exactNumber(line.fields[k]);
    if (!number) {
      refuse(line, "\"" + line.fields[k] + "\" is not a number");
    }
    numbers.push_back(*number);
  }
  return numbers;
}

void readRow(const StateRow& row, const FieldLine& line, CarriedState& carried) {
  if (row.value && line.fields.size() != 2) {
    refuse(line, std::string(row.name) + " needs one number");
  }
  if (row.values && line.fields.size() < 2) {
    refuse(line, std::string(row.name) + " needs a number for each lag");
  }
  const std::vector<double> numbers = numbersOf(line);
  if (row.value) {
    carried.*row.value = numbers[0];
  } else {
    carried.*row.values = numbers;
  }
}

// One value of a line named for it: one field after the name, except the
// state table's rows of many.
void readLine(const FieldLine& line, SavedState& state) {
  const std::string& name = line.fields[0];
  if (const StateRow* row = findStateRow(name)) {
    readRow(*row, line, state.carried);
    return;
  }
  if (name == endKey) {
    refuseEarlyEnd(line);
  }
  const bool known = name == stepsKey || name == continuesAtKey ||
                     name == parametersKey || name == catchmentKey;
  if (!known) {
    refuse(line, "\"" + name + "\" is not a value of a saved state");
  }
  if (line.fields.size() != 2) {
    refuse(line, name + " needs one value");
  }
  if (name == stepsKey) {
    state.steps = stepsOf(line);
  } else if (name == continuesAtKey) {
    state.continuesAt = continuesAtOf(line);
  } else if (name == parametersKey) {
    state.parametersFingerprint = line.fields[1];
  } else {
    state.catchmentFingerprint = line.fields[1];
  }
}

// Every name a state file gives once, in the order the writer writes them.
std::vector<std::string> namesOfAState() {
  std::vector<std::string> names = {stepsKey, continuesAtKey, parametersKey,
                                    catchmentKey};
  for (const StateRow& row : stateRows) {
    names.push_back(row.name);
  }
  return names;
}

// Whether the file gives the pack: all of its values, or none.
bool holdsSnowpack(const std::set<std::string>& given,
                   const std::string& fileName) {
  bool any = false;
  for (const StateRow& row : snowStateRows) {
    any = any || given.count(row.name) > 0;
  }
  for (const StateRow& row : snowStateRows) {
    if (any && given.count(row.name) == 0) {
      throw StateFileError(fileName + ": " + row.name +
                           " is missing: a state with a snowpack gives "
                           "each of its values");
    }
  }
  return any;
}

}  // namespace

std::string stateText(const SavedState& state) {
  std::string text = formatLine() + "\n";
  appendLine(text, stepsKey, std::to_string(state.steps));
  appendLine(text, continuesAtKey,
             state.continuesAt ? formatWrittenTime(*state.continuesAt)
                               : undated);
  appendLine(text, parametersKey, state.parametersFingerprint);
  appendLine(text, catchmentKey, state.catchmentFingerprint);
  appendRows(text, stateRows, state.carried);
  if (state.carried.snowpack) {
    appendRows(text, snowStateRows, state.carried);
  }
  text += endKey;
  text += '\n';
  return text;
}

SavedState parseState(const std::string& text, const std::string& fileName) {
  std::vector<FieldLine> lines;
  forEachFieldLine(text, fileName,
                   [&](const FieldLine& line) { lines.push_back(line); });
  checkFormatLine(lines, fileName);
  checkEndLine(lines, fileName);
  SavedState state;
  std::set<std::string> given;
  for (std::size_t k = 1; k + 1 < lines.size(); ++k) {
    const FieldLine& line = lines[k];
    if (!given.insert(line.fields[0]).second) {
      refuse(line, line.fields[0] + " is given twice");
    }
    readLine(line, state);
  }
  for (const std::string& name : namesOfAState()) {
    if (given.count(name) == 0) {
      throw StateFileError(fileName + ": " + name + " is missing");
    }
  }
  state.carried.snowpack = holdsSnowpack(given, fileName);
  state.carried.started = state.steps > 0;
  return state;
}

SavedState readStateFile(const std::string& path) {
  return parseState(readSmallFile<StateFileError>(path, maxStateFileSize),
                    path);
}

}  // namespace fit
}  // namespace tamru
