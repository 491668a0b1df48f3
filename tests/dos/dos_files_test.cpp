#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/drives.h"
#include "memory_dos.h"

namespace {

class DosFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::unmountAllDrives();
    drive = mountMemoryDrive();
    dos::setCurrentDrive(2);
    drive->addDirectory("\\SUB");
    drive->addFile("\\SUB\\DATA.BIN", "0123456789");
    drive->addUnreadableFile("\\LOCKED.DAT", 100);
    drive->addShortFile("\\SHORT.DAT", 100, "abc");
    drive->addVolumeLabel("DISK1");
  }
  void TearDown() override { dos::unmountAllDrives(); }

  dos::MemoryDrive* drive = nullptr;
};

TEST_F(DosFilesTest, ReadSeekClose) {
  dos::Handle h = dos::openRead("sub\\data.bin");
  ASSERT_NE(h, dos::kNoHandle);
  char buffer[16];
  EXPECT_EQ(dos::readFile(h, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  ASSERT_TRUE(dos::seekFile(h, 8));
  EXPECT_EQ(dos::readFile(h, buffer, sizeof buffer), 2);
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_EQ(dos::readFile(h, buffer, sizeof buffer), 0);
  EXPECT_EQ(dos::writeFile(h, "x", 1), -1);  // opened for reading
  dos::closeFile(h);
  EXPECT_EQ(dos::readFile(h, buffer, 1), -1);
  EXPECT_FALSE(dos::seekFile(h, 0));
}

TEST_F(DosFilesTest, OpenRefusals) {
  const char* refused[] = {"\\SUB", "\\SUB\\.", "\\SUB\\..", "\\LOCKED.DAT", "\\NOSUCH.TXT",
                           "\\*.DAT", "\\DISK1", "\\SUB\\\\DATA.BIN", "Q:\\A", ""};
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    EXPECT_EQ(dos::openRead(path), dos::kNoHandle);
  }
}

TEST_F(DosFilesTest, ShortReadDeliversWhatThereIs) {
  dos::Handle h = dos::openRead("\\SHORT.DAT");
  ASSERT_NE(h, dos::kNoHandle);
  char buffer[100];
  EXPECT_EQ(dos::readFile(h, buffer, sizeof buffer), 3);
  dos::closeFile(h);
}

TEST_F(DosFilesTest, HandleTableIsFixed) {
  std::vector<dos::Handle> open;
  for (dos::Handle h; (h = dos::openRead("\\SUB\\DATA.BIN")) != dos::kNoHandle;) open.push_back(h);
  EXPECT_EQ(open.size(), 15u);  // twenty, less the five standard devices
  dos::closeFile(open.back());
  EXPECT_NE(dos::openRead("\\SUB\\DATA.BIN"), dos::kNoHandle);
  dos::closeAllFiles();
  EXPECT_EQ(dos::readFile(open.front(), nullptr, 0), -1);
}

TEST_F(DosFilesTest, CreateWriteRemove) {
  dos::Handle h = dos::createNew("sub\\telvo000.csv");
  ASSERT_NE(h, dos::kNoHandle);
  EXPECT_EQ(dos::writeFile(h, "a,b\r\n", 5), 5);
  EXPECT_EQ(dos::createNew("\\SUB\\TELVO000.CSV"), dos::kNoHandle);  // never replaced
  dos::closeFile(h);
  ASSERT_NE(drive->fileContent("\\SUB\\TELVO000.CSV"), nullptr);
  EXPECT_EQ(*drive->fileContent("\\SUB\\TELVO000.CSV"), "a,b\r\n");

  dos::FindRecord record;
  ASSERT_TRUE(dos::findFirst("\\SUB\\TELVO000.CSV", 0xFF, &record));
  EXPECT_EQ(record.size(), 5u);

  EXPECT_EQ(dos::createNew("\\SUB\\DATA.BIN"), dos::kNoHandle);
  EXPECT_EQ(dos::createNew("\\SUB"), dos::kNoHandle);
  EXPECT_EQ(dos::createNew("\\LONGERNAME.CSV"), dos::kNoHandle);
  EXPECT_EQ(dos::createNew("\\A*.CSV"), dos::kNoHandle);
  EXPECT_EQ(dos::createNew("\\NOSUCH\\A.CSV"), dos::kNoHandle);

  EXPECT_FALSE(dos::removeFile("\\SUB"));
  EXPECT_FALSE(dos::removeFile("\\DISK1"));
  EXPECT_TRUE(dos::removeFile("\\SUB\\TELVO000.CSV"));
  EXPECT_FALSE(dos::findFirst("\\SUB\\TELVO000.CSV", 0xFF, &record));
  EXPECT_FALSE(dos::removeFile("\\SUB\\TELVO000.CSV"));
}

TEST_F(DosFilesTest, MemoryDriveCountsListingsAndOpens) {
  dos::FindRecord record;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(dos::findFirst("\\SUB\\*.*", 0xFF, &record));
    dos::Handle h = dos::openRead("\\SUB\\DATA.BIN");
    dos::closeFile(h);
  }
  EXPECT_EQ(drive->listCalls(), 2);  // the root and \SUB, each built once
  EXPECT_EQ(drive->openCalls(), 3);
}

