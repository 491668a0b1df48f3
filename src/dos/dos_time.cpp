#include "dos/dos_time.h"

#include <ctime>

namespace dos {

void toDosDateTime(int64_t seconds, uint16_t* date, uint16_t* time) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
#if defined(_WIN32)
  const bool known = localtime_s(&local, &t) == 0;
#else
  const bool known = localtime_r(&t, &local) != nullptr;
#endif
  if (!known || local.tm_year < 80) {
    *date = (0 << 9) | (1 << 5) | 1;
    *time = 0;
    return;
  }
  if (local.tm_year > 207) {
    *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    *time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  *date = static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  // A leap second (60) would not fit the two-second field's range.
  int sec = local.tm_sec > 59 ? 59 : local.tm_sec;
  *time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | sec / 2);
}

}  // namespace dos
