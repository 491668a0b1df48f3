#include "dos/host_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dos/cp932_encode.h"
#include "dos/short_names.h"

namespace {

struct KeptCase {
  const char* host;
  const char* kept;  // nullptr: mangled
};

// ツ is U+30C4 (E3 83 84), 0x83 0x63 in Shift-JIS: its second byte is "c".
// 表 is U+8868 (E8 A1 A8), 0x95 0x5C: its second byte is a backslash.
const KeptCase kKeptCases[] = {
    {"readme.txt", "README.TXT"},
    {"Makefile", "MAKEFILE"},
    {"ABCDEFGH.IJK", "ABCDEFGH.IJK"},
    {"\xE3\x83\x84.txt", "\x83\x63.TXT"},
    {"\xE8\xA1\xA8", "\x95\x5C"},
    {"\xEF\xBD\xB1\xEF\xBD\xB2.doc", "\xB1\xB2.DOC"},  // half-width katakana
    {"\x83\x63.txt", "\x83\x63.TXT"},                  // Shift-JIS bytes as they are
    {"\x95\x5C" "a", "\x95\x5C" "A"},
    {"long file name.txt", nullptr},
    {"ABCDEFGHI", nullptr},
    {"a.b.c", nullptr},
    {".bashrc", nullptr},
    {"a+b", nullptr},
    {"back\\slash", nullptr},
    {"caf\xC3\xA9", nullptr},  // é has no code in code page 932
    {"\xE3\x83\x84\xE3\x83\x84\xE3\x83\x84\xE3\x83\x84\xE3\x83\x84", nullptr},  // ten bytes
    {"caf\xE9", nullptr},       // Latin-1: 0xE9 is a lead byte without a trail
};

TEST(HostNamesTest, KeptNames) {
  for (const KeptCase& c : kKeptCases) {
    SCOPED_TRACE(c.host);
    char out[13];
    bool kept = dos::keptShortName(c.host, std::string(c.host).size(), out);
    EXPECT_EQ(kept, c.kept != nullptr);
    if (kept && c.kept != nullptr) {
      EXPECT_STREQ(out, c.kept);
    }
  }
}

// The host names a short name is looked up by, without its listing, must
// be every one that keeps it: checked over all host names of up to five
// bytes from an alphabet of letters in both cases, a dot, a "~" and digits.
TEST(HostNamesTest, KeepingNamesAreAllThatKeepAName) {
  for (uint32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    const int code = dos::cp932Code(cp);
    ASSERT_TRUE(code < 0 || code >= 0x80) << std::hex << cp;  // nothing beyond ASCII turns ASCII
  }
  const std::string alphabet = "aAbB.~1_";
  std::map<std::string, std::set<std::string>> keepers;
  std::vector<std::string> names{""};
  for (size_t length = 1; length <= 5; ++length) {
    std::vector<std::string> longer;
    for (const std::string& n : names) {
      for (char c : alphabet) longer.push_back(n + c);
    }
    for (const std::string& host : longer) {
      char kept[13];
      if (dos::keptShortName(host.data(), host.size(), kept)) keepers[kept].insert(host);
    }
    names = std::move(longer);
  }
  for (const auto& [shortName, hosts] : keepers) {
    const int count = dos::keepingNames(shortName.c_str());
    if (shortName.find('~') != std::string::npos) {
      EXPECT_EQ(count, 0) << shortName;  // a mangled name may be it too
      continue;
    }
    std::set<std::string> listed;
    for (int n = 0; n < count; ++n) {
      char out[13];
      dos::keepingName(shortName.c_str(), n, out);
      listed.insert(out);
    }
    EXPECT_EQ(listed, hosts) << shortName;
  }
  EXPECT_EQ(dos::keepingNames("MORUN.DAT"), 256);
  EXPECT_EQ(dos::keepingNames("ABCDEFGH.IJ"), 0);  // too many to ask for
  EXPECT_EQ(dos::keepingNames("\x83\x63.TXT"), 0);
}

TEST(HostNamesTest, MangledNames) {
  struct Case {
    const char* host;
    int n;
    const char* mangled;
  } cases[] = {
      {"longfilename.txt", 1, "LONGFI~1.TXT"},
      {"longfilename.txt", 10, "LONGF~10.TXT"},
      {"longfilename.txt", 123456, "L~123456.TXT"},
      {"longfilename.txt", 2000000000, "~9999999.TXT"},  // never past its twelve bytes
      {".bashrc", 1, "BASHRC~1"},
      {"my file+x.tar.gz", 2, "MYFILE~2.GZ"},
      {"notes.markdown", 1, "NOTES~1.MAR"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE.txt", 1,
       "\x93\xFA\x96\x7B\x8C\xEA~1.TXT"},  // 日本語の: three pairs fit
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", 10, "\x93\xFA\x96\x7B~10.TXT"},
      {"caf\xC3\xA9 au lait", 1, "CAFAUL~1"},
      {"\xC3\xA9", 1, "~1"},
      {"abc\xFF\xFF" "def", 1, "ABCDEF~1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    char out[13];
    dos::mangledName(c.host, std::string(c.host).size(), c.n, out);
    EXPECT_STREQ(out, c.mangled);
  }
}

// Every ASCII name over a few telling characters, against the rules as
// stated: a name is kept when, upper-cased, it is a valid short name; and
// it mangles as the same name does with a byte that is no character added at
// its end, which takes the conversion path of non-ASCII names.
TEST(HostNamesTest, AsciiNamesFollowTheGeneralRules) {
  const char alphabet[] = "aB.+7";
  std::vector<std::string> names = {"abcdefgh.ijk", "abcdefghi.jk", "abcdefgh.ijkl",
                                    "a.bcd.efgh",   "very long name with spaces.text"};
  std::string name;
  auto grow = [&](auto& self, size_t length) -> void {
    if (length > 0) names.push_back(name);
    if (length == 7) return;
    for (const char* c = alphabet; *c != 0; ++c) {
      name.push_back(*c);
      self(self, length + 1);
      name.pop_back();
    }
  };
  grow(grow, 0);
  for (const std::string& host : names) {
    char upper[40];
    std::snprintf(upper, sizeof upper, "%s", host.c_str());
    dos::dosUpperCase(upper);
    bool valid = host.size() <= 12 && dos::isValidShortName(upper);
    char kept[13];
    ASSERT_EQ(dos::keptShortName(host.data(), host.size(), kept), valid) << host;
    if (valid) {
      ASSERT_STREQ(kept, upper) << host;
    }

    const std::string marked = host + "\xFF";
    char fast[13], general[13];
    dos::mangledName(host.data(), host.size(), 3, fast);
    dos::mangledName(marked.data(), marked.size(), 3, general);
    ASSERT_STREQ(fast, general) << host;
  }
}

// The short names `namer` gives `hostNames`, in their order.
std::vector<dos::ShortName> shortNamesOf(dos::ShortNamer& namer, const std::vector<std::string>& hostNames) {
  std::string pool;
  std::vector<dos::HostNameRef> refs;
  for (const std::string& name : hostNames) {
    refs.push_back({static_cast<uint32_t>(pool.size()), static_cast<uint32_t>(name.size())});
    pool += name;
  }
  std::vector<dos::ShortName> out(hostNames.size());
  namer.assign(pool.data(), refs.data(), static_cast<int>(refs.size()), out.data());
  return out;
}

std::map<std::string, std::string> assign(const std::vector<std::string>& hostNames) {
  dos::ShortNamer namer;
  const std::vector<dos::ShortName> out = shortNamesOf(namer, hostNames);
  std::map<std::string, std::string> names;
  for (size_t i = 0; i < hostNames.size(); ++i) names[hostNames[i]] = out[i].text;
  return names;
}

TEST(HostNamesTest, CollisionsAreResolvedTheSameWayInAnyOrder) {
  std::vector<std::string> hostNames = {"readme.txt",        "README.TXT",        "Readme.txt",
                                        "longfilename1.txt", "longfilename2.txt", "LONGFI~1.TXT"};
  const std::map<std::string, std::string> expected = {
      {"README.TXT", "README.TXT"},          // exact and first in byte order: kept
      {"Readme.txt", "README~1.TXT"},
      {"readme.txt", "README~2.TXT"},
      {"LONGFI~1.TXT", "LONGFI~1.TXT"},      // a kept name no mangled one may take
      {"longfilename1.txt", "LONGFI~2.TXT"},
      {"longfilename2.txt", "LONGFI~3.TXT"},
  };
  std::sort(hostNames.begin(), hostNames.end());
  do {
    EXPECT_EQ(assign(hostNames), expected);
  } while (std::next_permutation(hostNames.begin(), hostNames.end()));
}

TEST(HostNamesTest, MangledNumbersFollowHostOrderWhenNoKeptNamesCollide) {
  std::vector<std::string> hostNames = {"longfilename2.txt", "longfilename1.txt", "LONGFI~1.TXT",
                                        "longfile.txt", "longfilename3.doc"};
  const std::map<std::string, std::string> expected = {
      {"LONGFI~1.TXT", "LONGFI~1.TXT"},      {"longfile.txt", "LONGFILE.TXT"},
      {"longfilename1.txt", "LONGFI~2.TXT"}, {"longfilename2.txt", "LONGFI~3.TXT"},
      {"longfilename3.doc", "LONGFI~1.DOC"},
  };
  std::sort(hostNames.begin(), hostNames.end());
  do {
    EXPECT_EQ(assign(hostNames), expected);
  } while (std::next_permutation(hostNames.begin(), hostNames.end()));
}

// The namer compares names in their records: bytes after a name's NUL,
// left from before, must not make two equal names differ.
TEST(HostNamesTest, NamesDoNotHangOnWhatTheRecordsHeldBefore) {
  std::vector<std::string> hostNames = {"readme.txt", "README.TXT", "a", "A", "ab.c", "AB.C", "LONGFI~1.TXT"};
  for (int i = 0; i < 30; ++i) hostNames.push_back("longfilename" + std::to_string(i) + ".txt");
  std::string pool;
  std::vector<dos::HostNameRef> refs;
  for (const std::string& name : hostNames) {
    refs.push_back({static_cast<uint32_t>(pool.size()), static_cast<uint32_t>(name.size())});
    pool += name;
  }
  constexpr size_t kStride = 20;
  std::vector<char> records(hostNames.size() * kStride);
  for (size_t i = 0; i < records.size(); ++i) records[i] = static_cast<char>('A' + i % 23);
  dos::ShortNamer namer;
  namer.assign(pool.data(), refs.data(), static_cast<int>(refs.size()), records.data(), kStride);
  const std::map<std::string, std::string> clean = assign(hostNames);
  for (size_t i = 0; i < hostNames.size(); ++i) EXPECT_EQ(clean.at(hostNames[i]), records.data() + i * kStride);
}

// One namer serves directory after directory: names left in its table by a
// larger one before must not count in a smaller one.
TEST(HostNamesTest, ANamerGivesEachDirectoryWhatAFreshOneGives) {
  std::vector<std::vector<std::string>> directories(3);
  for (int i = 0; i < 300; ++i) directories[0].push_back("longfilename" + std::to_string(i) + ".txt");
  directories[0].push_back("readme.txt");
  directories[1] = {"README.TXT", "readme.txt", "LONGFI~1.TXT", "longfilename7.txt"};
  directories[2] = {"a", "b.c", "longfilename1.txt"};
  dos::ShortNamer namer;
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::vector<std::string>& hostNames : directories) {
      const std::vector<dos::ShortName> out = shortNamesOf(namer, hostNames);
      const std::map<std::string, std::string> fresh = assign(hostNames);
      for (size_t i = 0; i < hostNames.size(); ++i) EXPECT_EQ(fresh.at(hostNames[i]), out[i].text) << hostNames[i];
    }
  }
}

