#pragma once
// A sampling's checkpoint, kept in a search checkpoint's two files
// (core/searches/checkpoint_file.h): the state, small and replaced whole,
// holds the generator, the counts, the crossover's adaptation, what the
// sampling was of and how many bytes of the journal are its draws; the
// journal grows by a row a draw, "d ACCEPTED LOG_LIKELIHOOD VALUES...",
// generation by generation, chain by chain. The archive is not kept: it
// is drawn again from the seed and the draws (rebuildArchive).

#include <cstdint>
#include <string>
#include <vector>

#include "core/analyses/dream_zs.h"
#include "core/searches/search.h"
#include "core/tables/likelihoods.h"
#include "core/tables/parameter_table.h"

namespace tamru {
namespace fit {

// The values of a journal row, its largest: the acceptance, the
// log-likelihood and every parameter a run may sample.
constexpr std::size_t samplingJournalWidth =
    tableParameterCount + errorParameterCount + 1;

// Keeps the checkpoint of a sampling up to date generation by generation:
// each update gives the new state and the journal rows of the draws since
// the previous one.
class SamplingJournal {
 public:
  // inputs: what the sampling is of, one line; kept: the draws and bytes
  // of the journal already on disk (a resume's).
  SamplingJournal(std::string inputs, std::size_t keptDraws,
                  std::uint64_t keptBytes);

  // The update that brings the checkpoint to state.
  struct Update {
    std::string state;
    std::uint64_t journalKept;
    std::string journalRows;
  };
  Update update(const DreamState& state);

 private:
  std::string inputs_;
  std::size_t draws_;
  std::uint64_t bytes_;
};

// The sampling of a checkpoint, its archive rebuilt from the seed, and the
// bytes of the journal that are its draws; throws CheckpointMismatch for a
// checkpoint of other inputs, std::runtime_error naming the line for a
// damaged one.
struct RestoredSampling {
  DreamState state;
  std::uint64_t journalBytes = 0;
};
RestoredSampling restoreSampling(const Checkpoint& checkpoint,
                                 const std::string& inputs,
                                 const DreamSettings& settings,
                                 const std::vector<double>& lower,
                                 const std::vector<double>& upper);

}  // namespace fit
}  // namespace tamru
