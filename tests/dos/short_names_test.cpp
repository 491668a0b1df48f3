#include "dos/short_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct ValidCase {
  const char* name;
  bool valid;
};

// 表 is 0x95 0x5C and ア is 0x83 0x41; ｱ is the single byte 0xB1.
const ValidCase kValidCases[] = {
    {"A", true},
    {"README", true},
    {"FILE.TXT", true},
    {"ABCDEFGH.IJK", true},
    {"!#$%&'()-.@^_", false},  // base of nine
    {"!#$%&'().-@^", true},
    {"`{}~", true},
    {"\x95\x5C.TXT", true},           // second byte a backslash
    {"\x83\x61\x83\x62", true},       // second bytes lowercase letters
    {"\xB1\xB2\xB3", true},
    {"ABCDEFG\x95\x5C", false},       // the pair would be bytes 8 and 9
    {"ABCDEF\x95\x5C", true},
    {"\x95", false},                  // lone lead byte
    {"\x95\x20", false},              // lead byte without a trail byte
    {"", false},
    {".", false},
    {"..", false},
    {".TXT", false},
    {"FOO.", false},
    {"ABCDEFGHI", false},
    {"A.TEXT", false},
    {"A.B.C", false},
    {"lower.txt", false},
    {"SP ACE", false},
    {"A+B", false},
    {"A*", false},
    {"A?", false},
    {"A\\B", false},
    {"A/B", false},
    {"\x80", false},
    {"\xFF", false},
};

TEST(ShortNamesTest, Validity) {
  for (const ValidCase& c : kValidCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dos::isValidShortName(c.name), c.valid);
  }
}

TEST(ShortNamesTest, UpperCaseLeavesSecondBytes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"sub\\*.txt", "SUB\\*.TXT"},
      {"\x83\x61x", "\x83\x61X"},   // 0x61 after a lead byte stays
      {"a\x95\x5C" "b", "A\x95\x5C" "B"},
      {"\xB1z", "\xB1Z"},            // a half-width kana is one byte
      {"\x95", "\x95"},              // a cut pair at the end
      // Longer texts, taken eight bytes at a time: every letter, the bytes
      // around the letters, and a pair right after eight ASCII bytes.
      {"`az{@AZ[0123456789abcdefghijklmnopqrstuvwxyz",
       "`AZ{@AZ[0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"c:\\dir\\\x83\x61\x83\x62sub\\file.txt", "C:\\DIR\\\x83\x61\x83\x62SUB\\FILE.TXT"},
      {"abcdefgh\x83\x61ijklmnop\x7F\x01q", "ABCDEFGH\x83\x61IJKLMNOP\x7F\x01Q"},
  };
  for (const Case& c : cases) {
    char text[64];
    std::strcpy(text, c.in);
    dos::dosUpperCase(text);
    EXPECT_STREQ(text, c.out);
  }
}

std::string fcb(const char* name) {
  char out[11];
  dos::toFcbPattern(name, out);
  return std::string(out, 11);
}

TEST(ShortNamesTest, FcbForm) {
  EXPECT_EQ(fcb("FILE.TXT"), "FILE    TXT");
  EXPECT_EQ(fcb("*.*"), "???????????");
  EXPECT_EQ(fcb("*"), "????????   ");
  EXPECT_EQ(fcb("A*B.T*"), "A???????T??");
  EXPECT_EQ(fcb("FOO."), "FOO        ");
  EXPECT_EQ(fcb(".DOC"), "        DOC");
  EXPECT_EQ(fcb("."), ".          ");
  EXPECT_EQ(fcb(".."), "..         ");
  EXPECT_EQ(fcb("LONGERNAME.TEXT"), "LONGERNATEX");
  EXPECT_EQ(fcb("ABCDEFG\x95\x5C.X"), "ABCDEFG X  ");  // a pair is never split
  EXPECT_EQ(fcb("JUSTSYST.EM1"), "JUSTSYSTEM1");
}

TEST(ShortNamesTest, FcbMatching) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "FILE.TXT", true},   {"*.*", "README", true},     {"*.*", ".", true},
      {"*.*", "..", true},         {"*", "README", true},       {"*", "FILE.TXT", false},
      {"FOO.", "FOO", true},       {"FOO.", "FOO.TXT", false},  {"FOO.*", "FOO", true},
      {"FOO.*", "FOO.C", true},    {"FOO.*", "FOOD.C", false},  {"F?O", "FOO", true},
      {"FOO?", "FOO", true},       {"*.T?T", "A.TXT", true},    {"*.T?T", "A.TT", false},
      {"*.T?", "A.T", true},  {"?", "AB", false},          {"A*Z.TXT", "ABC.TXT", true},
      {"FILE.TXT", "FILE.TXT", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    char p[11], n[11];
    dos::toFcbPattern(c.pattern, p);
    dos::toFcbPattern(c.name, n);
    EXPECT_EQ(dos::matchesFcb(p, n), c.match);
  }
}

}  // namespace