TEST(HostNamesTest, ManyNamesStayUniqueAcrossBases) {
  // Bases "LONGN" and "LONGNA" meet at ~10: "LONGN~10" must not come twice.
  std::vector<std::string> hostNames;
  for (int i = 0; i < 12; ++i) hostNames.push_back("longn " + std::to_string(i) + ".c");
  for (int i = 0; i < 12; ++i) hostNames.push_back("longna " + std::to_string(i) + ".c");
  for (int i = 0; i < 10000; ++i) hostNames.push_back("a long file name " + std::to_string(i) + ".text");
  std::map<std::string, std::string> names = assign(hostNames);
  std::set<std::string> unique;
  for (const auto& [host, shortName] : names) {
    EXPECT_TRUE(dos::isValidShortName(shortName.c_str())) << host << " -> " << shortName;
    EXPECT_TRUE(unique.insert(shortName).second) << shortName;
  }
  EXPECT_EQ(names["a long file name 0.text"], "ALONGF~1.TEX");
}

// Small directories mangle without checking each name against the others
// when no kept name holds a "~" and no base and extension is shared by more
// than nine names: they must still be unique, and a kept name with a "~"
// that meets nothing, which forces every check, must leave the other names
// as they were.
TEST(HostNamesTest, UncheckedMangledNamesAreThoseTheChecksGive) {
  const char* parts[] = {"a", "b", "ab", "abcdefg", "x y", "a~1", "b~2", "ab~1", ".", "c", "~"};
  uint32_t seed = 7;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  // Two bases that meet once their numbers reach two digits: "LONGNA" and
  // "LONGN" both give LONGN~10.C.
  std::set<std::string> meeting;
  for (int i = 0; i < 10; ++i) {
    meeting.insert("longna " + std::string(1, static_cast<char>('a' + i)) + ".c");
    meeting.insert("longn" + std::string(static_cast<size_t>(i + 1), '+') + ".c");
  }
  for (int round = 0; round <= 3000; ++round) {
    std::set<std::string> hostSet = round == 3000 ? meeting : std::set<std::string>{};
    const int count = round == 3000 ? 0 : 1 + static_cast<int>(next() % 24);
    while (static_cast<int>(hostSet.size()) < count) {
      std::string host;
      const int pieces = 1 + static_cast<int>(next() % 4);
      for (int k = 0; k < pieces; ++k) host += parts[next() % (sizeof parts / sizeof parts[0])];
      if (host != "." && host != "..") hostSet.insert(host);
    }
    std::vector<std::string> hosts(hostSet.begin(), hostSet.end());
    std::map<std::string, std::string> plain = assign(hosts);
    std::set<std::string> unique;
    for (const auto& [host, shortName] : plain) ASSERT_TRUE(unique.insert(shortName).second) << shortName;
    hosts.push_back("QQQQQQ~9.ZZZ");  // kept, with a "~", like no mangled name here
    std::map<std::string, std::string> checked = assign(hosts);
    checked.erase("QQQQQQ~9.ZZZ");
    ASSERT_EQ(plain, checked) << round;
  }
}

