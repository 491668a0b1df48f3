#include "listing/row_buffer.h"

#include <cstring>

#include "main/paged_console.h"

void RowBuffer::bytes(const char* s, size_t n) {
  if (n > sizeof buffer_ - length_) n = sizeof buffer_ - length_;
  std::memcpy(buffer_ + length_, s, n);
  length_ += n;
}

void RowBuffer::text(const char* s) { bytes(s, std::strlen(s)); }

void RowBuffer::cut(const char* text, int limit) { bytes(text, strnlen(text, static_cast<size_t>(limit))); }

void RowBuffer::padded(const char* text, int width, bool left) {
  size_t n = strnlen(text, static_cast<size_t>(width));
  size_t fill = static_cast<size_t>(width) - n;
  static const char kBlanks[] = "                                                                ";
  if (!left) bytes(kBlanks, fill);
  bytes(text, n);
  if (left) bytes(kBlanks, fill);
}

void RowBuffer::hex2(uint8_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  const char pair[2] = {kDigits[value >> 4], kDigits[value & 15]};
  bytes(pair, 2);
}

void RowBuffer::decimal2(unsigned value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (n == 1) digits[n++] = '0';
  while (n > 0) bytes(&digits[--n], 1);
}

void RowBuffer::flush() {
  writeOut(buffer_, length_);
  length_ = 0;
}
