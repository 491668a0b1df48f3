#include "dos/cp932.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dos/cp932_encode.h"
#include "dos/cp932_table.h"

namespace {

std::string toCp932(const std::string& utf8, bool* ok, size_t cap = 64) {
  char out[64] = {};
  *ok = dos::utf8ToCp932(utf8.data(), utf8.size(), out, cap);
  return out;
}

std::string toUtf8(const std::string& sjis) {
  std::string result;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(sjis.data());
  size_t left = sjis.size();
  while (left > 0) {
    char buf[4];
    size_t len = 0;
    size_t used = dos::cp932ToUtf8(p, left, buf, &len);
    result.append(buf, len);
    p += used;
    left -= used;
  }
  return result;
}

TEST(Cp932, RoundTrips) {
  const struct {
    const char* utf8;
    const char* sjis;
  } cases[] = {
      {"ファイル", "\x83\x74\x83\x40\x83\x43\x83\x8B"},
      {"A\\~\x7F", "A\\~\x7F"},  // ASCII as is: 5C stays the backslash, 7E the tilde
      {"ｱﾝ｡ﾟ", "\xB1\xDD\xA1\xDF"},
      {"表示", "\x95\x5C\x8E\xA6"},  // 5C as a trail byte
      {"～", "\x81\x60"},
      {"①", "\x87\x40"},
      {"纊", "\xED\x40"},
  };
  for (const auto& c : cases) {
    bool ok = false;
    EXPECT_EQ(toCp932(c.utf8, &ok), c.sjis) << c.utf8;
    EXPECT_TRUE(ok) << c.utf8;
    EXPECT_EQ(toUtf8(c.sjis), c.utf8) << c.utf8;
  }
  // A character with two codes decodes from both and encodes to one.
  EXPECT_EQ(toUtf8("\xFA\x5C"), "纊");
}

TEST(Cp932, EveryDecodedCodeEncodesBackToItsCharacter) {
  int checked = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!dos::isLeadByte(static_cast<uint8_t>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!dos::isTrailByte(static_cast<uint8_t>(trail))) continue;
      std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      std::string utf8 = toUtf8(pair);
      if (utf8 == "\xEF\xBF\xBD") continue;
      bool ok = false;
      std::string back = toCp932(utf8, &ok);
      ASSERT_TRUE(ok) << std::hex << lead << trail;
      ASSERT_EQ(toUtf8(back), utf8) << std::hex << lead << trail;
      ++checked;
    }
  }
  EXPECT_GT(checked, 7000);
}

// The direct blocks must give what the search gives, codes and their absence,
// at every code point, the edges of each block among them.
TEST(Cp932, DirectCodesAgreeWithTheSearchEverywhere) {
  for (uint32_t cp = 0; cp <= 0x110000; ++cp) {
    ASSERT_EQ(dos::cp932Code(cp), dos::cp932CodeBySearch(cp)) << std::hex << cp;
  }
  static_assert(dos::cp932Code(0x4E9C) == 0x889F && dos::cp932Code(0x3042) == 0x82A0);
  static_assert(dos::cp932Code(0x30FF) == -1 && dos::cp932Code(0xFF5E) == 0x8160);
}

TEST(Cp932, RefusesWhatHasNoCode) {
  const struct {
    std::string utf8;
    size_t cap;
  } cases[] = {
      {"\xC3", 64},            // truncated
      {"\xC0\xAF", 64},        // overlong "/"
      {"\xED\xA0\x80", 64},    // surrogate
      {"\xFF", 64},
      {"é", 64},               // no code in code page 932
      {"\xF0\x9F\x98\x80", 64},
      {"ファイル", 8},         // 8 bytes and the NUL do not fit in 8
  };
  for (const auto& c : cases) {
    bool ok = true;
    toCp932(c.utf8, &ok, c.cap);
    EXPECT_FALSE(ok) << c.utf8;
  }
  EXPECT_FALSE(dos::isValidUtf8("\xC0\xAF", 2));
  EXPECT_TRUE(dos::isValidUtf8("ファイル", 12));
}

TEST(Cp932, BytesWithoutCharacterDecodeToReplacement) {
  const struct {
    std::string sjis;
    size_t used;
  } cases[] = {
      {"\x83", 1},       // lead as the last byte
      {"\x83 ", 1},      // lead before a byte that is no trail
      {"\x85\x40", 2},   // unassigned pair
      {"\x80", 1},
      {"\xA0", 1},
      {"\xFD", 1},
  };
  for (const auto& c : cases) {
    char out[4];
    size_t len = 0;
    EXPECT_EQ(dos::cp932ToUtf8(reinterpret_cast<const uint8_t*>(c.sjis.data()), c.sjis.size(), out, &len), c.used);
    EXPECT_EQ(std::string(out, len), "\xEF\xBF\xBD");
  }
}

}  // namespace

// What a Windows console that speaks no code page 932 is given: the same
// characters as the UTF-8 conversion, one UTF-16 unit each, and a lead byte
// at the end of one write kept for the next, so a pair split between two
// flushes still shows as its character.
TEST(Cp932, Utf16ForTheConsoleAgreesWithUtf8AndKeepsASplitPair) {
  const struct {
    std::string sjis;
    size_t used;  // bytes taken: all but a lead byte at the end
  } cases[] = {
      {"PATH = C:\\\n", 11},
      {"\x83\x74\x83\x40\x83\x43\x83\x8B", 8},  // ファイル
      {"\xB1\xDD\xA1\xDF", 4},                  // half-width kana
      {"\x81\x20\x80\xFD\xA0", 5},              // a lead before no trail, bytes of no character
      {"\x88\x9F" "A\x82", 3},                  // a pair, ASCII, a lead left at the end
  };
  for (const auto& [sjis, expectedUsed] : cases) {
    const auto* in = reinterpret_cast<const uint8_t*>(sjis.data());
    std::vector<uint16_t> wide(sjis.size());
    size_t used = 0;
    const size_t units = dos::cp932ToUtf16(in, sjis.size(), wide.data(), &used);
    EXPECT_EQ(used, expectedUsed) << sjis;
    std::string utf8;
    for (size_t i = 0; i < units; ++i) {
      char buf[4];
      size_t len = 0;
      const uint16_t c = wide[i];
      // Back to UTF-8 by hand: every unit is a character of the BMP.
      if (c < 0x80) {
        buf[0] = static_cast<char>(c), len = 1;
      } else if (c < 0x800) {
        buf[0] = static_cast<char>(0xC0 | c >> 6), buf[1] = static_cast<char>(0x80 | (c & 0x3F)), len = 2;
      } else {
        buf[0] = static_cast<char>(0xE0 | c >> 12), buf[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        buf[2] = static_cast<char>(0x80 | (c & 0x3F)), len = 3;
      }
      utf8.append(buf, len);
    }
    EXPECT_EQ(utf8, toUtf8(sjis.substr(0, used))) << sjis;
  }
  // The kept lead and the next write's first byte make the pair.
  const uint8_t first[] = {'A', 0x88};
  const uint8_t second[] = {0x88, 0x9F, 'B'};
  uint16_t out[4];
  size_t used = 0;
  ASSERT_EQ(dos::cp932ToUtf16(first, 2, out, &used), 1u);
  EXPECT_EQ(used, 1u);
  ASSERT_EQ(dos::cp932ToUtf16(second, 3, out, &used), 2u);
  EXPECT_EQ(out[0], 0x4E9C);  // 亜
  EXPECT_EQ(out[1], 'B');
}