// The one-pass parts of `host` held to the plain function for kept names:
// true when the name is kept; else its mangled parts are in base and ext.
bool keptAsThePlainFunctionKeeps(const std::string& host, char (&base)[7], char (&ext)[4]) {
  char kept[13] = {}, plainKept[13] = {};
  const bool isKept = dos::shortNameParts(host.data(), host.size(), kept, base, ext);
  EXPECT_EQ(isKept, dos::keptShortName(host.data(), host.size(), plainKept)) << host;
  if (isKept) {
    EXPECT_STREQ(kept, plainKept) << host;
  }
  return isKept;
}

// The one-pass parts must be those of keptShortName and mangledName, over
// names of UTF-8 Japanese, characters without a code, bytes that are no
// UTF-8 (then Shift-JIS: a surrogate, an overlong form, a cut sequence),
// dots and lower case.
TEST(HostNamesTest, OnePassPartsAgreeWithThePlainFunctions) {
  const char* pieces[] = {"a", "Z", ".", " ", "~", "\xE3\x81\x82", "\xEF\xBD\xB1", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                          "\xE2\x80\xBE", "\x82\xA0", "\x81", "\xFF", "\xC3\xA9", "\xE6\xBC\xA2", "+", "ab",
                          "-", "_9", "LongName", "\xED\xA0\x80", "\xE0\x80\xAF", "\xE3\x81"};
  uint32_t seed = 11;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 20000; ++round) {
    std::string host;
    const int count = 1 + static_cast<int>(next() % 12);
    for (int k = 0; k < count; ++k) host += pieces[next() % (sizeof pieces / sizeof pieces[0])];
    char base[7], ext[4];
    if (keptAsThePlainFunctionKeeps(host, base, ext)) continue;
    for (int n : {1, 10, 123456}) {
      char fast[13], plain[13];
      dos::mangledFromParts(base, ext, n, fast);
      dos::mangledName(host.data(), host.size(), n, plain);
      ASSERT_STREQ(fast, plain) << host << " " << n;
    }
  }
}

