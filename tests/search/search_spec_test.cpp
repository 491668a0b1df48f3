#include "search/search_spec.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/memory_drive.h"

namespace {

struct SplitCase {
  const char* path;
  const char* drive;
  const char* dir;
  const char* name;
  const char* ext;
  bool dirFits;
};

// 表 is 0x95 0x5C in Shift-JIS: its second byte is no separator.
const SplitCase kSplitCases[] = {
    {"C:\\JUST5\\*.*", "C:", "\\JUST5\\", "*", ".*", true},
    {"  d:foo.txt", "d:", "", "foo", ".txt", true},
    {"\\", "", "\\", "", "", true},
    {"..", "", "..", "", "", true},
    {"SUB\\.", "", "SUB\\.", "", "", true},
    {"SUB\\..", "", "SUB\\..", "", "", true},
    {"A.B.C", "", "", "A.B", ".C", true},
    {".DOC", "", "", "", ".DOC", true},
    {"FOO.", "", "", "FOO", ".", true},
    {"LONGERNAME.TEXT", "", "", "LONGERNA", ".TEX", true},
    {"\\\x95\x5C", "", "\\", "\x95\x5C", "", true},
    {"\\\x95\x5C\\X", "", "\\\x95\x5C\\", "X", "", true},
    {"\\D.IR\\F", "", "\\D.IR\\", "F", "", true},
    // A name of eight bytes whose eighth is a lead byte keeps the pair whole.
    {"ABCDEFG\x95\x5C", "", "", "ABCDEFG", "", true},
    {"\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\\X", "",
     "\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "X", "", false},
};

TEST(SearchSpecTest, SplitPath) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.path);
    PathParts parts;
    EXPECT_EQ(splitPath(c.path, &parts), c.dirFits);
    EXPECT_STREQ(parts.drive, c.drive);
    EXPECT_STREQ(parts.dir, c.dir);
    EXPECT_STREQ(parts.name, c.name);
    EXPECT_STREQ(parts.ext, c.ext);
  }
}

struct JoinCase {
  const char* drive;
  const char* dir;
  const char* name;
  const char* ext;
  const char* joined;
};

const JoinCase kJoinCases[] = {
    {"C:", "\\JUST5\\", "*", ".*", "C:\\JUST5\\*.*"},
    {"C:", "\\JUST5", "A", ".B", "C:\\JUST5\\A.B"},
    {"C:", "", "FOO", "", "C:FOO"},
    {"", "..", "*", ".*", "..\\*.*"},
    {"", "\\\x95\x5C", "X", "", "\\\x95\x5C\\X"},
    {"C:", "\\", "", "", "C:\\"},
};

TEST(SearchSpecTest, JoinPath) {
  for (const JoinCase& c : kJoinCases) {
    SCOPED_TRACE(c.joined);
    char out[80];
    EXPECT_TRUE(joinPath(c.drive, c.dir, c.name, c.ext, out));
    EXPECT_STREQ(out, c.joined);
  }
}

TEST(SearchSpecTest, JoinPathLimitIs79) {
  std::string dir = "\\" + std::string(63, 'D') + "\\";  // 65, the longest directory text
  char out[80];
  EXPECT_TRUE(joinPath("C:", dir.c_str(), "ABCDEFGH", ".TXT", out));
  EXPECT_EQ(std::string(out).size(), 79u);
  EXPECT_FALSE(joinPath("C:", dir.c_str(), "ABCDEFGHI", ".TXT", out));
  EXPECT_EQ(std::string(out).size(), 79u);
}

