/*
 * Hashes bytes with FNV-1a: from the offset basis, each byte is XORed in, then the state is
 * multiplied by the 64-bit FNV prime, wrapping modulo 2^64.
 */
#include "formats/fingerprint_hash.h"

#include <cstdio>

namespace tamru {

void Fingerprint::add(const void* bytes, std::size_t size) {
  const auto* byte = static_cast<const unsigned char*>(bytes);
  for (std::size_t k = 0; k < size; ++k) {
    hash_ = (hash_ ^ byte[k]) * 0x100000001b3u;
  }
}

std::string Fingerprint::text() const {
  char digits[32];
  std::snprintf(digits, sizeof digits, "fnv1a64:%016llx",
                static_cast<unsigned long long>(hash_));
  return digits;
}

}  // namespace tamru
