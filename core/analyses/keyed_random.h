#pragma once
// Random numbers that are a pure function of a key and a position: what a
// scrambled sequence needs (one random bit for every node of its digit
// tree, drawn when reached) and what the designs and the bootstrap draw
// from, so that a seed alone fixes every number of an analysis.

#include <cstddef>
#include <cstdint>

namespace tamru {
namespace fit {

// The 64-bit finaliser of the SplitMix64 generator (Steele, Lea and Flood,
// "Fast splittable pseudorandom number generators", OOPSLA 2014): every
// bit of the result depends on every bit of x.
std::uint64_t mixBits(std::uint64_t x);

// The key of a part of an analysis: its seed mixed with the part's own
// number, so that parts drawn with one seed stay apart.
std::uint64_t partKey(std::uint64_t seed, std::uint64_t part);

// The parts of an analysis's seed: the dimensions of the Sobol' sequence
// take parts 0 to 63, beyond them the Morris design and the bootstrap.
constexpr std::uint64_t morrisDesignPart = 64;
constexpr std::uint64_t bootstrapPart = 65;

// The numbers mixBits(key + i * golden) for i = 1, 2, ...: SplitMix64
// started at key.
class KeyedRandom {
 public:
  explicit KeyedRandom(std::uint64_t key) : state_(key) {}

  std::uint64_t next();
  // In [0, 1): a multiple of 2^-53.
  double uniform();
  // In [0, count), count > 0, every value alike likely (draws above the
  // last whole multiple of count are drawn again).
  std::size_t index(std::size_t count);
  // Standard normal, by Box-Muller from two uniforms (the pair's second
  // number is not kept, so the state below is the whole state).
  double normal();

  // What a checkpoint keeps: KeyedRandom(state()) goes on with the same
  // numbers.
  std::uint64_t state() const { return state_; }

 private:
  std::uint64_t state_;
};

}  // namespace fit
}  // namespace tamru