// Every ASCII byte, at every place of a base and an extension, gives the
// parts the plain functions give, and those of the general path.
TEST(HostNamesTest, OnePassPartsAgreeForEveryAsciiByte) {
  const char* shapes[] = {"longfilename.text", "ab.cd", "a.b.c.tar", "abcdefg", "x.y", "abcdefghi.", ".abcdefgh.ijkl"};
  for (int c = 1; c < 128; ++c) {
    for (const char* shape : shapes) {
      const std::string plainShape = shape;
      for (size_t at = 0; at <= plainShape.size(); ++at) {
        std::string host = plainShape;
        host.insert(at, 1, static_cast<char>(c));
        char base[7], ext[4];
        if (keptAsThePlainFunctionKeeps(host, base, ext)) continue;
        // A byte that is no character sends the name down the general path.
        const std::string marked = host + "\xFF";
        char fast[13], plain[13], general[13];
        dos::mangledFromParts(base, ext, 1, fast);
        dos::mangledName(host.data(), host.size(), 1, plain);
        dos::mangledName(marked.data(), marked.size(), 1, general);
        ASSERT_STREQ(fast, plain) << host;
        ASSERT_STREQ(fast, general) << host;
      }
    }
  }
}

// The namer against the rule it follows, written plainly: kept names first in
// host byte order (a kept name already given is mangled), then the mangled
// ones in host order, each the lowest number its base and extension has not
// used that no name already has. Random sets of few, colliding names.
TEST(HostNamesTest, NamerAgreesWithAPlainNamerOverCollidingSets) {
  const char* pieces[] = {"a", "A", "b", "longname", "~1", ".", ".txt", " ", "\xE3\x81\x82", "\x82\xA0", "\xE2\x82\xAC"};
  uint32_t seed = 5;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  // The last rounds: large groups whose bases, cut for longer numbers, meet
  // one another and kept names with a "~" (the stems after the first seven;
  // the last rounds go without them).
  const char* stems[] = {"longna", "longn", "long", "lon", "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86",
                         "a\xE3\x81\x82\xE3\x81\x84", "ab\x82\xA0\x82", "LONG~12", "LON~123", "longn~1", "LONGNA~9"};
  const char* exts[] = {"", ".c", ".C", ".txt"};
  for (int round = 0; round < 440; ++round) {
    std::set<std::string> hostSet;
    const bool large = round >= 400;
    const size_t stemCount = round >= 420 ? 7 : sizeof stems / sizeof stems[0];
    const int count = large ? 200 + static_cast<int>(next() % 600) : 1 + static_cast<int>(next() % 60);
    while (static_cast<int>(hostSet.size()) < count) {
      std::string host;
      if (large) {
        host = stems[next() % stemCount];
        if (host.find('~') == std::string::npos) host += " " + std::to_string(next() % 300);
        host += exts[next() % (sizeof exts / sizeof exts[0])];
      } else {
        const int parts = 1 + static_cast<int>(next() % 4);
        for (int k = 0; k < parts; ++k) host += pieces[next() % (sizeof pieces / sizeof pieces[0])];
      }
      if (host != "." && host != "..") hostSet.insert(host);
    }
    std::set<std::string> taken;
    std::map<std::string, std::string> expected;
    std::vector<std::string> toMangle;
    for (const std::string& host : hostSet) {  // byte order
      char kept[13];
      if (dos::keptShortName(host.data(), host.size(), kept) && taken.insert(kept).second) {
        expected[host] = kept;
      } else {
        toMangle.push_back(host);
      }
    }
    std::map<std::string, int> nextNumber;  // per base and extension
    for (const std::string& host : toMangle) {
      char one[13];
      dos::mangledName(host.data(), host.size(), 1, one);
      std::string prefix = one;
      prefix.erase(prefix.rfind('~'), 2);
      int& n = nextNumber[prefix];
      char name[13];
      do dos::mangledName(host.data(), host.size(), ++n, name);
      while (!taken.insert(name).second);
      expected[host] = name;
    }
    std::vector<std::string> hosts(hostSet.begin(), hostSet.end());
    std::reverse(hosts.begin(), hosts.end());
    std::map<std::string, std::string> got = assign(hosts);
    for (const auto& [host, name] : expected) ASSERT_EQ(got[host], name) << host << " in round " << round;
  }
}

}  // namespace
