#include "core/jobs/sampling_checkpoint.h"

#include <algorithm>
#include <stdexcept>

#include "core/searches/checkpoint_text.h"

namespace tamru {
namespace fit {

namespace {

constexpr const char* firstLine = "tamru-fit sample checkpoint 1";
constexpr const char* lastKey = "end";

std::vector<double> asVector(const std::array<double, crossoverCount>& a) {
  return std::vector<double>(a.begin(), a.end());
}

std::array<double, crossoverCount> asArray(const std::vector<double>& v) {
  std::array<double, crossoverCount> a{};
  std::copy(v.begin(), v.end(), a.begin());
  return a;
}

std::string stateText(const DreamState& state, const std::string& inputs,
                      std::uint64_t journalBytes) {
  CheckpointWriter writer;
  writer.line("tamru-fit").words("sample checkpoint 1");
  writer.line("inputs").words(inputs);
  writer.line("random").count(state.random);
  writer.line("generations").count(state.generations);
  writer.line("evaluations").count(state.evaluations);
  writer.line("crossover").numbers(asVector(state.crossoverWeights));
  writer.line("jumps").numbers(asVector(state.jumps));
  writer.line("uses").numbers(asVector(state.uses));
  writer.line("journal").count(journalBytes);
  writer.line(lastKey);
  return writer.text();
}

}  // namespace

SamplingJournal::SamplingJournal(std::string inputs, std::size_t keptDraws,
                                 std::uint64_t keptBytes)
    : inputs_(std::move(inputs)), draws_(keptDraws), bytes_(keptBytes) {}

SamplingJournal::Update SamplingJournal::update(const DreamState& state) {
  CheckpointWriter rows;
  const std::size_t drawn = state.logDensities.size();
  for (std::size_t k = draws_; k < drawn; ++k) {
    const auto first =
        state.draws.begin() + static_cast<std::ptrdiff_t>(k * state.dimension);
    rows.line("d")
        .count(state.accepted[k])
        .number(state.logDensities[k])
        .numbers(std::vector<double>(
            first, first + static_cast<std::ptrdiff_t>(state.dimension)));
  }
  Update update;
  update.journalKept = bytes_;
  update.journalRows = rows.text();
  bytes_ += update.journalRows.size();
  draws_ = drawn;
  update.state = stateText(state, inputs_, bytes_);
  return update;
}

RestoredSampling restoreSampling(const Checkpoint& checkpoint,
                                 const std::string& inputs,
                                 const DreamSettings& settings,
                                 const std::vector<double>& lower,
                                 const std::vector<double>& upper) {
  CheckpointReader reader(checkpoint.state, "checkpoint");
  reader.expectWhole(lastKey);
  if (reader.line("tamru-fit").words() != "sample checkpoint 1") {
    reader.mismatch(std::string("not a checkpoint of \"") + firstLine + "\"");
  }
  const std::string recorded = reader.line("inputs").words();
  if (recorded != inputs) {
    throw CheckpointInputsMismatch(
        "the checkpoint is of another sampling; this one is \"" + inputs +
            "\"",
        recorded);
  }
  DreamState state;
  state.chains = settings.chains;
  state.dimension = lower.size();
  state.random = reader.line("random").count();
  state.generations = reader.line("generations").count();
  state.evaluations = reader.line("evaluations").count();
  state.crossoverWeights =
      asArray(reader.line("crossover").numbers(crossoverCount));
  state.jumps = asArray(reader.line("jumps").numbers(crossoverCount));
  state.uses = asArray(reader.line("uses").numbers(crossoverCount));
  const std::uint64_t bytes = reader.line("journal").count();
  reader.line(lastKey).end();
  if (checkpoint.journal.size() < bytes) {
    reader.fail("the journal holds " +
                std::to_string(checkpoint.journal.size()) + " bytes of " +
                std::to_string(bytes));
  }
  const std::string journal = checkpoint.journal.substr(0, bytes);
  CheckpointReader rows(journal, "checkpoint journal");
  const std::size_t draws = state.generations * state.chains;
  for (std::size_t k = 0; k < draws; ++k) {
    rows.line("d");
    state.accepted.push_back(rows.count() != 0 ? 1 : 0);
    state.logDensities.push_back(rows.number());
    const std::vector<double> values = rows.numbers(state.dimension);
    state.draws.insert(state.draws.end(), values.begin(), values.end());
  }
  if (draws > 0) rows.end();
  rebuildArchive(state, lower, upper, settings.seed);
  return {std::move(state), bytes};
}

}  // namespace fit
}  // namespace tamru
