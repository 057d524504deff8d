#pragma once
// A 64-bit FNV-1a hash of bytes: fingerprints of data (does a resume work
// on the same data?) and checksums of checkpoints (was a value changed
// after it was written?). It tells changes and damage, not a forgery made
// on purpose.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tamru {

class Fingerprint {
 public:
  void add(const void* bytes, std::size_t size);
  void add(double value) { add(&value, sizeof value); }
  void add(std::uint64_t value) { add(&value, sizeof value); }
  void add(std::string_view text) { add(text.data(), text.size()); }
  std::uint64_t value() const { return hash_; }
  // "fnv1a64:" and sixteen lowercase hexadecimal digits.
  std::string text() const;

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325u;
};

}  // namespace tamru
