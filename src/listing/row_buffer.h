// A listing row put together in a fixed buffer and written in one piece:
// the printf forms of the rows ("%-8.8s", "%8.8s", "%02X") without the cost
// of parsing a format for every entry of a large tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Inline: a row is a dozen short pieces, most of them constants whose length
// the compiler then knows.
class RowBuffer {
 public:
  // "%-W.Ws" (left) or "%W.Ws" (right): at most `width` bytes of the text,
  // filled with blanks to `width`.
  void padded(const char* text, int width, bool left) {
    const size_t w = static_cast<size_t>(width);
    if (w > sizeof buffer_ - length_) {
      paddedNearTheEnd(text, w, left);
      return;
    }
    // Fields are a few bytes wide: byte loops beat calls to strnlen, memset
    // and memcpy.
    char* out = buffer_ + length_;
    size_t n = 0;
    while (n < w && text[n] != '\0') ++n;
    const size_t fill = w - n;
    char* textAt = left ? out : out + fill;
    char* blanksAt = left ? out + n : out;
    for (size_t i = 0; i < n; ++i) textAt[i] = text[i];
    for (size_t i = 0; i < fill; ++i) blanksAt[i] = ' ';
    length_ += w;
  }
  // "%-.Ns": at most `limit` bytes of the text, no fill.
  void cut(const char* text, int limit) { bytes(text, strnlen(text, static_cast<size_t>(limit))); }
  void text(const char* s) { bytes(s, std::strlen(s)); }
  void bytes(const char* s, size_t n) {
    if (n > sizeof buffer_ - length_) n = sizeof buffer_ - length_;
    std::memcpy(buffer_ + length_, s, n);
    length_ += n;
  }
  void hex2(uint8_t value) {  // "%02X"
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const char pair[2] = {kDigits[value >> 4], kDigits[value & 15]};
    bytes(pair, 2);
  }
  void decimal2(unsigned value);  // "%02d"
  // Writes the row to standard output and starts a new one.
  void flush();

 private:
  void paddedNearTheEnd(const char* text, size_t width, bool left) {
    size_t n = strnlen(text, width);
    if (!left) blanks(width - n);
    bytes(text, n);
    if (left) blanks(width - n);
  }
  void blanks(size_t n) {
    if (n > sizeof buffer_ - length_) n = sizeof buffer_ - length_;
    std::memset(buffer_ + length_, ' ', n);
    length_ += n;
  }

  char buffer_[256];
  size_t length_ = 0;
};
