// Eight bytes as one big-endian number, so that comparing two such words
// compares their bytes in order: sort keys of names without a byte loop.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace dos {

inline uint64_t orderWord(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

// The eight bytes of an orderWord again, in their order.
inline void orderBytes(uint64_t word, uint8_t* out) {
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  std::memcpy(out, &word, 8);
}

}  // namespace dos
