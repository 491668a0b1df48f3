// Code page 932 (Shift-JIS) byte classes and conversion to and from UTF-8.
//
//   isLeadByte / isTrailByte / isSingleKana   byte classes
//   utf8ToCp932     UTF-8 text to Shift-JIS bytes (false when it cannot be)
//   cp932ToUtf8     one Shift-JIS character to UTF-8
//   cp932ToUtf16    Shift-JIS text to UTF-16, for a console that speaks no code page 932
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

constexpr bool isLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool isTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
constexpr bool isSingleKana(uint8_t b) { return b >= 0xA1 && b <= 0xDF; }

// Converts `n` bytes of UTF-8 into Shift-JIS in `out` (capacity `cap`, always
// NUL-terminated when cap > 0). False when the input is not valid UTF-8, holds
// a character without a code in code page 932, or does not fit; `out` is then
// unspecified.
bool utf8ToCp932(const char* in, size_t n, char* out, size_t cap);

// Converts one Shift-JIS character at `in` (n bytes available) to UTF-8 in
// `out` (at least 4 bytes). Returns the number of input bytes used (1 or 2)
// and sets *outLen. A byte or pair without a character gives U+FFFD.
// A lead byte that is the last available byte uses 1 byte and gives U+FFFD.
size_t cp932ToUtf8(const uint8_t* in, size_t n, char out[4], size_t* outLen);

// Converts the whole characters of `n` Shift-JIS bytes to UTF-16 in `out`
// (room for `n` units: every character is one unit). A lead byte that is
// the last byte is left for the next call: *used says how many bytes were
// taken. Bytes or pairs without a character give U+FFFD, as cp932ToUtf8.
size_t cp932ToUtf16(const uint8_t* in, size_t n, uint16_t* out, size_t* used);

// True when the bytes are valid UTF-8.
bool isValidUtf8(const char* in, size_t n);

}  // namespace dos
