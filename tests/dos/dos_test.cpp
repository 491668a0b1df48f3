#include "dos/dos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/drives.h"
#include "memory_dos.h"

namespace {

class DosFindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::unmountAllDrives();
    drive = mountMemoryDrive();
    dos::setCurrentDrive(2);
    drive->addVolumeLabel("JUSTSYST.EM1");
    drive->addFile("\\ZETA.TXT", "z", 0x2021, 0x1234);
    drive->addDirectory("\\SUB", 0x1B00, 0x0800);
    drive->addFile("\\HIDDEN.SYS", "h", 0x1AFC, 0x6000, dos::kAttrHidden | dos::kAttrArchive);
    drive->addFile("\\SYSTEM.SYS", "s", 0x1AFC, 0x6000, dos::kAttrSystem);
    drive->addFile("\\README", "r");
    drive->addFile("\\ALPHA.DOC", "alpha");
    drive->addFile("\\SUB\\INNER.DOC", "in");
  }
  void TearDown() override { dos::unmountAllDrives(); }

  std::vector<std::string> find(const char* pattern, uint8_t mask) {
    std::vector<std::string> names;
    dos::FindRecord record;
    for (bool found = dos::findFirst(pattern, mask, &record); found;
         found = dos::findNext(&record)) {
      names.push_back(record.name());
    }
    return names;
  }

  dos::MemoryDrive* drive = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(DosFindTest, MaskRules) {
  EXPECT_EQ(find("\\*.*", 0xFF),
            (Names{"JUSTSYST.EM1", "ZETA.TXT", "SUB", "HIDDEN.SYS", "SYSTEM.SYS", "README",
                   "ALPHA.DOC"}));
  EXPECT_EQ(find("\\*.*", 0x00), (Names{"ZETA.TXT", "README", "ALPHA.DOC"}));
  EXPECT_EQ(find("\\*.*", dos::kAttrDirectory), (Names{"ZETA.TXT", "SUB", "README", "ALPHA.DOC"}));
  EXPECT_EQ(find("\\*.*", dos::kAttrHidden | dos::kAttrSystem),
            (Names{"ZETA.TXT", "HIDDEN.SYS", "SYSTEM.SYS", "README", "ALPHA.DOC"}));
  EXPECT_EQ(find("\\*.*", dos::kAttrVolume), (Names{"JUSTSYST.EM1"}));
}

TEST_F(DosFindTest, DirectorySearchPassesOverAllButDirectories) {
  drive->addDirectory("\\HID", 0x1B00, 0x0800, dos::kAttrDirectory | dos::kAttrHidden);
  drive->addDirectory("\\SUB\\DEEP", 0x1B00, 0x0800);
  auto directories = [](const char* pattern) {
    Names names;
    dos::FindRecord record;
    for (bool found = dos::findFirstDirectory(pattern, &record); found; found = dos::findNext(&record)) {
      EXPECT_TRUE(record.attribute() & dos::kAttrDirectory) << record.name();
      names.push_back(record.name());
    }
    return names;
  };
  EXPECT_EQ(directories("\\*.*"), (Names{"SUB", "HID"}));
  EXPECT_EQ(directories("\\SUB\\*.*"), (Names{".", "..", "DEEP"}));
  EXPECT_EQ(directories("\\H*.*"), (Names{"HID"}));
  EXPECT_EQ(directories("\\*.TXT"), Names{});
}

TEST_F(DosFindTest, RecordNameIsZeroPaddedAfterALongerOne) {
  dos::FindRecord record;
  ASSERT_TRUE(dos::findFirst("\\*.*", 0xFF, &record));
  do {
    const std::string name = record.name();
    ASSERT_LE(name.size(), 12u);
    for (size_t i = name.size(); i < 13; ++i) EXPECT_EQ(record.bytes[30 + i], 0) << name << " at " << i;
  } while (dos::findNext(&record));
}

