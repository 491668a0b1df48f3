#include "listing/row_buffer.h"

#include <cstring>

#include "main/paged_console.h"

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
