// The fixed texts of telvo's output that the end-to-end tests expect, and
// the Shift-JIS form of a UTF-8 text for comparing with it.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "dos/cp932.h"

inline constexpr char kBanner[] = "TELVO.EXE  Ver0.33  A lister of JustSystem product files\n\n";
inline constexpr char kVersionHeader[] =
    "  Filename       Size     Dir-Date   Up-Date   Ver.  InnerVer.      Title\n"
    "------------  ----------  --------  --------  -----  --------  ---------------\n";
inline constexpr char kTitleHeader[] =
    "  Filename     Size     Date    Time                  Title\n"
    "------------ -------- -------- -----  ----------------------------------------\n";
inline constexpr char kDumpHeader[] =
    "  Filename   +0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F     < ASCII >\n"
    "-----------  -----------------------------------------------  ----------------\n";

inline std::string sjis(const char* utf8) {
  char out[512];
  EXPECT_TRUE(dos::utf8ToCp932(utf8, std::char_traits<char>::length(utf8), out, sizeof out));
  return out;
}
