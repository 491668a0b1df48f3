// The record that travels with each directory entry: the walker fills the
// find record and the directory texts, the judge the kind and what the file
// carries; the rows, the dump, the export and the version lookup read it.
#pragma once

#include <cstdint>

#include "dos/dos.h"
#include "judge/file_kinds.h"
#include "judge/unified_header.h"

// What the judge tells of a file it decided: whether its family is one the
// version list covers, so that its release is looked up there.
enum class ReleaseCheck { NotNeeded, Needed };

inline constexpr int kHeadBufferSize = 2048;
inline constexpr int kFullPathSize = 80;  // 79 characters and a NUL

// The first bytes of the current file, as the judge read them.
struct HeadBuffer {
  uint8_t bytes[kHeadBufferSize];
  int length;  // bytes read for the current file
  // Past this, every byte is zero (the judge keeps it so): the next file's
  // clearing stops here. A buffer made with {} is all clean; a value outside
  // 0 to kHeadBufferSize means nothing is known.
  int clean;
};

struct FileEntry {
  int16_t kind;
  char dir[80];
  dos::FindRecord findRecord;
  char name[9];
  char ext[5];
  char sizeText[11];
  char dateText[9];
  char timeText[9];
  char attrText[5];
  uint8_t header[unified::kHeaderBytes];  // as the judge found it, for kinds 1 and 2
  char sizeVerdict[3];
  char upDateText[9];
  char ver[6];
  char innerVer[9];
  char title[61];
};
