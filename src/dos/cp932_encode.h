// Code page 932 lookups usable in constant expressions, so that texts can be
// converted while compiling.
//
//   cp932Code          Unicode code point to its code page 932 code, -1 when
//                      none; direct for the kana, ideographs and full-width forms
//   cp932CodeBySearch  the same by a search of the pairs alone (its twin)
//   nextUtf8           decodes one UTF-8 character, 0 when the bytes are not UTF-8
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/cp932_table.h"

namespace dos {

// A single-byte code (ASCII, half-width katakana 0xA1-0xDF) or a double-byte
// code (lead << 8 | trail); -1 when the character has none.
constexpr int cp932CodeBySearch(uint32_t codePoint) {
  if (codePoint < 0x80) return static_cast<int>(codePoint);
  if (codePoint >= 0xFF61 && codePoint <= 0xFF9F) return static_cast<int>(codePoint - 0xFF61 + 0xA1);
  size_t lo = 0;
  size_t hi = sizeof(kCp932Encode) / sizeof(kCp932Encode[0]);
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (kCp932Encode[mid].unicode < codePoint) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo < sizeof(kCp932Encode) / sizeof(kCp932Encode[0]) && kCp932Encode[lo].unicode == codePoint) {
    return kCp932Encode[lo].sjis;
  }
  return -1;
}

namespace cp932_direct {

// Japanese names are almost all kana, ideographs and full-width forms: their
// codes are read by index (42 KB), the rest is searched. 0 marks no code, which
// no character of these blocks has.
inline constexpr uint32_t kKana = 0x3000, kKanaCount = 0x100;
inline constexpr uint32_t kIdeographs = 0x4E00, kIdeographCount = 0x5200;
inline constexpr uint32_t kFullWidth = 0xFF00, kFullWidthCount = 0x100;

struct Codes {
  uint16_t kana[kKanaCount];
  uint16_t ideographs[kIdeographCount];
  uint16_t fullWidth[kFullWidthCount];
};

constexpr uint16_t searched(uint32_t codePoint) {
  int code = cp932CodeBySearch(codePoint);
  return static_cast<uint16_t>(code < 0 ? 0 : code);
}

constexpr Codes makeCodes() {
  Codes codes{};
  for (uint32_t i = 0; i < kKanaCount; ++i) codes.kana[i] = searched(kKana + i);
  for (uint32_t i = 0; i < kFullWidthCount; ++i) codes.fullWidth[i] = searched(kFullWidth + i);
  // The ideographs are a run of the sorted pairs: one walk, no search each.
  for (const Cp932Pair& pair : kCp932Encode) {
    uint32_t i = pair.unicode - kIdeographs;
    if (i < kIdeographCount && codes.ideographs[i] == 0) codes.ideographs[i] = pair.sjis;
  }
  return codes;
}

inline constexpr Codes kCodes = makeCodes();

constexpr int orNone(uint16_t code) { return code == 0 ? -1 : code; }

}  // namespace cp932_direct

constexpr int cp932Code(uint32_t codePoint) {
  using namespace cp932_direct;
  if (codePoint < 0x80) return static_cast<int>(codePoint);
  if (codePoint - kIdeographs < kIdeographCount) return orNone(kCodes.ideographs[codePoint - kIdeographs]);
  if (codePoint - kKana < kKanaCount) return orNone(kCodes.kana[codePoint - kKana]);
  if (codePoint - kFullWidth < kFullWidthCount) return orNone(kCodes.fullWidth[codePoint - kFullWidth]);
  return cp932CodeBySearch(codePoint);
}

// Decodes the character at `in` (n bytes available) into *codePoint; returns
// the bytes used, or 0 for a truncated, overlong or surrogate sequence.
template <class Char>
constexpr size_t nextUtf8(const Char* in, size_t n, uint32_t* codePoint) {
  if (n == 0) return 0;
  uint8_t b0 = static_cast<uint8_t>(in[0]);
  size_t len = 0;
  uint32_t cp = 0;
  uint32_t min = 0;
  if (b0 < 0x80) {
    *codePoint = b0;
    return 1;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    uint8_t b = static_cast<uint8_t>(in[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *codePoint = cp;
  return len;
}

}  // namespace dos