TEST_F(DosFindTest, Patterns) {
  EXPECT_EQ(find("*.DOC", 0xFF), (Names{"ALPHA.DOC"}));
  EXPECT_EQ(find("README.", 0xFF), (Names{"README"}));
  EXPECT_EQ(find("*", 0xFF), (Names{"SUB", "README"}));
  // "?" matches the padding too: names of up to five characters.
  EXPECT_EQ(find("?????.*", 0xFF), (Names{"ZETA.TXT", "SUB", "ALPHA.DOC"}));
  EXPECT_EQ(find("alpha.doc", 0xFF), (Names{"ALPHA.DOC"}));
  EXPECT_EQ(find("*.XYZ", 0xFF), Names{});
  EXPECT_EQ(find("C:\\", 0xFF), Names{});
}

TEST_F(DosFindTest, SubdirectoryListsDotsFirstWithItsOwnTime) {
  EXPECT_EQ(find("sub\\*.*", 0xFF), (Names{".", "..", "INNER.DOC"}));
  dos::FindRecord record;
  ASSERT_TRUE(dos::findFirst("C:\\SUB\\..", 0xFF, &record));
  EXPECT_STREQ(record.name(), "..");
  EXPECT_EQ(record.attribute(), dos::kAttrDirectory);
  EXPECT_EQ(record.date(), 0x1B00);
  EXPECT_EQ(record.time(), 0x0800);
  EXPECT_EQ(record.size(), 0u);
}

TEST_F(DosFindTest, RecordCarriesTheEntry) {
  dos::FindRecord record;
  ASSERT_TRUE(dos::findFirst("ZETA.TXT", 0xFF, &record));
  EXPECT_EQ(record.attribute(), dos::kAttrArchive);
  EXPECT_EQ(record.date(), 0x2021);
  EXPECT_EQ(record.time(), 0x1234);
  EXPECT_EQ(record.size(), 1u);
  EXPECT_FALSE(dos::findNext(&record));
  EXPECT_FALSE(dos::findNext(&record));
}

TEST_F(DosFindTest, NestedSearchesKeepTheirPlace) {
  // A walk keeps the parent's search open while it lists a subdirectory.
  dos::FindRecord outer, inner;
  ASSERT_TRUE(dos::findFirst("\\*.*", dos::kAttrDirectory, &outer));
  Names seen;
  do {
    seen.push_back(outer.name());
    if (outer.attribute() & dos::kAttrDirectory) {
      ASSERT_TRUE(dos::findFirst("\\SUB\\*.DOC", 0xFF, &inner));
      EXPECT_STREQ(inner.name(), "INNER.DOC");
    }
  } while (dos::findNext(&outer));
  EXPECT_EQ(seen, (Names{"ZETA.TXT", "SUB", "README", "ALPHA.DOC"}));
  EXPECT_EQ(drive->listCalls(), 2);
}

TEST_F(DosFindTest, SearchEndsWhenItsListingIsGone) {
  dos::FindRecord record;
  ASSERT_TRUE(dos::findFirst("\\*.*", 0xFF, &record));
  drive->addFile("\\LATE.TXT", "x");  // the root changes: its listing is rebuilt
  EXPECT_FALSE(dos::findNext(&record));
  dos::FindRecord blank{};
  EXPECT_FALSE(dos::findNext(&blank));
}

TEST_F(DosFindTest, BadPathsFindNothing) {
  EXPECT_EQ(find("\\NOSUCH\\*.*", 0xFF), Names{});
  EXPECT_EQ(find("\\README\\*.*", 0xFF), Names{});  // a file is no directory
  EXPECT_EQ(find("C:\\\\SUB\\*.*", 0xFF), Names{});
  EXPECT_EQ(find("Q:\\*.*", 0xFF), Names{});
  EXPECT_EQ(find("\\..\\*.*", 0xFF), Names{});
}

