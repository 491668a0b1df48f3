#include "judge/judge.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "judge/test_drive.h"

namespace {

std::string codeText(const uint8_t (&code)[4]) {
  return std::string(reinterpret_cast<const char*>(code), 4);
}

// A unified header of `size` bytes: the key code at 60, the update date at
// 21, the recorded size at 24 (the file's own by default) and a title at 64.
std::string unifiedFile(size_t size, const uint8_t (&code)[4], const std::string& date = "",
                        const std::string& title = "") {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < 16 && i < size; ++i) bytes[i] = static_cast<char>('a' + i);
  if (size >= 28) putU32(&bytes, 24, static_cast<uint32_t>(size));
  if (!date.empty()) putBytes(&bytes, 21, date);
  putBytes(&bytes, 60, codeText(code).substr(0, size - 60));
  if (!title.empty()) putBytes(&bytes, 64, title);
  return bytes;
}

class JudgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive = mountTestDrive();
    std::memset(&head, 0x77, sizeof head);
    head.length = 5;
  }
  void TearDown() override { dos::unmountAllDrives(); }

  // Judges the entry `name` of the root, as the walker hands it over.
  FileEntry judged(const char* name) {
    FileEntry entry;
    std::memset(&entry, '#', sizeof entry);
    std::string path = std::string("C:\\") + name;
    EXPECT_TRUE(dos::findFirst(path.c_str(), dos::kAttrAll, &entry.findRecord)) << name;
    int before = drive->openCalls();
    check = judge(&entry, &head, path.c_str());
    opens = drive->openCalls() - before;
    return entry;
  }

  void expectDefaults(const FileEntry& entry) {
    EXPECT_STREQ(entry.sizeVerdict, "  ");
    EXPECT_STREQ(entry.upDateText, "********");
    EXPECT_STREQ(entry.ver, "*****");
    EXPECT_STREQ(entry.innerVer, "********");
  }

  dos::MemoryDrive* drive = nullptr;
  HeadBuffer head;
  int opens = 0;
  ReleaseCheck check = ReleaseCheck::NotNeeded;
};

TEST_F(JudgeTest, DirectoriesAndLabelsAreKindZeroWithoutOpening) {
  drive->addDirectory("\\SUB");
  drive->addVolumeLabel("DISK1");
  for (const char* name : {"SUB", "DISK1"}) {
    SCOPED_TRACE(name);
    FileEntry entry = judged(name);
    EXPECT_EQ(entry.kind, kKindDirectory);
    EXPECT_STREQ(entry.sizeVerdict, "");
    EXPECT_STREQ(entry.upDateText, "");
    EXPECT_STREQ(entry.ver, "");
    EXPECT_STREQ(entry.innerVer, "");
    EXPECT_STREQ(entry.title, "");
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(head.length, 5);
    EXPECT_EQ(head.bytes[0], 0x77);
  }
}

TEST_F(JudgeTest, UnreadableFilesAreKindMinusOne) {
  drive->addFile("\\EMPTY.DAT", "");
  drive->addUnreadableFile("\\LOCKED.DAT", 300);
  drive->addShortFile("\\SHORT.DAT", 300, std::string(120, 'z'));
  struct {
    const char* name;
    const char* title;
    int opens;
    int length;  // of the head after the call
  } cases[] = {
      {"EMPTY.DAT", "file-size 0byte", 0, 5},
      {"LOCKED.DAT", "can't open file", 1, 5},
      {"SHORT.DAT", "file read-error", 1, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileEntry entry = judged(c.name);
    EXPECT_EQ(entry.kind, kKindUnreadable);
    EXPECT_STREQ(entry.title, c.title);
    expectDefaults(entry);
    EXPECT_EQ(opens, c.opens);
    EXPECT_EQ(head.length, c.length);
  }
  EXPECT_EQ(head.bytes[119], 'z');
}

// One buffer serves a whole directory: whatever the files before left in
// it, the bytes past a file's head are zeros, a short read's included.
TEST_F(JudgeTest, BytesPastTheHeadAreZeroWhateverCameBefore) {
  drive->addFile("\\LONG.DAT", std::string(3000, 'x'));
  drive->addFile("\\MID.DAT", std::string(700, 'm'));
  drive->addShortFile("\\SHORT.DAT", 1000, std::string(300, 's'));
  drive->addFile("\\TINY.DAT", "t");
  const char* kOrder[] = {"TINY.DAT", "LONG.DAT", "MID.DAT", "SHORT.DAT", "TINY.DAT", "LONG.DAT", "TINY.DAT"};
  for (const char* name : kOrder) {
    SCOPED_TRACE(name);
    judged(name);
    ASSERT_GT(head.length, 0);
    EXPECT_EQ(head.bytes[head.length - 1], static_cast<uint8_t>(name[0] == 'L' ? 'x' : std::tolower(name[0])));
    for (int i = head.length; i < kHeadBufferSize; ++i) ASSERT_EQ(head.bytes[i], 0) << "at " << i;
  }
}

TEST_F(JudgeTest, CurrentCodeWithoutTitleIsKindOne) {
  std::string bytes = unifiedFile(124, kCurrentCode, "\xFF\xFF\xFF");  // date never tested
  drive->addFile("\\DOC.JS", bytes);
  FileEntry entry = judged("DOC.JS");
  EXPECT_EQ(entry.kind, kKindUnified);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(entry.header), 64), bytes.substr(0, 64));
  EXPECT_STREQ(entry.title, "");
  EXPECT_STREQ(entry.sizeVerdict, "OK");
  EXPECT_STREQ(entry.ver, "*****");
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(head.length, 124);
  EXPECT_EQ(head.bytes[124], 0);  // the rest of the buffer no longer holds 0x77
}