TEST_F(DosFilesTest, OpenFoundReadsTheEntryTheSearchHolds) {
  drive->addFile("\\SUB\\NEXT.BIN", "second");
  auto contentOf = [](dos::Handle h) {
    char buffer[16];
    long n = dos::readFile(h, buffer, sizeof buffer);
    dos::closeFile(h);
    return n < 0 ? std::string("<none>") : std::string(buffer, static_cast<size_t>(n));
  };
  dos::FindRecord record;
  ASSERT_TRUE(dos::findFirst("\\SUB\\*.BIN", 0xFF, &record));
  ASSERT_TRUE(dos::findNext(&record));
  ASSERT_STREQ(record.name(), "NEXT.BIN");
  // While its listing is cached the record decides, not the path.
  EXPECT_EQ(contentOf(dos::openFound(record, "\\SUB\\NOSUCH.BIN")), "second");

  // Once the directory has changed, its old listing is gone: the path decides.
  drive->addFile("\\SUB\\LATER.BIN", "third");
  EXPECT_EQ(contentOf(dos::openFound(record, "\\SUB\\NEXT.BIN")), "second");
  EXPECT_EQ(dos::openFound(record, "\\SUB\\NOSUCH.BIN"), dos::kNoHandle);

  // A record that holds no search opens by its path alone.
  dos::FindRecord blank{};
  EXPECT_EQ(contentOf(dos::openFound(blank, "\\SUB\\DATA.BIN")), "0123456789");

  // What the search found must still be a readable file.
  ASSERT_TRUE(dos::findFirst("\\SUB", 0xFF, &record));
  EXPECT_EQ(dos::openFound(record, "\\SUB"), dos::kNoHandle);
  ASSERT_TRUE(dos::findFirst("\\LOCKED.DAT", 0xFF, &record));
  EXPECT_EQ(dos::openFound(record, "\\LOCKED.DAT"), dos::kNoHandle);
}