class DosDirectoryTest : public DosFindTest {};

std::string current(int drive) {
  char out[64];
  return dos::currentDirectory(drive, out) ? std::string(out) : std::string("<fail>");
}

TEST_F(DosDirectoryTest, SetAndReadBack) {
  drive->addDirectory("\\SUB\\DEEP");
  EXPECT_EQ(current(0), "");
  EXPECT_TRUE(dos::setCurrentDirectory("sub\\deep"));
  EXPECT_EQ(current(0), "SUB\\DEEP");
  EXPECT_EQ(current(3), "SUB\\DEEP");
  EXPECT_TRUE(dos::setCurrentDirectory(".."));
  EXPECT_EQ(current(0), "SUB");
  EXPECT_TRUE(dos::setCurrentDirectory(".\\DEEP\\..\\..\\SUB\\"));
  EXPECT_EQ(current(0), "SUB");
  EXPECT_EQ(find("*.DOC", 0xFF), (Names{"INNER.DOC"}));
  EXPECT_TRUE(dos::setCurrentDirectory("C:\\"));
  EXPECT_EQ(current(0), "");
}

TEST_F(DosDirectoryTest, SecondByteBackslashIsNoSeparator) {
  drive->addDirectory("\\\x95\x5C");  // 表
  drive->addDirectory("\\\x95\x5C\\\x83\x61");  // 表\ヂ: a pair ending in "a"
  drive->addFile("\\\x95\x5C\\\x83\x61\\F.TXT", "f");
  EXPECT_TRUE(dos::setCurrentDirectory("\\\x95\x5C\\\x83\x61"));
  EXPECT_EQ(current(0), "\x95\x5C\\\x83\x61");
  EXPECT_EQ(find("f.txt", 0xFF), (Names{"F.TXT"}));
  EXPECT_TRUE(dos::setCurrentDirectory(".."));
  EXPECT_EQ(current(0), "\x95\x5C");
}

