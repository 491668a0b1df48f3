#include "search/walker.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/paged_console.h"
#include "console/texts.h"
#include "dos/console_io.h"
#include "dos/drives.h"
#include "dos/memory_drive.h"
#include "search/search_from_path.h"

namespace {

// Records what a walk hands over: each entry as "dir|name+ext|path", each
// end of a directory as "end".
class Recorder final : public EntryVisitor {
 public:
  void visitEntry(const SearchSpec&, FileEntry& entry, HeadBuffer&, const char* fullPath) override {
    seen.push_back(std::string(entry.dir) + "|" + entry.name + entry.ext + "|" + fullPath);
  }
  void endDirectory() override { seen.push_back("end"); }
  std::vector<std::string> seen;
};

using Seen = std::vector<std::string>;

class WalkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = std::make_unique<dos::MemoryDrive>();
    c->addFile("\\A.DOC", "a");
    c->addDirectory("\\SUB");
    c->addFile("\\SUB\\B.DOC", "b");
    c->addFile("\\SUB\\C.TXT", "c");
    c->addDirectory("\\SUB\\DEEP");
    c->addFile("\\SUB\\DEEP\\D.DOC", "d");
    c->addDirectory("\\JUST5");
    c->addFile("\\JUST5\\E.DOC", "e");
    dos::mountDrive(2, std::move(c));
    dos::setCurrentDrive(2);
    dos::useTestConsole("", "");
    setQuiet(false);
  }
  void TearDown() override { dos::unmountAllDrives(); }

  Seen walked(SearchMode mode, const char* path) {
    Recorder recorder;
    walk(mode, specOf(path), recorder);
    return recorder.seen;
  }
};

// Every matching entry with its directory and full path, every directory
// closed, in pre-order; directories that do not match are still entered.
TEST_F(WalkerTest, VisitsMatchingEntriesOfEveryDirectoryInPreOrder) {
  EXPECT_EQ(walked(SearchMode::OneDirectory, "C:\\SUB\\*.DOC"), (Seen{"C:\\SUB\\|B.DOC|C:\\SUB\\B.DOC", "end"}));
  EXPECT_EQ(walked(SearchMode::Tree, "C:\\*.DOC"),
            (Seen{"C:\\|A.DOC|C:\\A.DOC", "end", "C:\\SUB\\|B.DOC|C:\\SUB\\B.DOC", "end",
                  "C:\\SUB\\DEEP\\|D.DOC|C:\\SUB\\DEEP\\D.DOC", "end", "C:\\JUST5\\|E.DOC|C:\\JUST5\\E.DOC",
                  "end"}));
}

// /H: the root alone, then the table's directories that exist, with their
// subdirectories; the pattern given plays no part.
TEST_F(WalkerTest, InstallDirectoriesAreTheRootThenTheTable) {
  EXPECT_EQ(walked(SearchMode::InstallDirectories, "C:\\SUB\\*.TXT"),
            (Seen{"C:\\|A.DOC|C:\\A.DOC", "C:\\|SUB|C:\\SUB", "C:\\|JUST5|C:\\JUST5", "end",
                  "C:\\JUST5\\|.|C:\\JUST5\\.", "C:\\JUST5\\|..|C:\\JUST5\\..", "C:\\JUST5\\|E.DOC|C:\\JUST5\\E.DOC",
                  "end"}));
}

// A directory that cannot be read is passed over with a warning that names
// it and the cause; the walk goes on with the next one.
TEST_F(WalkerTest, UnreadableDirectoryIsToldAndPassedOver) {
  static_cast<dos::MemoryDrive*>(dos::driveAt(2))->refuseListing("\\SUB", EACCES);
  for (SearchMode mode : {SearchMode::Tree, SearchMode::InstallDirectories}) {
    dos::useTestConsole("", "");
    Seen seen = walked(mode, mode == SearchMode::Tree ? "C:\\*.DOC" : "C:\\*.*");
    if (mode == SearchMode::Tree) {
      EXPECT_EQ(seen, (Seen{"C:\\|A.DOC|C:\\A.DOC", "end", "end", "C:\\JUST5\\|E.DOC|C:\\JUST5\\E.DOC", "end"}));
    }
    char told[256];
    std::snprintf(told, sizeof told, text::get(text::Msg::DirectorySkipped), "C:\\SUB", std::strerror(EACCES));
    EXPECT_EQ(dos::testOutput(dos::Stream::Err), mode == SearchMode::Tree ? told : "");
  }
}

}  // namespace
