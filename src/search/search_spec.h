// The path argument as DIR reads it: drive, absolute directory, name and
// extension patterns.
//
//   splitPath / joinPath   the path split and join rules
//   resolveSearchSpec      0, or an error code 1 to 5
#pragma once

#include <cstdint>

struct SearchSpec {
  int16_t driveNumber;  // 1 for A:
  char fullPath[80];
  char drivePart[3];
  char dirPart[66];
  char namePart[9];
  char extPart[5];
};

struct PathParts {
  char drive[3];
  char dir[66];
  char name[9];
  char ext[5];
};

// Skips leading blanks, looks at 80 characters at most, cuts each part to its
// width.
void splitPath(const char* path, PathParts* parts);
// Joins into `out` (80 bytes); false when the result would pass 79
// characters (out then holds the cut text).
bool joinPath(const char* drive, const char* dir, const char* name, const char* ext, char* out);

int resolveSearchSpec(SearchSpec* spec, const char* pathText);