// Each pattern is resolved right after the one before it, most of them
// going on below or beside its directory, yet each finds what it names.
TEST_F(DosDirectoryTest, APathBelowOrBesideTheLastOneFindsWhatItNames) {
  drive->addDirectory("\\SUB\\DEEP");
  drive->addFile("\\SUB\\DEEP\\LAST.TXT", "l");
  drive->addDirectory("\\SUB\\SIDE");
  drive->addFile("\\SUB\\SIDE\\NEXT.TXT", "n");
  drive->addDirectory("\\\x95\x5C");
  drive->addDirectory("\\\x95\x5C\\\x83\x61");
  drive->addFile("\\\x95\x5C\\\x83\x61\\F.TXT", "f");
  struct Case {
    const char* pattern;
    Names names;
  } cases[] = {
      {"\\SUB\\*.DOC", {"INNER.DOC"}},
      {"\\SUB\\DEEP\\*.TXT", {"LAST.TXT"}},
      {"\\SUB\\DEEP\\..\\*.DOC", {"INNER.DOC"}},
      {"\\SUB\\DEEP\\..\\DEEP\\*.TXT", {"LAST.TXT"}},
      {"\\SUB\\DEEP\\..\\DEEP\\NOSUCH\\*.*", {}},
      {"\\SUB\\DEEP\\..\\DEEP\\*.TXT", {"LAST.TXT"}},
      {"SUB\\DEEP\\*.TXT", {"LAST.TXT"}},
      {"\\\x95\x5C\\*.*", {".", "..", "\x83\x61"}},
      {"\\\x95\x5C\\\x83\x61\\*.TXT", {"F.TXT"}},
      {"\\\x95\x5C\\\x83\x61\\..\\..\\SUB\\*.DOC", {"INNER.DOC"}},
      {"\\SUB\\SIDE\\*.TXT", {"NEXT.TXT"}},
      {"\\SUB\\DEEP\\*.TXT", {"LAST.TXT"}},
      {"\\SUB\\SIDE\\*.TXT", {"NEXT.TXT"}},
      {"\\SUB\\*.DOC", {"INNER.DOC"}},
      {"\\SUB\\SIDE\\NOSUCH\\*.*", {}},
      {"\\SUB\\DEEP\\*.TXT", {"LAST.TXT"}},
      {"\\\x95\x5C\\\x83\x61\\*.TXT", {"F.TXT"}},
      {"\\\x95\x5C\\*.*", {".", "..", "\x83\x61"}},
      {"\\*.DOC", {"ALPHA.DOC"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(find(c.pattern, dos::kAttrDirectory), c.names);
  }
}

TEST_F(DosDirectoryTest, FailuresLeaveTheDirectory) {
  ASSERT_TRUE(dos::setCurrentDirectory("\\SUB"));
  const char* bad[] = {"\\NOSUCH", "\\README", "\\..", "..\\..", "\\SUB\\\\", "\\SUB\\*",
                       "\\SUB\\INNER.DOC", "Q:\\"};
  for (const char* path : bad) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(dos::setCurrentDirectory(path));
    EXPECT_EQ(current(0), "SUB");
  }
}

TEST_F(DosDirectoryTest, OtherDrivesKeepTheirOwn) {
  dos::MemoryDrive* d = mountMemoryDrive(3);
  d->addDirectory("\\X");
  EXPECT_TRUE(dos::setCurrentDirectory("d:x"));
  EXPECT_EQ(dos::currentDrive(), 2);
  EXPECT_EQ(current(4), "X");
  EXPECT_EQ(current(0), "");
  EXPECT_EQ(find("D:*.*", 0xFF), (Names{".", ".."}));
  EXPECT_EQ(current(1), "<fail>");   // A: maps to nothing
  EXPECT_EQ(current(27), "<fail>");
}

TEST_F(DosDirectoryTest, Limits) {
  // Seven levels of eight letters: 62 characters of directory text.
  std::string dir;
  for (int i = 0; i < 7; ++i) {
    dir += "\\ABCDEFG" + std::to_string(i);
    drive->addDirectory(dir.c_str());
  }
  drive->addDirectory((dir + "\\X").c_str());  // 64 characters: one too many
  EXPECT_TRUE(dos::setCurrentDirectory(dir.c_str()));
  EXPECT_EQ(current(0).size(), 62u);
  EXPECT_FALSE(dos::setCurrentDirectory("X"));
  EXPECT_EQ(current(0).size(), 62u);
  EXPECT_TRUE(dos::setCurrentDirectory("\\"));
  std::string path = "\\";
  for (int i = 0; i < 11; ++i) path += "SUB\\..\\";
  path += "S";  // 79 characters
  drive->addDirectory("\\S");
  EXPECT_TRUE(dos::setCurrentDirectory(path.c_str()));
  EXPECT_EQ(current(0), "S");
  EXPECT_FALSE(dos::setCurrentDirectory((path + "\\.").c_str()));
}

TEST_F(DosDirectoryTest, DiskServices) {
  dos::AllocationInfo info{};
  EXPECT_FALSE(dos::allocationInfo(0, &info));
  drive->setAllocation({2, 0xF9, 713, 512});
  ASSERT_TRUE(dos::allocationInfo(3, &info));
  EXPECT_EQ(info.mediaByte, 0xF9);
  EXPECT_EQ(info.clusters, 713);
  drive->setSector(5, "BOOT");
  char sector[8];
  ASSERT_TRUE(dos::absoluteRead(2, 5, sector, sizeof sector));
  EXPECT_EQ(std::string(sector, 8), std::string("BOOT\0\0\0\0", 8));
  EXPECT_FALSE(dos::absoluteRead(2, 6, sector, sizeof sector));
  EXPECT_FALSE(dos::absoluteRead(0, 5, sector, sizeof sector));
}

}  // namespace
