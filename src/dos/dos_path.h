// DOS paths resolved against the drive table, component by component, as
// the services of dos.h need them.
//
//   resolvePath    drive, canonical directory and last component of a path
//   enterDirectory one step: ".", ".." or a subdirectory by name
//   canonicalName  a component as a short name ("FOO." is FOO)
//   findEntry      a name in a listing (bisects where it is sorted)
#pragma once

#include "dos/drive.h"

namespace dos {

// The DOS limits: 63 characters of directory text after the root's "\",
// 79 characters of path.
inline constexpr int kMaxDirText = 63;
inline constexpr int kMaxPath = 79;

struct ResolvedPath {
  int drive;                   // 0 for A:
  Drive* device;
  char dir[kMaxDirText + 2];   // "\" or "\SUB\DEEPER"
  char last[kMaxPath + 1];     // the last component, upper-cased; may be empty
};

// Resolves every component but the last. False for a bad drive, a missing
// directory, two backslashes in a row, ".." at a root or a passed limit.
bool resolvePath(const char* path, ResolvedPath* out);
// Moves `dir` (canonical, on `device`) into `component`; false when that
// names no directory or the text would pass the limit.
bool enterDirectory(Drive* device, char* dir, const char* component);
// The short name that `component` stands for; false when it is none.
bool canonicalName(const char* component, char out[13]);
// Index of the entry called `name` (no volume label), or -1.
int findEntry(const Listing& listing, const char* name);

}  // namespace dos
