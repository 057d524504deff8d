#pragma once
// The sensitivity methods, one row each, with the indices each gives: the
// table that the job, tamru-fit's help and messages, the Python module's
// columns, the table files' headers and the NetCDF attributes all read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tamru {
namespace fit {

enum class SensitivityMethod { sobol, morris };

// An index as tables show it: column, long name, and unit (UDUNITS-2),
// "score" standing for the unit of the score analysed.
struct IndexColumn {
  const char* key;
  const char* longName;
  const char* unit;
};

constexpr const char* unitOfScore = "score";

struct SensitivityMethodRow {
  SensitivityMethod method;
  const char* key;          // as typed: "sobol"
  const char* name;         // as read: "Sobol' variance-based indices"
  const char* description;  // one line
  std::array<IndexColumn, 4> columns;
};

// Every method, in the order doors list them.
const std::vector<SensitivityMethodRow>& sensitivityMethodTable();
const SensitivityMethodRow& sensitivityMethodRow(SensitivityMethod method);

// "sobol or morris": the keys for help and messages.
std::string sensitivityMethodKeysText();
// std::invalid_argument ("unknown sensitivity method "fast": sobol or
// morris") for another text.
SensitivityMethod sensitivityMethodNamed(const std::string& key);

// The defaults every door takes.
constexpr SensitivityMethod defaultSensitivityMethod = SensitivityMethod::sobol;
constexpr std::uint64_t defaultSobolSamples = 1024;  // N, a power of two
constexpr std::uint64_t defaultMorrisTrajectories = 20;  // r, Morris (1991)
constexpr std::uint64_t defaultMorrisLevels = 4;  // p, Campolongo et al. (2007)
// The bootstrap of every interval: its resamples, its two-sided level, and
// the standard normal quantile of that level (0.975).
constexpr std::size_t bootstrapResamples = 1000;
constexpr double confidenceLevel = 0.95;
constexpr double confidenceQuantile = 1.959963984540054;

// The second-order index's columns, with --second-order.
extern const std::array<IndexColumn, 2> secondOrderColumns;

}  // namespace fit
}  // namespace tamru
