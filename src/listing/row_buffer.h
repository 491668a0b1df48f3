// A listing row put together in a fixed buffer and written with its line end
// in one piece: the printf forms of the rows ("%-8.8s", "%8.8s", "%02X")
// without the cost of parsing a format for every entry of a large tree.
//
// Each piece takes the cursor and returns it past what it put; a cursor held
// in a local stays in a register, where a length in the buffer's object
// would be reloaded after every store of a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/paged_console.h"
#include "dos/byte_words.h"

// Room for the longest row of any layout, about 100 bytes, with its line end
// and the words stored past it.
struct RowBuffer {
  char bytes[256];
};

// Writes the row from the buffer's start to `end` and its line end.
inline void endRow(RowBuffer* row, char* end) { pagedLine(row->bytes, static_cast<size_t>(end - row->bytes)); }

namespace row {

// The fields of a record are texts in arrays of fixed size: a field is read
// as whole words from its array and stored as whole words, blanks past its
// text. A store may run up to 16 bytes past the field, over bytes that the
// following pieces write again or that lie past the row.

inline constexpr uint64_t kBlanks = dos::everyByte(' ');

// A field as two words, blanks past its text, and the length of its text.
struct Words {
  uint64_t lo;
  uint64_t hi;
  size_t length;
};

template <size_t W>
[[gnu::always_inline]] inline Words loadField(const char* text) {
  constexpr size_t kLow = W < 8 ? W : 8;
  const uint64_t lo = dos::loadWord<kLow>(text);
  const uint64_t loMarks = dos::zeroBytes(lo);
  const uint64_t loKept = dos::bytesBefore(loMarks);
  Words w{kBlanks ^ ((lo ^ kBlanks) & loKept), kBlanks, dos::countBefore(loMarks)};
  if constexpr (W > 8) {
    const uint64_t hi = dos::loadWord<W - 8>(text + 8);
    const uint64_t hiMarks = dos::zeroBytes(hi);
    // Bytes of the high word count only when the low word has no NUL.
    const uint64_t hiKept = loMarks == 0 ? dos::bytesBefore(hiMarks) : 0;
    w.hi = kBlanks ^ ((hi ^ kBlanks) & hiKept);
    if (loMarks == 0) w.length = 8 + dos::countBefore(hiMarks);
  }
  return w;
}

// "%-W.Ws": at most W (up to 16) bytes of the text, blanks to W. The array
// holds at least W bytes; what follows its NUL is never shown.
template <size_t W, size_t N>
[[gnu::always_inline]] inline char* left(char* p, const char (&text)[N]) {
  static_assert(W <= N && W <= 16);
  const Words w = loadField<W>(text);
  dos::storeWord(p, w.lo);
  if constexpr (W > 8) dos::storeWord(p + 8, w.hi);
  return p + W;
}

// "%W.Ws": the same, aligned to the right.
template <size_t W, size_t N>
[[gnu::always_inline]] inline char* right(char* p, const char (&text)[N]) {
  static_assert(W <= N && W <= 16);
  const Words w = loadField<W>(text);
  dos::storeWord(p, kBlanks);
  if constexpr (W > 8) dos::storeWord(p + 8, kBlanks);
  char* at = p + (W - w.length);
  dos::storeWord(at, w.lo);
  if constexpr (W > 8) dos::storeWord(at + 8, w.hi);
  return p + W;
}

// The first `count` bytes (at most W) of a text in an array of at least W
// bytes, copied as whole words.
template <size_t W, size_t N>
[[gnu::always_inline]] inline char* first(char* p, const char (&text)[N], size_t count) {
  constexpr size_t kWords = (W + 7) / 8;
  static_assert(kWords * 8 <= N);
  for (size_t i = 0; i < kWords; ++i) std::memcpy(p + 8 * i, text + 8 * i, 8);
  return p + (count < W ? count : W);
}

// A constant piece (its NUL is not written).
template <size_t N>
char* literal(char* p, const char (&s)[N]) {
  std::memcpy(p, s, N - 1);
  return p + (N - 1);
}

// "%02X" of every byte, so that a value is one load and one store of two
// bytes rather than two shifts, two loads and two stores.
struct HexPairs {
  char pair[256][2];
};

constexpr HexPairs makeHexPairs() {
  constexpr char kDigits[] = "0123456789ABCDEF";
  HexPairs table{};
  for (int i = 0; i < 256; ++i) {
    table.pair[i][0] = kDigits[i >> 4];
    table.pair[i][1] = kDigits[i & 15];
  }
  return table;
}

inline constexpr HexPairs kHexPairs = makeHexPairs();

inline char* hex2(char* p, uint8_t value) {  // "%02X"
  std::memcpy(p, kHexPairs.pair[value], 2);
  return p + 2;
}

char* decimal2(char* p, uint8_t value);  // "%02d": 2 or 3 digits

// At most `limit` bytes of a short text.
inline char* text(char* p, const char* s, size_t limit) {
  const size_t n = strnlen(s, limit);
  std::memcpy(p, s, n);
  return p + n;
}

}  // namespace row
