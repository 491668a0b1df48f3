// The version list as editable text, for telvo-morun: one row per line,
// and such a text turned back into an image that telvo accepts.
//
//   dumpVersionText    a sound image as text
//   buildVersionImage  a text as an image: sequential tables, revision above 600
//
// The text: blank lines and lines starting with "#" are skipped; every other
// line is a keyword and its values, separated by blanks:
//   header "MORUN Ver6.01  Now 93-08-01"    at most 27 bytes, "MORUN Ver6." first
//   revision 601                            601 to 32767
//   install 1 93-04-16 15:33:50             disk, Date-2 and Time-2 bytes (hex)
//   module JXW.JEX 89-06-06/04 ...          name, release marks: U-Date/Ver. (hex)
//   named JACALC.JEX                        name
//   atok7 A 16885 "0001__"                  suffix, size, inner version (also atok8)
//   conv7to6 5139 "0200000"                 size, inner version (also conv7to5, conv8to6)
//   program JXW.EXE 514264 525528 ...       name, sizes
// Rows go to their table in the order of the lines. A text is either a bare
// word or quoted, with \" \\ and \xHH inside the quotes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct MorunError {
  int line;           // 0: the text as a whole
  char message[160];
};

// False when the image is not a sound version list (see locateTables).
bool dumpVersionText(const uint8_t* image, size_t size, std::string* out);

// The image's size, or 0 with `error` set. `out` holds 4096 bytes.
size_t buildVersionImage(std::string_view text, uint8_t* out, MorunError* error);
