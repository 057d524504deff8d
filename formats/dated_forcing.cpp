/*
 * Parses the KEY=NAME column map and holds the checks every dated forcing reader shares: missing
 * cell text, each step of an hourly axis, mixed time zoning and usable depths. The checks return a
 * message or nothing, so each reader wraps it in a ForcingFormatError with its own file and line;
 * zoningProblem reads the zoning and offset that noteZoning writes into a Forcing.
 */
#include "formats/dated_forcing.h"

#include <cmath>

#include "formats/hourly_time.h"

namespace tamru {

namespace {

// Strips spaces and tabs from both ends; an all-blank text gives an empty view instead of a length
// computed from npos.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Two series read from one column would be one series twice, and the
// column a third names would go unread.
void refuseSharedColumns(const ForcingColumns& columns) {
  // Every pair of the five names is compared once, defaults included: "P=E" leaves P and E both
  // named "E" and is refused.
  const std::pair<const char*, const std::string*> named[] = {
      {"time", &columns.time},
      {"P", &columns.P},
      {"E", &columns.E},
      {"Q", &columns.Q},
      {"T", &columns.T}};
  for (std::size_t k = 0; k < std::size(named); ++k) {
    for (std::size_t j = k + 1; j < std::size(named); ++j) {
      if (*named[k].second == *named[j].second) {
        throw ForcingFormatError(
            "", std::string("the columns map ") + named[k].first + " and " +
                    named[j].first + " to one column \"" + *named[k].second +
                    "\": each series needs its own (e.g. P=rain,E=pet)");
      }
    }
  }
}

}  // namespace

ForcingColumns parseForcingColumns(const std::string& text) {
  ForcingColumns columns;
  std::string_view rest = text;
  // Pieces are split on commas and trimmed. A trailing comma ends the loop, but an empty piece
  // between two commas has the key "" and is refused, as is a piece without '=', whose name is
  // empty. A key given twice keeps its last name.
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view pair = trimmed(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view{}
                                           : rest.substr(comma + 1);
    const std::size_t equals = pair.find('=');
    const std::string key(trimmed(pair.substr(0, equals)));
    const std::string name(equals == std::string_view::npos
                               ? std::string_view{}
                               : trimmed(pair.substr(equals + 1)));
    std::string* column = key == "time" ? &columns.time
                          : key == "P"  ? &columns.P
                          : key == "E"  ? &columns.E
                          : key == "Q"  ? &columns.Q
                          : key == "T"  ? &columns.T
                                        : nullptr;
    if (!column || name.empty()) {
      throw ForcingFormatError(
          "", "the columns need KEY=NAME pairs with the keys time, P, E, Q and "
          "T (e.g. time=date,P=rain,E=pet,Q=flow), not \"" +
          std::string(pair) + "\"");
    }
    *column = name;
  }
  refuseSharedColumns(columns);
  return columns;
}

// The whole text must match exactly, untrimmed: " NA" or "na" is not missing here.
bool isMissingText(std::string_view text) {
  return text.empty() || text == "NA" || text == "NaN" || text == "nan" ||
         text == "NAN";
}

std::optional<std::string> hourlyStepProblem(TimePoint previous,
                                             TimePoint next) {
  // Cases are tried in order: the exact step, a repeat, a step back, whole missing steps, then any
  // other gap; with a one-hour stepLength, a three-hour gap gives 3 - 1 = 2 hours missing.
  if (next - previous == stepLength) {
    return std::nullopt;
  }
  if (next == previous) {
    return formatTime(next) + " repeats the time before it";
  }
  const std::string both = formatTime(next) + " after " + formatTime(previous);
  if (next < previous) {
    return both + ": the time goes back";
  }
  const Seconds gap = next - previous;
  if (gap % stepLength == Seconds{0}) {
    const auto missing = gap / stepLength - 1;
    return both + ": " + std::to_string(missing) +
           (missing == 1 ? " hour is" : " hours are") +
           " missing; the series must be hourly without gaps";
  }
  return both + ": not one hour apart; the series must be hourly";
}

std::optional<std::string> hourlyAxisProblem(
    const std::vector<TimePoint>& times) {
  // The message counts from 1: a bad step from times[1] to times[2] reads "time 3: ... (time 2)".
  // Fewer than two times always pass.
  for (std::size_t k = 1; k < times.size(); ++k) {
    if (const auto problem = hourlyStepProblem(times[k - 1], times[k])) {
      return "time " + std::to_string(k + 1) + ": " + *problem + " (time " +
             std::to_string(k) + ")";
    }
  }
  return std::nullopt;
}

std::optional<std::string> zoningProblem(const Forcing& forcing,
                                         const WrittenTime& next) {
  const bool local = next.zoning == TimeZoning::local;
  // Only local against not local counts. It compares with forcing.zoning as it stands, local by
  // default, so a first time with an offset passes only after noteZoning has taken it in.
  if (local == (forcing.zoning == TimeZoning::local)) {
    return std::nullopt;
  }
  return formatWrittenTime(next) +
         (local ? " has no offset" : " has an offset") +
         (local ? ", the times before it have one"
                : ", the times before it have none") +
         ": a file's times carry an offset (or Z) all or none";
}

void noteZoning(Forcing& forcing, const WrittenTime& next) {
  // While P is empty, each call sets both fields; after that, only a time written with an offset
  // changes a series not yet of offsets.
  if (forcing.steps() == 0 || (next.zoning == TimeZoning::offset &&
                               forcing.zoning != TimeZoning::offset)) {
    forcing.zoning = next.zoning;
    forcing.offset = next.offset;
  }
}

std::optional<std::string> forcingValueProblem(double value,
                                               const std::string& what) {
  // NaN is tested first because it compares false with 0 and would pass the sign test.
  if (std::isnan(value)) {
    return what + " is missing; only observed discharge may be";
  }
  if (value < 0) {
    return what + " is negative";
  }
  return std::nullopt;
}

}  // namespace tamru