// The walk's word-wise join of an entry's name against joinPath: names and
// extensions of every length (Shift-JIS bytes among them), after prefixes up
// to the longest the words take; past it nothing is written.
TEST(SearchSpecTest, AppendEntryNameAgreesWithJoinPath) {
  struct Part {
    const char* name;
    const char* ext;
  };
  const Part parts[] = {{"A", ""},        {"ABCDEFGH", ".TXT"}, {"ABCDEFGH", ""}, {"READ", ".ME"},
                        {"\x95\x5C", ".J"}, {"X", "."},          {"AB\x82\xA0", ".\x83\x41"}};
  const char* dirs[] = {"", "\\", "\\JUST5\\", "SUB"};
  for (const char* drive : {"", "A:"}) {
    for (const char* dir : dirs) {
      for (const Part& part : parts) {
        char name[9] = {};
        char ext[5] = {};
        std::strncpy(name, part.name, 8);
        std::strncpy(ext, part.ext, 4);
        char fast[80];
        std::memset(fast, '#', sizeof fast);
        ASSERT_TRUE(joinPath(drive, dir, "", "", fast));
        const size_t prefix = std::strlen(fast);
        ASSERT_TRUE(appendEntryName(fast, sizeof fast, prefix, name, ext));
        char plain[80];
        ASSERT_TRUE(joinPath(drive, dir, name, ext, plain));
        EXPECT_STREQ(fast, plain) << drive << dir << part.name << part.ext;
      }
    }
  }
  char path[80];
  std::memset(path, '#', sizeof path);
  const char name[9] = "ABCDEFGH";
  const char ext[5] = ".TXT";
  EXPECT_TRUE(appendEntryName(path, sizeof path, 64, name, ext));
  EXPECT_EQ(std::string(path + 64), "ABCDEFGH.TXT");
  std::memset(path, '#', sizeof path);
  EXPECT_FALSE(appendEntryName(path, sizeof path, 65, name, ext));
  EXPECT_EQ(std::string(path, sizeof path), std::string(80, '#'));
}

// The split and the join stated plainly, a character at a time, for the
// agreement test: the code takes shorter paths for texts of single bytes.
namespace plain {

size_t charLength(const char* text, size_t i, size_t n) {
  const auto b = static_cast<uint8_t>(text[i]);
  const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  return lead && i + 1 < n && text[i + 1] != '\0' ? 2 : 1;
}

void copyPart(char* dest, const char* text, size_t n, size_t max) {
  size_t used = 0;
  while (used < n) {
    size_t step = charLength(text, used, n);
    if (used + step > max) break;
    used += step;
  }
  std::memcpy(dest, text, used);
  dest[used] = '\0';
}

bool splitPath(const char* path, PathParts* parts) {
  while (*path == ' ') ++path;
  size_t n = strnlen(path, 80);
  size_t start = 0;
  parts->drive[0] = '\0';
  if (n >= 2 && path[1] == ':') {
    copyPart(parts->drive, path, 2, 2);
    start = 2;
  }
  size_t dirEnd = start;
  for (size_t i = start; i < n;) {
    size_t step = charLength(path, i, n);
    if (step == 1 && path[i] == '\\') dirEnd = i + 1;
    i += step;
  }
  const char* last = path + dirEnd;
  size_t lastLength = n - dirEnd;
  bool dots = (lastLength == 1 && last[0] == '.') || (lastLength == 2 && last[0] == '.' && last[1] == '.');
  if (dots) dirEnd = n;
  size_t dirLength = dirEnd - start;
  copyPart(parts->dir, path + start, dirLength, 65);
  parts->name[0] = '\0';
  parts->ext[0] = '\0';
  if (!dots) {
    const char* dot = nullptr;
    for (size_t i = 0; i < lastLength;) {
      size_t step = charLength(last, i, lastLength);
      if (step == 1 && last[i] == '.') dot = last + i;
      i += step;
    }
    size_t nameLength = dot ? static_cast<size_t>(dot - last) : lastLength;
    copyPart(parts->name, last, nameLength, 8);
    if (dot) copyPart(parts->ext, dot, lastLength - nameLength, 4);
  }
  return dirLength <= 65;
}

bool joinPath(const char* drive, const char* dir, const char* name, const char* ext, char* out) {
  std::string joined = std::string(drive) + dir;
  bool separator = false;
  for (size_t i = 0, n = std::strlen(dir); i < n;) {
    size_t step = charLength(dir, i, n);
    separator = step == 1 && dir[i] == '\\';
    i += step;
  }
  if (dir[0] != '\0' && !separator) joined += '\\';
  joined = joined + name + ext;
  bool fits = joined.size() < 160 && joined.size() <= 79;
  copyPart(out, joined.c_str(), joined.size(), 79);
  return fits;
}

}  // namespace plain

