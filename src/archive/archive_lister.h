// The archive lister: records the install archives of the walk and, at the
// end of the run, offers to list their members. It never unpacks anything.
//
//   archiveLister(path)    records one archive (the first 64 of a run)
//   archiveLister("prn")   the offer and the listing; the table is then empty
//   packRatio(a, b)        a/b in percent, rounded to one decimal
#pragma once

#include <cstdint>

void archiveLister(const char* text);

struct PackRatio {
  int64_t whole;  // wider than 32 bits: a lying archive can claim any ratio
  int tenths;
};
PackRatio packRatio(int32_t packed, int32_t unpacked);
