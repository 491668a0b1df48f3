// DOS short names: validity, upper-casing as DOS does it, and matching
// against wildcard patterns.
//
//   isValidShortName    "NAME.EXT" of legal characters, 8 + 3
//   dosUpperCase        single-byte a-z to A-Z, never a second byte of a pair
//   toFcbPattern / matchesFcb   the 11-character form and the ? and * rules
//   isShortNameChar     one legal single-byte character of a name
#pragma once

#include <cstddef>

namespace dos {

bool isValidShortName(const char* name);
// Upper-cases `text` in place (Shift-JIS aware).
void dosUpperCase(char* text);
// The 11-byte blank-padded form of a name or pattern ("*" fills with "?").
// "." and ".." keep their dots; a part longer than its field is cut.
void toFcbPattern(const char* name, char out[11]);
// True when the name, in its 11-byte form, matches the 11-byte pattern.
bool matchesFcb(const char pattern[11], const char name[11]);
// True for a single byte that may stand in a short name on its own: A-Z,
// 0-9, the allowed punctuation and the half-width katakana.
bool isShortNameChar(unsigned char c);

}  // namespace dos