// Random paths of separators, dots, blanks, letters, lead and trail bytes
// (0x5C among the trails), split and joined both ways, must agree.
TEST(SearchSpecTest, SplitAndJoinAgreeWithThePlainVersions) {
  const char alphabet[] = {'\\', '.', ' ', 'A', 'z', '*', ':', '\x95', '\x81', '\xE0', '\x5C', '\xA1', '\x80'};
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 20000; ++round) {
    std::string path;
    const size_t length = next() % 90;
    // Half of them ASCII only, where the short paths are taken.
    const size_t choices = round % 2 == 0 ? 7 : sizeof alphabet;
    for (size_t i = 0; i < length; ++i) path += alphabet[next() % choices];
    PathParts fast, slow;
    std::memset(&fast, 0x55, sizeof fast);
    std::memset(&slow, 0x55, sizeof slow);
    ASSERT_EQ(splitPath(path.c_str(), &fast), plain::splitPath(path.c_str(), &slow)) << path;
    ASSERT_STREQ(fast.drive, slow.drive) << path;
    ASSERT_STREQ(fast.dir, slow.dir) << path;
    ASSERT_STREQ(fast.name, slow.name) << path;
    ASSERT_STREQ(fast.ext, slow.ext) << path;
    char joinedFast[80], joinedSlow[80];
    ASSERT_EQ(joinPath(fast.drive, fast.dir, fast.name, fast.ext, joinedFast),
              plain::joinPath(slow.drive, slow.dir, slow.name, slow.ext, joinedSlow))
        << path;
    ASSERT_STREQ(joinedFast, joinedSlow) << path;
  }
}

class ResolveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = std::make_unique<dos::MemoryDrive>();
    c->addDirectory("\\TARO");
    c->addDirectory("\\TARO\\SUB");
    c->addFile("\\TARO\\SUB\\A.DOC", "x");
    c->addFile("\\TARO\\FOO", "x");
    c->addFile("\\TARO\\FOO.TXT", "x");
    c->addDirectory("\\JUST5");
    c->addDirectory("\\A");
    c->addDirectory("\\A\\SUB");
    c->addFile("\\NOTDIR", "x");
    dos::mountDrive(2, std::move(c), "\\TARO");
    auto d = std::make_unique<dos::MemoryDrive>();
    d->addDirectory("\\WORK");
    d->addDirectory("\\FOO");
    d->addFile("\\FOO\\B.TXT", "x");
    dos::mountDrive(3, std::move(d), "\\WORK");
    dos::mountDrive(4, std::make_unique<dos::MemoryDrive>());  // E: empty
    dos::setCurrentDrive(2);
  }
  void TearDown() override { dos::unmountAllDrives(); }

  static std::string current(int drive) {
    char dir[64];
    return dos::currentDirectory(drive, dir) ? dir : "(none)";
  }
};

struct ResolveCase {
  const char* pathText;
  int16_t driveNumber;
  const char* fullPath;
  const char* dirPart;
  const char* namePart;
  const char* extPart;
};

const ResolveCase kResolveCases[] = {
    {"", 3, "C:\\TARO\\*.*", "\\TARO\\", "*", ".*"},
    {"D:", 4, "D:\\WORK\\*.*", "\\WORK\\", "*", ".*"},
    {"d:", 4, "D:\\WORK\\*.*", "\\WORK\\", "*", ".*"},
    {"\\JUST5", 3, "C:\\JUST5\\*.*", "\\JUST5\\", "*", ".*"},
    // The pattern keeps the letters as typed; the directory comes out as DOS
    // stores it.
    {"\\notdir", 3, "C:\\notdir.*", "\\", "notdir", ".*"},
    {"FOO", 3, "C:\\TARO\\FOO.*", "\\TARO\\", "FOO", ".*"},
    {"FOO.", 3, "C:\\TARO\\FOO.", "\\TARO\\", "FOO", "."},
    {".DOC", 3, "C:\\TARO\\*.DOC", "\\TARO\\", "*", ".DOC"},
    {"..", 3, "C:\\*.*", "\\", "*", ".*"},
    {"SUB\\*.DOC", 3, "C:\\TARO\\SUB\\*.DOC", "\\TARO\\SUB\\", "*", ".DOC"},
    {"sub", 3, "C:\\TARO\\SUB\\*.*", "\\TARO\\SUB\\", "*", ".*"},
    {"*.XYZ", 3, "C:\\TARO\\*.XYZ", "\\TARO\\", "*", ".XYZ"},
    {"D:..\\FOO\\*.TXT", 4, "D:\\FOO\\*.TXT", "\\FOO\\", "*", ".TXT"},
    {"C:\\TARO\\SUB\\..\\.", 3, "C:\\TARO\\*.*", "\\TARO\\", "*", ".*"},
};

