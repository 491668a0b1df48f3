#include "listing/entry_pipeline.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// The head of a unified-format file: the current key code (kind 1), or an
// empty key code with a valid U-Date (kind 2); the title follows at 64.
std::string unifiedFile(bool older, const std::string& title) {
  std::string head(64, '\0');
  if (older) {
    head[21] = '\x93';
    head[22] = '\x05';
    head[23] = '\x27';
  } else {
    head.replace(60, 4, "\x19\x89\x02\x22");
  }
  return head + title + '\0';
}

// One directory's block of the listing: the directory of its "PATH = " line,
// its header line and the names of its rows.
struct Block {
  std::string path;
  std::string header;
  std::vector<std::string> names;
};

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Parses the whole output into blocks; every line must belong to one, so a
// stray or missing line fails the parse.
std::vector<Block> parseBlocks(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(out.substr(start, end - start));
  EXPECT_EQ(start, out.size()) << "output ends inside a line";
  std::vector<Block> blocks;
  size_t i = 0;
  while (i < lines.size()) {
    Block block;
    const std::string label = "PATH = ";
    EXPECT_EQ(lines[i].substr(0, label.size()), label) << "line " << i;
    if (lines[i].substr(0, label.size()) != label) return blocks;
    block.path = lines[i].substr(label.size());
    EXPECT_LT(i + 3, lines.size());
    if (i + 3 >= lines.size()) return blocks;
    EXPECT_EQ(lines[i + 1], "");
    block.header = lines[i + 2];
    EXPECT_EQ(lines[i + 3].substr(0, 12), "------------");
    i += 4;
    while (i < lines.size() && !lines[i].empty()) {
      block.names.push_back(trimRight(lines[i].substr(0, 8)) + trimRight(lines[i].substr(8, 4)));
      ++i;
    }
    EXPECT_LT(i, lines.size()) << "block of " << block.path << " not closed by an empty line";
    ++i;
    blocks.push_back(block);
  }
  return blocks;
}

// A walk of `mode` through the pipeline, writing `layout`; the counters it
// kept.
RunCounters list(SearchMode mode, const SearchSpec& spec, OutputLayout layout = OutputLayout::Versions) {
  OutputOptions output{};
  output.layout = layout;
  VersionList versions;
  UnknownReleases releases(versions);
  ArchiveQueue archives;
  ExportFile exportFile;
  EntryPipeline pipeline(output, releases, archives, exportFile);
  walk(mode, spec, pipeline);
  return pipeline.counters();
}

void expectCounters(const RunCounters& c, int entries, int files, int unified) {
  EXPECT_EQ(c.entriesShown, entries);
  EXPECT_EQ(c.filesShown, files);
  EXPECT_EQ(c.unifiedShown, unified);
}

using Names = std::vector<std::string>;

class EntryPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = std::make_unique<dos::MemoryDrive>();
    c->addVolumeLabel("MYDISK");
    c->addFile("\\README", "plain text");
    c->addFile("\\UNI1.JS", unifiedFile(false, "ROOT TITLE"));
    c->addDirectory("\\SUB");
    c->addDirectory("\\EMPTY");
    c->addFile("\\SUB\\A.DOC", unifiedFile(false, "A TITLE"));
    c->addFile("\\SUB\\B.TXT", "plain");
    c->addFile("\\SUB\\ZERO.DAT", "");
    c->addDirectory("\\SUB\\DEEP");
    c->addFile("\\SUB\\DEEP\\C.DOC", unifiedFile(true, "C TITLE"));
    dos::mountDrive(2, std::move(c));
    dos::setCurrentDrive(2);
    dos::useTestConsole("", "");
    setQuiet(false);
  }
  void TearDown() override { dos::unmountAllDrives(); }

  static std::string out() { return dos::testOutput(dos::Stream::Out); }
};

const char kVersionHeader[] = "  Filename       Size     Dir-Date   Up-Date   Ver.  InnerVer.      Title";
const char kTitleHeader[] = "  Filename     Size     Date    Time                  Title";

TEST_F(EntryPipelineTest, PlainListingIsOneBlock) {
  RunCounters counters = list(SearchMode::OneDirectory, specOf("C:\\SUB\\*.*"));
  std::vector<Block> blocks = parseBlocks(out());
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].path, "C:\\SUB");
  EXPECT_EQ(blocks[0].header, kVersionHeader);
  EXPECT_EQ(blocks[0].names, (Names{".", "..", "A.DOC", "B.TXT", "ZERO.DAT", "DEEP"}));
  // The dots and DEEP are entries, not files; the empty file (kind -1) is one.
  expectCounters(counters, 6, 3, 1);
}

TEST_F(EntryPipelineTest, RootShowsVolumeLabelAndRootPath) {
  RunCounters counters = list(SearchMode::OneDirectory, specOf("C:\\*.*"));
  std::vector<Block> blocks = parseBlocks(out());
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].path, "C:\\");
  EXPECT_EQ(blocks[0].names, (Names{"MYDISK", "README", "UNI1.JS", "SUB", "EMPTY"}));
  expectCounters(counters, 5, 2, 1);
}

