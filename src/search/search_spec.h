// The path argument as DIR reads it: drive, absolute directory, name and
// extension patterns.
//
//   splitPath / joinPath   the path split and join rules (Shift-JIS aware)
//   appendEntryName        joinPath's name and extension after a joined prefix, in words
//   resolveSearchSpec      0, or an error code 1 to 5
#pragma once

#include <cstddef>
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
// width (never inside a double-byte character). False when the directory was
// longer than its 65 characters.
bool splitPath(const char* path, PathParts* parts);
// Joins into `out` (80 bytes); false when the result would pass 79
// characters (out then holds the cut text).
bool joinPath(const char* drive, const char* dir, const char* name, const char* ext, char* out);

// The walk's path of each entry: `path` (of `size` bytes) already holds
// joinPath's drive and directory, `prefixLength` bytes; puts the name (at
// most 8 bytes) and the extension (at most 4) after it, ended, as two words
// rather than two lengths and three copies. False, with nothing written,
// when the words might not fit; joinPath then (the plain twin).
bool appendEntryName(char* path, size_t size, size_t prefixLength, const char (&name)[9], const char (&ext)[5]);

// What made resolveSearchSpec fail, beside its code: the drive it could not
// use (code 3; 0 when the letter is none), and for codes 4 and 5 the host's
// errno when the directory is there but cannot be read (0 when it is not
// there, or empty).
struct SearchFailure {
  int16_t driveNumber;  // 1 for A:
  int hostError;
};

// Fills `spec` from the path argument and returns 0; otherwise returns 1 ("/"
// in the path), 2 (two backslashes in a row, or a directory or path past the
// DOS limits), 3 (unusable drive), 4 (no such directory, or one that cannot
// be read) or 5 (empty root, or one that cannot be read), leaving `spec` as
// it was and, when given, filling `failure`. The current drive and the
// current directories are as before in every case.
int resolveSearchSpec(SearchSpec* spec, const char* pathText, SearchFailure* failure = nullptr);
