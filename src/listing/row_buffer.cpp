#include "listing/row_buffer.h"

namespace row {

char* decimal2(char* p, uint8_t value) {
  if (value >= 100) *p++ = static_cast<char>('0' + value / 100);
  p[0] = static_cast<char>('0' + value / 10 % 10);
  p[1] = static_cast<char>('0' + value % 10);
  return p + 2;
}

}  // namespace row