TEST_F(ResolveTest, Resolves) {
  for (const ResolveCase& c : kResolveCases) {
    SCOPED_TRACE(c.pathText);
    SearchSpec spec{};
    ASSERT_EQ(resolveSearchSpec(&spec, c.pathText), 0);
    EXPECT_EQ(spec.driveNumber, c.driveNumber);
    EXPECT_STREQ(spec.fullPath, c.fullPath);
    EXPECT_EQ(std::string(spec.drivePart), std::string(c.fullPath, 2));
    EXPECT_STREQ(spec.dirPart, c.dirPart);
    EXPECT_STREQ(spec.namePart, c.namePart);
    EXPECT_STREQ(spec.extPart, c.extPart);
    EXPECT_EQ(dos::currentDrive(), 2);
    EXPECT_EQ(current(3), "TARO");
    EXPECT_EQ(current(4), "WORK");
  }
}

// The current directory is a one-letter directory: SUB is found inside it.
TEST_F(ResolveTest, NameBelowOneLetterDirectory) {
  ASSERT_TRUE(dos::setCurrentDirectory("C:\\A"));
  SearchSpec spec{};
  ASSERT_EQ(resolveSearchSpec(&spec, "SUB"), 0);
  EXPECT_STREQ(spec.dirPart, "\\A\\SUB\\");
  EXPECT_EQ(current(3), "A");
}

// From another current drive, the searched drive and the current one both
// keep their directories.
TEST_F(ResolveTest, RestoresBothDrives) {
  dos::setCurrentDrive(3);
  SearchSpec spec{};
  ASSERT_EQ(resolveSearchSpec(&spec, "C:SUB"), 0);
  EXPECT_STREQ(spec.fullPath, "C:\\TARO\\SUB\\*.*");
  EXPECT_EQ(dos::currentDrive(), 3);
  EXPECT_EQ(current(3), "TARO");
  EXPECT_EQ(current(4), "WORK");
}

struct ErrorCase {
  const char* pathText;
  int result;
};

const ErrorCase kErrorCases[] = {
    {"A:FOO/BAR", 1},
    {"/FK4", 1},
    {"C:\\\\JUST5", 2},
    {"Q:", 3},
    {"1:FOO", 3},
    {"\\NOSUCH\\", 4},
    {"\\NOSUCH\\*.*", 4},
    {"E:", 5},
    {"E:\\*.DOC", 5},
    // A name that makes the directory text pass 65 characters.
    {"\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\\X", 2},
};

TEST_F(ResolveTest, Errors) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.pathText);
    SearchSpec spec{};
    spec.driveNumber = 77;
    EXPECT_EQ(resolveSearchSpec(&spec, c.pathText), c.result);
    EXPECT_EQ(spec.driveNumber, 77);
    EXPECT_EQ(dos::currentDrive(), 2);
    EXPECT_EQ(current(3), "TARO");
  }
}

// A directory that is there but cannot be read keeps the code of one that
// is not there, and says why; so does an unusable drive, by its number.
TEST_F(ResolveTest, FailureTellsTheCause) {
  auto* c = static_cast<dos::MemoryDrive*>(dos::driveAt(2));
  c->refuseListing("\\TARO\\SUB", EACCES);
  const struct {
    const char* pathText;
    int result;
    int16_t driveNumber;
    int hostError;
  } cases[] = {
      {"SUB", 4, 0, EACCES}, {"C:\\TARO\\SUB\\*.DOC", 4, 0, EACCES}, {"\\NOSUCH\\", 4, 0, 0},
      {"Q:", 3, 17, 0},      {"E:", 5, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.pathText);
    SearchSpec spec{};
    SearchFailure failure{-1, -1};
    EXPECT_EQ(resolveSearchSpec(&spec, k.pathText, &failure), k.result);
    EXPECT_EQ(failure.driveNumber, k.driveNumber);
    EXPECT_EQ(failure.hostError, k.hostError);
  }
}

// A name that names a directory grows the directory text; past 65
// characters it is refused, not cut.
TEST(ResolveLimitTest, DirectoryGrowingPastLimit) {
  auto c = std::make_unique<dos::MemoryDrive>();
  std::string dir;
  std::string levels[8];
  for (int i = 0; i < 8; ++i) {
    dir += "\\DIRECTRY";
    levels[i] = dir;
    c->addDirectory(dir.c_str());
  }
  dos::mountDrive(2, std::move(c), "\\");
  dos::setCurrentDrive(2);
  SearchSpec spec{};
  ASSERT_EQ(resolveSearchSpec(&spec, levels[6].c_str()), 0);  // 63 characters and "\"
  EXPECT_EQ(std::string(spec.dirPart), levels[6] + "\\");
  EXPECT_EQ(resolveSearchSpec(&spec, levels[7].c_str()), 2);
  dos::unmountAllDrives();
}

}  // namespace
