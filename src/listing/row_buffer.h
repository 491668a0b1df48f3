// A listing row put together in a fixed buffer and written in one piece:
// the printf forms of the rows ("%-8.8s", "%8.8s", "%02X") without the cost
// of parsing a format for every entry of a large tree.
#pragma once

#include <cstddef>
#include <cstdint>

class RowBuffer {
 public:
  // "%-W.Ws" (left) or "%W.Ws" (right): at most `width` bytes of the text,
  // filled with blanks to `width`.
  void padded(const char* text, int width, bool left);
  // "%-.Ns": at most `limit` bytes of the text, no fill.
  void cut(const char* text, int limit);
  void text(const char* s);
  void bytes(const char* s, size_t n);
  void hex2(uint8_t value);        // "%02X"
  void decimal2(unsigned value);   // "%02d"
  // Writes the row to standard output and starts a new one.
  void flush();

 private:
  char buffer_[256];
  size_t length_ = 0;
};