TEST_F(EntryPipelineTest, PatternMatchingNothingWritesNothing) {
  RunCounters counters = list(SearchMode::OneDirectory, specOf("C:\\SUB\\*.XYZ"));
  EXPECT_EQ(out(), "");
  expectCounters(counters, 0, 0, 0);
}

TEST_F(EntryPipelineTest, TreeIsPreOrder) {
  RunCounters counters = list(SearchMode::Tree, specOf("C:\\*.*"));
  std::vector<Block> blocks = parseBlocks(out());
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].path, "C:\\");
  EXPECT_EQ(blocks[1].path, "C:\\SUB");
  EXPECT_EQ(blocks[2].path, "C:\\SUB\\DEEP");
  EXPECT_EQ(blocks[2].names, (Names{".", "..", "C.DOC"}));
  EXPECT_EQ(blocks[3].path, "C:\\EMPTY");
  EXPECT_EQ(blocks[3].names, (Names{".", ".."}));
  expectCounters(counters, 5 + 6 + 3 + 2, 2 + 3 + 1, 3);
}

// Directories whose names do not match the pattern are still entered, and
// a directory without a match shows nothing.
TEST_F(EntryPipelineTest, TreePatternAppliesInEveryDirectory) {
  RunCounters counters = list(SearchMode::Tree, specOf("C:\\*.DOC"));
  std::vector<Block> blocks = parseBlocks(out());
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].path, "C:\\SUB");
  EXPECT_EQ(blocks[0].names, Names{"A.DOC"});
  EXPECT_EQ(blocks[1].path, "C:\\SUB\\DEEP");
  EXPECT_EQ(blocks[1].names, Names{"C.DOC"});
  expectCounters(counters, 2, 2, 2);
}

TEST_F(EntryPipelineTest, TitleLayoutShowsOnlyTitledKinds) {
  RunCounters counters = list(SearchMode::Tree, specOf("C:\\*.*"), OutputLayout::Titles);
  std::vector<Block> blocks = parseBlocks(out());
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].header, kTitleHeader);
  EXPECT_EQ(blocks[0].names, Names{"UNI1.JS"});
  EXPECT_EQ(blocks[1].names, Names{"A.DOC"});
  EXPECT_EQ(blocks[2].path, "C:\\SUB\\DEEP");
  EXPECT_EQ(blocks[2].names, Names{"C.DOC"});
  expectCounters(counters, 3, 3, 3);
}

// Only the root and the table's directories that exist are walked, the root
// without its subdirectories; the user's directory and pattern play no part.
TEST(InstallWalkTest, RootThenExistingTableDirectories) {
  auto d = std::make_unique<dos::MemoryDrive>();
  d->addFile("\\JW2", "a file, not the directory");
  d->addDirectory("\\OTHER");
  d->addFile("\\OTHER\\X.TXT", "x");
  d->addDirectory("\\FOO");
  d->addFile("\\FOO\\Y.TXT", "y");
  d->addDirectory("\\JUST5");
  d->addDirectory("\\JUST5\\SUB");
  d->addFile("\\JUST5\\SUB\\Z.DAT", "z");
  dos::mountDrive(3, std::move(d));
  dos::useTestConsole("", "");
  setQuiet(false);
  list(SearchMode::InstallDirectories, specOf("D:\\FOO\\*.TXT"));
  std::vector<Block> blocks = parseBlocks(dos::testOutput(dos::Stream::Out));
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].path, "D:\\");
  EXPECT_EQ(blocks[0].names, (Names{"JW2", "OTHER", "FOO", "JUST5"}));
  EXPECT_EQ(blocks[1].path, "D:\\JUST5");
  EXPECT_EQ(blocks[1].names, (Names{".", "..", "SUB"}));
  EXPECT_EQ(blocks[2].path, "D:\\JUST5\\SUB");
  EXPECT_EQ(blocks[2].names, (Names{".", "..", "Z.DAT"}));
  dos::unmountAllDrives();
}

// A subdirectory whose directory text would pass 65 characters is skipped
// during /S, without a message.
TEST(TreeLimitTest, TooDeepSubdirectoryIsSkipped) {
  auto c = std::make_unique<dos::MemoryDrive>();
  std::string dir;
  for (int i = 0; i < 8; ++i) {
    dir += "\\DIRECTRY";
    c->addDirectory(dir.c_str());
    c->addFile((dir + "\\F.DOC").c_str(), "x");
  }
  dos::mountDrive(2, std::move(c));
  dos::useTestConsole("", "");
  setQuiet(false);
  RunCounters counters = list(SearchMode::Tree, specOf("C:\\*.DOC"));
  std::vector<Block> blocks = parseBlocks(dos::testOutput(dos::Stream::Out));
  ASSERT_EQ(blocks.size(), 7u);  // "\DIRECTRY" seven times is the deepest that fits
  EXPECT_EQ(blocks[6].path.size(), 2u + 63u);
  EXPECT_EQ(dos::testOutput(dos::Stream::Err), "");
  expectCounters(counters, 7, 7, 0);
  dos::unmountAllDrives();
}

}  // namespace
