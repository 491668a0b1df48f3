// Code page 932 lookups usable in constant expressions, so that texts can be
// converted while compiling.
//
//   cp932Code   Unicode code point to its code page 932 code, -1 when none
//   nextUtf8    decodes one UTF-8 character, 0 when the bytes are not UTF-8
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/cp932_table.h"

namespace dos {

// A single-byte code (ASCII, half-width katakana 0xA1-0xDF) or a double-byte
// code (lead << 8 | trail); -1 when the character has none.
constexpr int cp932Code(uint32_t codePoint) {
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