TEST_F(JudgeTest, TitleIsCutAtSixtyBytesAndToWhatWasRead) {
  drive->addFile("\\FULL.JS", unifiedFile(300, kCurrentCode, "", std::string(70, 'T')));
  drive->addFile("\\CUT.JS", unifiedFile(100, kCurrentCode, "", std::string(36, 'U')));
  FileEntry full = judged("FULL.JS");
  EXPECT_EQ(std::string(full.title), std::string(60, 'T'));
  // The head still holds T's of the earlier file beyond the 100 bytes read.
  FileEntry cut = judged("CUT.JS");
  EXPECT_EQ(std::string(cut.title), std::string(36, 'U'));
}

TEST_F(JudgeTest, SixtyThreeBytesNeverMakeAUnifiedFile) {
  drive->addFile("\\LONG.JS", unifiedFile(64, kCurrentCode));
  drive->addFile("\\SHORT.JS", unifiedFile(63, kCurrentCode));
  ASSERT_EQ(judged("LONG.JS").kind, kKindUnified);
  FileEntry entry = judged("SHORT.JS");
  EXPECT_EQ(entry.kind, kKindUnknown);
  EXPECT_STREQ(entry.title, "non-just-form!!");
  expectDefaults(entry);
  EXPECT_EQ(head.length, 63);
}

TEST_F(JudgeTest, OlderFormatNeedsAValidUpdateDate) {
  struct {
    const uint8_t (&code)[4];
    std::string date;
    int16_t kind;
  } cases[] = {
      {kZeroCode, "\x93\x10\x05", kKindUnifiedOld},  // BCD, October
      {kZeroCode, "\x93\x13\x05", kKindUnknown},     // 0x13 is no month
      {kOlderCode, "\x89\x01\x31", kKindUnifiedOld},
      {kOlderCode, "\x99\x12\x32", kKindUnknown},  // 0x32 is no day
      {kZeroCode, "\x88\x07\x28", kKindUnknown},   // BCD 1988
      {kZeroCode, std::string("\x5D\x07\x1C", 3), kKindUnifiedOld},  // 93, 7, 28
      {kOlderCode, std::string("\x63\x0C\x1F", 3), kKindUnifiedOld},  // 99, 12, 31
      {kZeroCode, std::string("\x58\x07\x1C", 3), kKindUnknown},      // 88
      {kZeroCode, std::string("\x5D\x0D\x01", 3), kKindUnknown},      // month 13
      {kZeroCode, std::string("\x5D\x01\x00", 3), kKindUnknown},      // day 0
      {kAllOnes, "\x93\x10\x05", kKindUnknown},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(i);
    std::string name = "OLD" + std::to_string(i++) + ".JS";
    drive->addFile(("\\" + name).c_str(), unifiedFile(200, c.code, c.date, "Old title"));
    FileEntry entry = judged(name.c_str());
    EXPECT_EQ(entry.kind, c.kind);
    EXPECT_STREQ(entry.title, c.kind == kKindUnifiedOld ? "Old title" : "non-just-form!!");
    EXPECT_STREQ(entry.sizeVerdict, c.kind == kKindUnifiedOld ? "OK" : "  ");
  }
}

TEST_F(JudgeTest, SizeVerdictComesFromTheRecordedSize) {
  std::string bytes = unifiedFile(3000, kZeroCode, "\x95\x04\x01", "Long");
  putU32(&bytes, 24, 200);
  drive->addFile("\\PADDED.JS", bytes);
  FileEntry entry = judged("PADDED.JS");
  EXPECT_EQ(entry.kind, kKindUnifiedOld);
  EXPECT_STREQ(entry.sizeVerdict, "Nu");
  EXPECT_EQ(opens, 2);  // the judge's one open, and the size check's
  EXPECT_EQ(head.length, kHeadBufferSize);
}

}  // namespace
