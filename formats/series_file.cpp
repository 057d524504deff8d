/*
 * Builds the CSV as one string: a header of "name (unit)" columns, then one row a step, labelled
 * by its time or by a step number counted from 1, with each value in shortest round-trip form.
 */
#include "formats/series_file.h"

#include "formats/hourly_time.h"
#include "formats/number_format.h"

namespace tamru {

std::string seriesCsv(const std::vector<NamedSeries>& series,
                      std::size_t steps, std::optional<TimePoint> start) {
  std::string text = start ? "time" : "step";
  for (const NamedSeries& one : series) {
    text += "," + one.name + " (" + one.unit + ")";
  }
  text += '\n';
  // Reserves an estimated size per row to limit regrowth.
  text.reserve(text.size() + steps * (18 + 20 * series.size()));
  for (std::size_t k = 0; k < steps; ++k) {
    text += start ? formatTime(timeOfStep(*start, k + 1))
                  : std::to_string(k + 1);
    for (const NamedSeries& one : series) {
      text += ',';
      text += shortestText(one.values[k]);
    }
    text += '\n';
  }
  return text;
}

}  // namespace tamru