// A file opened again by the same path is served from the listing it was
// found in, but never once that listing or its drive has gone.
TEST_F(DosFilesTest, ReopenedPathFollowsChanges) {
  auto firstByte = [](const char* path) {
    dos::Handle h = dos::openRead(path);
    char c = '-';
    if (h != dos::kNoHandle && dos::readFile(h, &c, 1) != 1) c = '?';
    dos::closeFile(h);
    return c;
  };
  EXPECT_EQ(firstByte("C:\\SUB\\DATA.BIN"), '0');
  EXPECT_EQ(firstByte("C:\\SUB\\DATA.BIN"), '0');
  ASSERT_TRUE(dos::removeFile("C:\\SUB\\DATA.BIN"));
  EXPECT_EQ(firstByte("C:\\SUB\\DATA.BIN"), '-');

  drive->addFile("\\SUB\\DATA.BIN", "new");
  EXPECT_EQ(firstByte("C:\\SUB\\DATA.BIN"), 'n');
  dos::unmountAllDrives();
  dos::MemoryDrive* other = mountMemoryDrive();
  other->addDirectory("\\SUB");
  other->addFile("\\SUB\\DATA.BIN", "xyz");
  EXPECT_EQ(firstByte("C:\\SUB\\DATA.BIN"), 'x');
}

}  // namespace

// readFoundHead opens what openFound opens: the record's entry while its
// listing is cached, else the path; nothing that is not a readable file;
// nothing while every handle is taken, though it keeps none itself.
TEST_F(DosFilesTest, ReadFoundHeadReadsWhatOpenFoundOpens) {
  drive->addFile("\\SUB\\NEXT.BIN", "second");
  auto head = [](const dos::FindRecord& record, const char* path, size_t count = 16) {
    char buffer[16];
    long n = dos::readFoundHead(record, path, buffer, count);
    return n < 0 ? std::string("<none>") : std::string(buffer, static_cast<size_t>(n));
  };
  dos::FindRecord record;
  ASSERT_TRUE(dos::findFirst("\\SUB\\*.BIN", 0xFF, &record));
  ASSERT_TRUE(dos::findNext(&record));
  ASSERT_STREQ(record.name(), "NEXT.BIN");
  EXPECT_EQ(head(record, "\\SUB\\NOSUCH.BIN"), "second");
  EXPECT_EQ(head(record, "C:\\SUB\\NOSUCH.BIN", 3), "sec");
  // The same full path opened again is the entry just read.
  dos::Handle again = dos::openRead("C:\\SUB\\NOSUCH.BIN");
  EXPECT_NE(again, dos::kNoHandle);
  dos::closeFile(again);

  drive->addFile("\\SUB\\LATER.BIN", "third");
  EXPECT_EQ(head(record, "\\SUB\\NEXT.BIN"), "second");
  EXPECT_EQ(head(record, "\\SUB\\NOSUCH.BIN"), "<none>");
  dos::FindRecord blank{};
  EXPECT_EQ(head(blank, "\\SUB\\DATA.BIN"), "0123456789");
  ASSERT_TRUE(dos::findFirst("\\SUB", 0xFF, &record));
  EXPECT_EQ(head(record, "\\SUB"), "<none>");
  ASSERT_TRUE(dos::findFirst("\\LOCKED.DAT", 0xFF, &record));
  EXPECT_EQ(head(record, "\\LOCKED.DAT"), "<none>");
  ASSERT_TRUE(dos::findFirst("\\SHORT.DAT", 0xFF, &record));
  EXPECT_EQ(head(record, "\\SHORT.DAT"), "abc");

  // With every handle taken it opens nothing, and afterwards every handle
  // is free again.
  ASSERT_TRUE(dos::findFirst("\\SUB\\DATA.BIN", 0xFF, &record));
  std::vector<dos::Handle> taken;
  for (dos::Handle h; (h = dos::openRead("\\SUB\\DATA.BIN")) != dos::kNoHandle;) taken.push_back(h);
  EXPECT_EQ(head(record, "\\SUB\\DATA.BIN"), "<none>");
  for (dos::Handle h : taken) dos::closeFile(h);
  EXPECT_EQ(head(record, "\\SUB\\DATA.BIN"), "0123456789");
  for (size_t i = 0; i < taken.size(); ++i) taken[i] = dos::openRead("\\SUB\\DATA.BIN");
  EXPECT_EQ(std::count(taken.begin(), taken.end(), dos::kNoHandle), 0);
  for (dos::Handle h : taken) dos::closeFile(h);
}
