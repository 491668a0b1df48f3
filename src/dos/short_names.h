// DOS short names: validity, the mangled name of a host name that has none,
// upper-casing as DOS does it, and matching against wildcard patterns.
//
//   isValidShortName    "NAME.EXT" of legal characters, 8 + 3
//   dosUpperCase        single-byte a-z to A-Z, never a second byte of a pair
//   toFcbPattern / matchesFcb   the 11-character form and the ? and * rules
#pragma once

#include <cstddef>

namespace dos {

bool isValidShortName(const char* name);
// Upper-cases `text` in place (Shift-JIS aware).
void dosUpperCase(char* text);
// The 11-byte blank-padded form of a name or pattern ("*" fills with "?").
void toFcbPattern(const char* name, char out[11]);
// True when the name, in its 11-byte form, matches the 11-byte pattern.
bool matchesFcb(const char pattern[11], const char name[11]);

}  // namespace dos
