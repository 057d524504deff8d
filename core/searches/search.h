#pragma once
// The search for parameters: a problem is a box of free dimensions and a
// batch evaluator of one objective, which every method minimises; a method
// takes a problem and settings and returns the best point it found.
//
// Every method draws its random numbers on the calling thread from one
// generator seeded by SearchSettings::seed, and hands whole batches
// (a generation, a complex's offspring) to Problem::evaluate. Since each
// value depends only on its point, the same seed gives the same best point
// and the same trace whatever the number of threads that evaluate.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tamru {
namespace fit {

// A point of the search space: one value per free dimension.
using Point = std::vector<double>;

class Problem {
 public:
  virtual ~Problem() = default;

  // Bounds of the free dimensions, lower[k] <= upper[k].
  virtual const std::vector<double>& lower() const = 0;
  virtual const std::vector<double>& upper() const = 0;
  std::size_t dimension() const { return lower().size(); }

  // values[k] = objective of points[k], lower is better; +inf for a point
  // whose simulation is unusable. values is resized to points.size().
  virtual void evaluate(const std::vector<Point>& points,
                        std::vector<double>& values) = 0;
};

// The methods; their names and properties are in the method table
// (core/searches/methods.h).
enum class Method { sceua, dds, cmaes, sade, pso };

// What a calibration runs when nothing is chosen, from the measured table
// in docs/methods.md; every door and SearchSettings take these.
constexpr Method defaultMethod = Method::cmaes;
constexpr std::uint64_t defaultBudget = 10000;

// The method's key in the method table: "sceua", "dds", ...
const char* methodKey(Method method);
// The method of one of those keys; nothing for any other text.
std::optional<Method> parseMethod(const std::string& name);
// Every method, in the order of the method table.
const std::vector<Method>& allMethods();

struct SearchSettings {
  Method method = defaultMethod;
  std::uint64_t seed = 1;
  // Evaluations at most (a method may end its current batch past it only
  // when a batch cannot be split; it never starts a batch beyond it).
  // Below the evaluations of the method's first sample or generation, the
  // search is refused (see minimumBudget in core/searches/methods.h).
  std::uint64_t budget = defaultBudget;

  // SCE-UA. complexes 0: as many as free dimensions (at least 2).
  // pointsPerComplex 0: 2n + 1 (else at least 2). Stops when the best value
  // improved by less than `improvement` (relative) over the last `loops`
  // shuffling loops (loops 0: never), or when the population's normalised
  // parameter range (geometric mean of range / bound width over the
  // dimensions of nonzero width) falls below `convergence` or to 0.
  std::size_t complexes = 0;
  std::size_t pointsPerComplex = 0;
  std::size_t loops = 10;
  double improvement = 1e-4;
  double convergence = 1e-3;

  // DDS: neighbourhood perturbation size (share of the bound width, > 0),
  // and the evaluations of a DDS loop, after which a checkpoint is offered
  // (at least 1; DDS evaluates one point at a time, and writing a state
  // after every point would cost more than the point).
  double perturbation = 0.2;
  std::uint64_t ddsLoop = 100;

  // pagmo2 methods: population size (0: the method's usual size for the
  // dimension); CMA-ES doubles it at each restart.
  std::size_t populationSize = 0;

  // Whether SearchResult::trace holds every evaluation. Without it memory
  // stays the same however many evaluations run.
  bool keepTrace = true;

  // What the caller's checkpoint is of besides the search (its data, its
  // objective, ...), one line of its own making. A checkpoint records it and
  // a resume with another text is refused as of another calibration.
  std::string inputs;
};

// One row of the trace per evaluation, in the order the method asked for
// them: its running number from 1, the value found, the best value so far
// and the point evaluated.
struct TraceRow {
  std::uint64_t evaluation;
  double value;
  double best;
  Point point;
};

enum class StopReason {
  budget,       // the evaluation budget is spent
  improvement,  // too little improvement over the last loops
  convergence,  // the population has converged in parameter space
  interrupted,  // Observer::stopRequested() said so
};

const char* describe(StopReason reason);

// best is empty, and bestValue +inf, when the search ended before its first
// evaluation (interrupted at once). A NaN value counts as +inf for the best,
// and stays NaN in the trace. trace is empty unless settings.keepTrace.
struct SearchResult {
  Point best;
  double bestValue;
  std::uint64_t evaluations;
  StopReason reason;
  // What the method adds to the reason, with its figures: the state of its
  // own stopping rules, its restarts; may be empty.
  std::string detail;
  std::vector<TraceRow> trace;
};

// The reason and its detail, as every door prints it.
std::string stopMessage(const SearchResult& result);

// A checkpoint has two parts. The state is small (the method's population,
// the random state) and replaced as a whole each time; the journal holds the
// trace, one line an evaluation, and only grows: each checkpoint appends the
// rows evaluated since the previous one. The state records how much of the
// journal belongs to it, so a journal that grew further (rows appended, then
// the program stopped before the state was replaced) resumes as well.
struct Checkpoint {
  std::string state;
  std::string journal;
};

// One checkpoint as the observer receives it: replace the state, cut the
// journal to journalKept bytes and append journalRows to it.
struct CheckpointUpdate {
  const std::string& state;
  std::uint64_t journalKept;
  const std::string& journalRows;
};

// Checkpoint texts larger than these are not checkpoints of this search:
// a caller refuses to read them whole.
constexpr std::uint64_t maxCheckpointStateBytes = std::uint64_t{64} << 20;
std::uint64_t maxCheckpointJournalBytes(const SearchSettings& settings,
                                        std::size_t dimension);

// What the caller sees while a search runs. Every call comes from the
// thread that called search().
struct Observer {
  // After every batch: evaluations so far and the best value so far.
  std::function<void(std::uint64_t evaluations, double best)> progress;
  // After every loop (a shuffling loop, a generation, a DDS loop): the
  // state of the search and the journal's new rows, from which resume
  // continues to the result an uninterrupted run gives.
  std::function<void(const CheckpointUpdate& update)> checkpoint;
  // Asked before every batch; true ends the search with
  // StopReason::interrupted and the best point found so far.
  std::function<bool()> stopRequested;
};

// Thrown by a resume whose checkpoint is whole but of another search:
// another method, problem, settings or inputs.
struct CheckpointMismatch : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A mismatch of the inputs line: recorded is the checkpoint's, from which a
// caller may say what changed.
struct CheckpointInputsMismatch : CheckpointMismatch {
  CheckpointInputsMismatch(const std::string& message, std::string recorded)
      : CheckpointMismatch(message), recorded(std::move(recorded)) {}
  std::string recorded;
};

// Runs the method of settings on problem. With resume (a checkpoint of the
// same method, problem and settings) the search continues from it; a
// checkpoint that does not fit throws CheckpointMismatch, one that is
// damaged (cut short, emptied, other line ends, junk) std::runtime_error,
// each naming the line. Bounds that are not a box (lower > upper, not
// finite), a budget below the method's minimum or settings out of range
// throw std::invalid_argument before anything is evaluated.
SearchResult search(Problem& problem, const SearchSettings& settings,
                    const Observer& observer = {},
                    const Checkpoint* resume = nullptr);

}  // namespace fit
}  // namespace tamru
