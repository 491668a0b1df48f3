// Eight bytes at a time: loads and stores of little-endian words (the first
// byte in the lowest bits) and tests on all eight bytes of a word at once,
// for the short texts of the rows and the console's plain runs.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dos {

inline constexpr uint64_t kLowBits = 0x0101010101010101u;
inline constexpr uint64_t kHighBits = 0x8080808080808080u;

// Repeats a byte in all eight bytes of a word.
constexpr uint64_t everyByte(uint8_t b) { return kLowBits * b; }

// The first N bytes (at most 8) at `p`; the rest of the word is 0. Loaded
// in pieces of 4, 2 and 1 bytes: a copy of an odd size goes through memory.
template <size_t N = 8>
inline uint64_t loadWord(const void* p) {
  static_assert(N <= 8);
  const auto* b = static_cast<const unsigned char*>(p);
  if constexpr (N == 8) {
    uint64_t v;
    std::memcpy(&v, b, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
  } else if constexpr (N >= 4) {
    uint32_t v;
    std::memcpy(&v, b, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v | loadWord<N - 4>(b + 4) << 32;
  } else if constexpr (N >= 2) {
    uint16_t v;
    std::memcpy(&v, b, 2);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap16(v);
    return v | loadWord<N - 2>(b + 2) << 16;
  } else if constexpr (N == 1) {
    return b[0];
  } else {
    return 0;
  }
}

// Stores the first N bytes (at most 8) of `v` at `p`.
template <size_t N = 8>
inline void storeWord(void* p, uint64_t v) {
  static_assert(N <= 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  std::memcpy(p, &v, N);
}

// The high bit of the first zero byte is set, and no bit below it; bytes
// after the first zero byte may have theirs set or not.
constexpr uint64_t zeroBytes(uint64_t v) { return (v - kLowBits) & ~v & kHighBits; }

// Every bit of the bytes before the first byte marked by zeroBytes (all of
// them when none is).
constexpr uint64_t bytesBefore(uint64_t marks) { return ((marks & (0 - marks)) >> 7) - 1; }

// The number of bytes before the first byte marked by zeroBytes, 8 for none.
constexpr size_t countBefore(uint64_t marks) {
  return marks == 0 ? 8 : static_cast<size_t>(std::countr_zero(marks)) / 8;
}

}  // namespace dos
