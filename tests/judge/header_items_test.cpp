#include "judge/header_items.h"

#include <gtest/gtest.h>

#include <string>

#include "judge/test_drive.h"

namespace {

class HeaderItemsTest : public ::testing::Test {
 protected:
  void SetUp() override { drive = mountTestDrive(); }
  void TearDown() override { dos::unmountAllDrives(); }

  dos::MemoryDrive* drive = nullptr;
};

// --- size check ---

struct SizeCase {
  const char* what;
  uint32_t dirSize;
  uint32_t recorded;
  std::string tail;  // written at offset `recorded` of a zero-filled file
  const char* verdict;
  int opens;
};

TEST_F(HeaderItemsTest, SizeCheckVerdicts) {
  const SizeCase cases[] = {
      {"nothing recorded", 1024, 0, "", "no", 0},
      {"recorded equals directory size", 1024, 1024, "", "OK", 0},
      {"zero bytes after the recorded end", 1024, 1000, "", "Nu", 1},
      {"an EOF byte after the recorded end", 1024, 1000, std::string(10, '\0') + "\x1A", "Er", 1},
      {"recorded beyond the file", 1024, 2000, "", "Er", 0},
      {"recorded with its top bit set", 1024, 0x80000000u, "", "Er", 0},
      {"non-zero byte in a later tail block", 6000, 100, std::string(5899 - 100, '\0') + "\x01",
       "Er", 1},
      {"non-zero byte in the last byte", 1024, 1000, std::string(23, '\0') + "x", "Er", 1},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    drive = mountTestDrive();
    std::string content(c.dirSize, '\0');
    if (!c.tail.empty()) putBytes(&content, c.recorded, c.tail);
    drive->addFile("\\F.BIN", content);
    char verdict[3] = "??";
    checkSize(verdict, "C:\\F.BIN", c.dirSize, c.recorded);
    EXPECT_STREQ(verdict, c.verdict);
    EXPECT_EQ(drive->openCalls(), c.opens);
  }
}

TEST_F(HeaderItemsTest, SizeCheckOfFileThatCannotBeOpenedAgainStaysNu) {
  drive->addUnreadableFile("\\F.BIN", 1024);
  char verdict[3] = "??";
  checkSize(verdict, "C:\\F.BIN", 1024, 1000);
  EXPECT_STREQ(verdict, "Nu");
}

// --- version search ---

std::string fileWith(size_t size, size_t at, const std::string& text) {
  std::string content(size, 'x');
  putBytes(&content, at, text);
  return content;
}

struct VersionCase {
  std::string text;
  int chars;
  const char* ver;
};

TEST_F(HeaderItemsTest, VersionTextIsShaped) {
  const VersionCase cases[] = {
      {"Ver1.23", 4, " 1.23"},
      {"Ver12.3", 4, "12.3"},
      {"Ver.123", 4, " 123"},
      {"Ver 1.2", 4, " 1.2"},
      {"Ver1.234", 5, " 1.23"},
      {"Ver12.34", 5, "12.34"},
      {std::string("Ver1\0" "23", 7), 4, "1"},  // the text stops at a 0 byte
      {"VeVer2.0", 4, " 2.0x"},
      {"VVer1.5", 4, " 1.5x"},  // a first byte right before the match
      {"ver1.23Ver4.56", 4, " 4.56"},  // bytes compared exactly
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.text);
    drive = mountTestDrive();
    drive->addFile("\\V.EXE", fileWith(300, 40, c.text));
    char ver[6] = "?";
    searchVersion(ver, "C:\\V.EXE", 0, "Ver", c.chars);
    EXPECT_STREQ(ver, c.ver);
  }
}

TEST_F(HeaderItemsTest, VersionSearchFindsNothing) {
  drive->addFile("\\V.EXE", fileWith(5000, 100, "Ver1.23"));
  drive->addFile("\\N.EXE", std::string(5000, 'x'));
  drive->addUnreadableFile("\\U.EXE", 5000);
  struct {
    const char* path;
    int64_t start;
  } cases[] = {
      {"C:\\N.EXE", 0},      // no marker anywhere
      {"C:\\V.EXE", 101},    // the marker lies before the start
      {"C:\\V.EXE", 9000},   // the start lies past the end
      {"C:\\U.EXE", 0},      // cannot be opened
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    char ver[6] = "?";
    searchVersion(ver, c.path, c.start, "Ver", 4);
    EXPECT_STREQ(ver, "*****");
  }
}

TEST_F(HeaderItemsTest, MarkerAtTheEndOfAFullWindowIsFoundWholeInTheNext) {
  // 2061 is 3 bytes before the end of the first 2064-byte window; the second
  // window of a search from 500 ends at 500 + 2048 + 2064.
  struct {
    int64_t start;
    size_t at;
  } cases[] = {{0, 2061}, {0, 2062}, {0, 2058}, {500, 500 + 2048 + 2061}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    drive = mountTestDrive();
    drive->addFile("\\V.EXE", fileWith(9000, c.at, "Ver1.23"));
    char ver[6] = "?";
    searchVersion(ver, "C:\\V.EXE", c.start, "Ver", 4);
    EXPECT_STREQ(ver, " 1.23");
  }
}

TEST_F(HeaderItemsTest, StartBeforeTheFileSearchesFromItsStart) {
  drive->addFile("\\V.COM", fileWith(300, 0, "Ver2.10"));
  char ver[6] = "?";
  searchVersion(ver, "C:\\V.COM", 300 - 2048, "Ver", 4);
  EXPECT_STREQ(ver, " 2.10");
}

TEST_F(HeaderItemsTest, MatchAtTheEndOfTheFileTakesWhatIsThere) {
  drive->addFile("\\V.COM", std::string(100, 'x') + "Ver3.");
  char ver[6] = "?";
  searchVersion(ver, "C:\\V.COM", 0, "Ver", 5);
  EXPECT_STREQ(ver, " 3.");
}

// --- byte routines ---

TEST(PrintableCopyTest, UnprintableBytesAreFilled) {
  const uint8_t source[] = {0x41, 0x00, 0xB1, 0x81, 0x42, 0x7E};
  char out[7];
  printableCopy(out, source, 6, '_');
  EXPECT_STREQ(out, "A_\xB1_B~");
}

TEST(PrintableCopyTest, ClassBoundaries) {
  const uint8_t source[] = {0x1F, 0x20, 0x7F, 0xA0, 0xA1, 0xDF, 0xE0, 0xFF};
  char out[9];
  printableCopy(out, source, 8, '_');
  EXPECT_STREQ(out, "_ __\xA1\xDF__");
}

TEST(ByteRoutinesTest, CompareIsUnsignedAndStopsAtCount) {
  const uint8_t a[] = {1, 2, 0x80, 9};
  const uint8_t b[] = {1, 2, 0x7F, 0};
  EXPECT_EQ(compareBytes(a, b, 2), 0);
  EXPECT_EQ(compareBytes(a, b, 3), 1);
  EXPECT_EQ(compareBytes(b, a, 4), -1);
}

}  // namespace
