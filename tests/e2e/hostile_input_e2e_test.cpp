// The binary on inputs that lie, are cut short, are huge, loop or are no
// files at all: every run ends by itself with its exit code and the shape
// of a listing, and leaves every input as it was. Only an export, into a
// scratch directory of its own, may add a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dos/temp_tree.h"
#include "e2e/listing_texts.h"
#include "e2e/telvo_process.h"
#include "fixtures.h"
#include "hostile_fixtures.h"
#include "image_fixtures.h"
#include "special_fixtures.h"
#include "versions/builtin_list.h"
#include "volume_plan.h"

// Test names and failure messages show an input by its name, not its bytes.
namespace fixtures {
void PrintTo(const NamedBytes& b, std::ostream* os) { *os << b.name; }
}  // namespace fixtures

namespace {

namespace fs = std::filesystem;


std::string readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every entry below `root` with its type, size, time and (for files) bytes:
// two equal snapshots mean nothing was written, moved or touched.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0) continue;
    std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (S_ISREG(st.st_mode) && st.st_size < (1 << 20)) state += " " + readHostFile(it->path());
    out[it->path().string()] = state;
  }
  return out;
}

// A finished listing: exit code 0, the banner first, the totals line (in
// the console's encoding), and no sign of a fault.
void expectListing(const TelvoRun& r, const std::string& what, bool utf8 = false) {
  EXPECT_EQ(r.exitCode, 0) << what << "\n" << r.err;
  EXPECT_EQ(r.out.rfind(kBanner, 0), 0u) << what;
  EXPECT_NE(r.out.find(utf8 ? std::string("  表示ファイル") : sjis("  表示ファイル")), std::string::npos) << what;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << what;
}

// D: is the tree, C: an empty scratch directory and the working directory,
// so that an export goes there and nowhere else.
TelvoRun runOnTree(const TempTree& tree, const TempTree& scratch, std::vector<std::string> args,
                   const std::string& input = "", std::vector<std::string> env = {}) {
  TelvoCall call;
  call.args = std::move(args);
  call.env = std::move(env);
  call.env.push_back("TELVO_DRIVE_C=" + scratch.root());
  call.env.push_back("TELVO_DRIVE_D=" + tree.root());
  call.cwd = scratch.root();
  call.input = input;
  call.closedInput = input.empty();
  return runTelvo(call);
}

// The four layouts over D:\ and below: nothing in the tree changes, and
// only the export leaves one file (or none) in the scratch directory.
void expectEveryLayoutClean(const TempTree& tree, const std::string& what, std::vector<std::string> env = {}) {
  const bool utf8 = std::find(env.begin(), env.end(), "TELVO_ENCODING=utf-8") != env.end();
  const auto before = snapshot(tree.root());
  for (const char* layout : {"", "/T", "/D", "/D800"}) {
    TempTree scratch;
    std::vector<std::string> args = {"D:\\", "/S"};
    if (*layout != '\0') args.push_back(layout);
    TelvoRun r = runOnTree(tree, scratch, args, "", env);
    expectListing(r, what + " " + layout, utf8);
    EXPECT_TRUE(snapshot(scratch.root()).empty()) << what << " " << layout;
  }
  for (const char* layout : {"/F", "/FCSV"}) {
    TempTree scratch;
    TelvoRun r = runOnTree(tree, scratch, {"D:\\", "/S", layout}, "", env);
    EXPECT_EQ(r.exitCode, 0) << what << " " << layout << "\n" << r.err;
    // No listing, only what the end-of-run reports add.
    EXPECT_EQ(r.out.rfind(kBanner, 0), 0u) << what << " " << layout;
    EXPECT_EQ(r.out.find("PATH = "), std::string::npos) << what << " " << layout;
    const auto written = snapshot(scratch.root());
    EXPECT_LE(written.size(), 1u) << what << " " << layout;
    for (const auto& [path, state] : written)
      EXPECT_EQ(fs::path(path).filename().string().rfind("TELVO000.", 0), 0u) << path;
  }
  EXPECT_EQ(snapshot(tree.root()), before) << what;
}

// ---------------------------------------------------------------------------
// Files of every kind, cut short and grown past what the judge reads.

struct CutCase {
  const char* name;
  size_t length;  // bytes kept; SIZE_MAX: the whole file, then this much more
  size_t grown;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class HostileKindsE2E : public ::testing::TestWithParam<CutCase> {};

TEST_P(HostileKindsE2E, EveryKindCutOrGrownListsCleanly) {
  const CutCase& c = GetParam();
  TempTree tree;
  for (const fixtures::NamedFile& f : fixtures::specialKindFiles()) {
    std::string bytes = c.grown > 0 ? f.content + std::string(c.grown, '\x81') : f.content.substr(0, c.length);
    ASSERT_TRUE(fixtures::writeFile(tree.path(f.name), bytes));
  }
  expectEveryLayoutClean(tree, c.name);
}

const CutCase kCuts[] = {
    {"Empty", 0, 0},        {"OneByte", 1, 0},       {"InsideTheMarks", 17, 0},
    {"HalfAHeader", 40, 0}, {"BeforeTheTitle", 100, 0}, {"InsideTheHead", 700, 0},
    {"GrownPast64K", 0, 70000},
};
INSTANTIATE_TEST_SUITE_P(Cuts, HostileKindsE2E, ::testing::ValuesIn(kCuts),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return info.param.name; });

TEST(HostileInputE2E, UnifiedFilesWithLyingRecordedSizes) {
  TempTree tree;
  const int64_t lies[] = {0, 1, 123, 199, 201, 0x7FFFFFFF, 0xFFFFFFFF};
  for (size_t i = 0; i < std::size(lies); ++i) {
    fixtures::UnifiedHeader h;
    h.recordedSize = lies[i];
    const std::string name = "LIE" + std::to_string(i) + ".JXW";
    ASSERT_TRUE(fixtures::writeFile(tree.path(name), fixtures::unifiedFile(h, "Lying", 200)));
  }
  // Cut inside the header and the title, whatever the header says.
  fixtures::UnifiedHeader h;
  ASSERT_TRUE(fixtures::writeFile(tree.path("CUT1.JXW"), fixtures::unifiedFile(h, "Cut", 200).substr(0, 63)));
  ASSERT_TRUE(fixtures::writeFile(tree.path("CUT2.JXW"), fixtures::unifiedFile(h, "Cut", 200).substr(0, 90)));
  expectEveryLayoutClean(tree, "lying sizes");
  TempTree scratch;
  TelvoRun r = runOnTree(tree, scratch, {"D:\\"});
  // Each lie gets its verdict: none recorded, or more than the file holds.
  for (const char* row : {"LIE0    .JXW  no", "LIE4    .JXW  Er", "LIE5    .JXW  Er", "LIE6    .JXW  Er"})
    EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;
}

// ---------------------------------------------------------------------------
// Archives whose counts, offsets and name lengths lie, listed on request.

TEST(HostileInputE2E, LyingArchivesAreListedOnRequest) {
  TempTree tree;
  const std::vector<fixtures::NamedBytes> archives = fixtures::archiveFiles();
  for (size_t i = 0; i < archives.size(); ++i)
    ASSERT_TRUE(fixtures::writeFile(tree.path("ARC" + std::to_string(i) + ".DAT"), archives[i].bytes));
  const auto before = snapshot(tree.root());
  TempTree scratch;
  TelvoRun r = runOnTree(tree, scratch, {"D:\\"}, "yyyyyyyy");
  expectListing(r, "archives");
  // The offer was made and taken: the member listing follows the totals.
  EXPECT_NE(r.out.find("README  .DOC"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SETUP   .EXE"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("MAIN    .EXE"), std::string::npos) << r.out;
  EXPECT_EQ(snapshot(tree.root()), before);
  EXPECT_TRUE(snapshot(scratch.root()).empty());
  expectEveryLayoutClean(tree, "archives");
}

// ---------------------------------------------------------------------------
// Disk images whose chains, directories and BPBs lie, as drive A:.

class HostileImageE2E : public ::testing::TestWithParam<fixtures::NamedBytes> {};

TEST_P(HostileImageE2E, ListsOrRefusesTheDrive) {
  TempTree t;
  const std::string image = t.path("disk.img");
  ASSERT_TRUE(fixtures::writeFile(image, GetParam().bytes));
  const auto before = snapshot(t.root());
  TelvoCall call;
  call.args = {"A:", "/S"};
  call.env = {"TELVO_DRIVE_A=" + image, "TELVO_DRIVE_C=" + t.root()};
  call.cwd = t.root();
  call.input = "y";
  TelvoRun r = runTelvo(call);
  // A volume that does not add up leaves a bad drive (3), with the line of
  // its cause; one whose root holds nothing readable has no files (5); any
  // other lists.
  if (r.exitCode == 3) {
    EXPECT_NE(r.err.find(sjis("ドライブの指定が違います.")), std::string::npos);
    EXPECT_NE(r.err.find("\ntelvo: TELVO_DRIVE_A: " + image + ": "), std::string::npos) << r.err;
  } else if (r.exitCode == 5) {
    EXPECT_EQ(r.err.rfind(sjis("ファイルがありません."), 0), 0u) << r.err;
  } else {
    expectListing(r, GetParam().name);
  }
  EXPECT_EQ(snapshot(t.root()), before);
}

INSTANTIATE_TEST_SUITE_P(Images, HostileImageE2E, ::testing::ValuesIn(fixtures::hostileImages()),
                         [](const ::testing::TestParamInfo<fixtures::NamedBytes>& info) { return info.param.name; });

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TelvoRun runOnImage(const TempTree& t, const std::string& bytes) {
  EXPECT_TRUE(fixtures::writeFile(t.path("disk.img"), bytes));
  TelvoCall call;
  call.args = {"A:", "/S"};
  call.env = {"TELVO_DRIVE_A=" + t.path("disk.img"), "TELVO_DRIVE_C=" + t.root()};
  call.closedInput = true;
  return runTelvo(call);
}

const fixtures::NamedBytes& hostileImage(const std::string& name) {
  static const std::vector<fixtures::NamedBytes> images = fixtures::hostileImages();
  for (const fixtures::NamedBytes& b : images)
    if (b.name == name) return b;
  static const fixtures::NamedBytes none;
  ADD_FAILURE() << name;
  return none;
}

// Directories linked back up the tree, or cross-linked so that each level
// doubles the paths, are each listed once: the links show but lead nowhere.
TEST(HostileInputE2E, LinkedDirectoriesAreListedOnce) {
  TempTree t;
  TelvoRun self = runOnImage(t, hostileImage("directories_self_linked").bytes);
  expectListing(self, "self-linked");
  EXPECT_EQ(count(self.out, "PATH = "), 2u) << self.out;  // A:\ and A:\A
  EXPECT_EQ(count(self.out, "X             <DIR>"), 1u) << self.out;
  EXPECT_EQ(count(self.out, "Y             <DIR>"), 1u) << self.out;

  TelvoRun ladder = runOnImage(t, hostileImage("directories_cross_linked").bytes);
  expectListing(ladder, "cross-linked");
  EXPECT_EQ(count(ladder.out, "END     .TXT"), 1u);
  EXPECT_EQ(count(ladder.out, "PATH = "), 2u + 20u) << ladder.out;  // the root, L and 20 levels of X
}

// Two subdirectories of one name, each holding the same again: only the
// first of each name is listed.
TEST(HostileInputE2E, RepeatedSubdirectoryNamesAreListedOnce) {
  TempTree t;
  TelvoRun r = runOnImage(t, hostileImage("directories_repeated_names").bytes);
  expectListing(r, "repeated names");
  EXPECT_EQ(count(r.out, "END     .TXT"), 1u);
  EXPECT_EQ(count(r.out, "PATH = "), 2u + 20u) << r.out;
}

// A chain of directories deeper than a DOS path can name, then a sibling:
// the walk goes as deep as the path allows and still comes back for it.
TEST(HostileInputE2E, ImageTreeDeeperThanThePathLimit) {
  TempTree t;
  TelvoRun r = runOnImage(t, hostileImage("tree_deeper_than_a_path").bytes);
  expectListing(r, "deep image");
  EXPECT_EQ(count(r.out, "BOTTOM"), 0u);
  EXPECT_EQ(count(r.out, "PATH = A:\\Z"), 1u) << r.out;
  EXPECT_EQ(count(r.out, "LAST    .TXT"), 1u);
  // "\D" 31 times is the longest directory a search path holds.
  std::string deepest = "PATH = A:";
  for (int i = 0; i < 31; ++i) deepest += "\\D";
  EXPECT_EQ(count(r.out, deepest + "\n"), 1u);
}

// Volumes that once cost hours: a file claiming 4 GB whose chain runs
// through a sparse FAT16 volume, 512 root entries sharing one chain, and
// 65,520 directories starting inside one chain. Each run ends by itself: the
// first entry of a chain holds it, the others end where it begins.
TEST(HostileInputE2E, SharedAndHugeChainsOnAnImage) {
  TempTree t("/dev/shm");  // holes read there take no memory
  struct Shape {
    const char* name;
    fixtures::VolumePlan plan;
    // Texts of the listing, and how often; a dictionary judged whole is also
    // in the report of unknown releases.
    std::vector<std::pair<std::string, size_t>> rows;
  } shapes[] = {
      {"huge file", fixtures::hugeFilePlan(), {{"ATOK8A  .SYS  4294967295  93-07-28", 2}}},
      {"shared chain",
       fixtures::sharedChainPlan(512),
       {{"ATOK8A00.SYS  4294967295  93-07-28  ********  *****  ______    ATOK8A", 2}, {"file read-error", 511}}},
      {"cross-linked directories", fixtures::crossLinkedDirectoriesPlan(65520), {{"<DIR>", 65520}, {"PATH = ", 1}}},
  };
  for (const Shape& shape : shapes) {
    ASSERT_TRUE(fixtures::writeVolumePlan(shape.plan, t.path("disk.img")));
    TelvoCall call;
    call.args = {"A:", "/S"};
    call.env = {"TELVO_DRIVE_A=" + t.path("disk.img"), "TELVO_DRIVE_C=" + t.root()};
    call.closedInput = true;
    TelvoRun r = runTelvo(call);
    expectListing(r, shape.name);
    for (const auto& [row, times] : shape.rows) EXPECT_EQ(count(r.out, row), times) << shape.name << ": " << row;
  }
}

// ---------------------------------------------------------------------------
// A version list whose tables point anywhere, in the current directory.

TEST(HostileInputE2E, VersionListsThatLieInTheCurrentDirectory) {
  const std::vector<fixtures::NamedBytes> lists =
      fixtures::versionLists(builtInVersionImage(), kBuiltInVersionBytes);
  const std::string messages[] = {sjis("バージョンリスト"), "MORUN.DAT"};
  for (const fixtures::NamedBytes& list : lists) {
    TempTree t;
    for (const fixtures::NamedFile& f : fixtures::specialKindFiles())
      ASSERT_TRUE(fixtures::writeFile(t.path(f.name), f.content));
    fixtures::UnifiedHeader h;
    ASSERT_TRUE(fixtures::writeFile(t.path("JXW.JEX"), fixtures::unifiedFile(h, "Module", 300)));
    ASSERT_TRUE(fixtures::writeFile(t.path("MORUN.DAT"), list.bytes));
    const auto before = snapshot(t.root());
    TelvoCall call;
    call.args = {"/S"};
    call.env = {"TELVO_DRIVE_C=" + t.root()};
    call.cwd = t.root();
    call.closedInput = true;
    TelvoRun r = runTelvo(call);
    expectListing(r, list.name);
    EXPECT_EQ(snapshot(t.root()), before) << list.name;
  }
}

// ---------------------------------------------------------------------------
// Host trees: huge, deep, and holding what is no file.

TEST(HostileInputE2E, DirectoryOfTenThousandEntries) {
  TempTree tree;
  tree.dir("MANY");
  for (int i = 0; i < 10000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.DAT", i);
    std::ofstream(tree.path(std::string("MANY/") + name));
  }
  tree.file("MANY/DOC.JXW", fixtures::unifiedFile(fixtures::UnifiedHeader{}, "Among many", 200));
  TempTree scratch;
  TelvoRun r = runOnTree(tree, scratch, {"D:\\MANY"});
  expectListing(r, "10,000 entries");
  EXPECT_NE(r.out.find(sjis("  表示ファイル総数は 10001 個です（ジャスト統一形式ファイルは 1 個です）.")),
            std::string::npos);
  EXPECT_EQ(count(r.out, "F09999  .DAT"), 1u);
  expectEveryLayoutClean(tree, "10,000 entries");
}

TEST(HostileInputE2E, HostTreeDeeperThanThePathLimit) {
  TempTree tree;
  std::string dir;
  for (int i = 0; i < 45; ++i) {
    dir += i == 0 ? "D" : "/D";
    tree.dir(dir);
  }
  tree.file(dir + "/BOTTOM.TXT", "deep");
  tree.dir("Z");
  tree.file("Z/LAST.TXT", "last");
  TempTree scratch;
  TelvoRun r = runOnTree(tree, scratch, {"D:\\", "/S"});
  expectListing(r, "deep host tree");
  EXPECT_EQ(count(r.out, "BOTTOM"), 0u);
  EXPECT_EQ(count(r.out, "LAST    .TXT"), 1u) << r.out;
  expectEveryLayoutClean(tree, "deep host tree");
}

// The working directory lies on C: deeper than a DOS path reaches: the
// run says on standard error that C:\ is the current directory instead, and
// that is where the export goes.
TEST(HostileInputE2E, WorkingDirectoryDeeperThanADosPathIsToldOf) {
  TempTree c;
  std::string deep;
  for (int i = 0; i < 8; ++i) {
    deep += (i ? "/" : "") + std::string("ABCDEFG") + std::to_string(i);
    c.dir(deep);
  }
  c.file("DOC.JXW", fixtures::unifiedFile(fixtures::UnifiedHeader{}, "Root", 200));
  const std::string told = sjis("作業ディレクトリは DOS のパスで表せないため、カレントディレクトリは C:\\ です.");
  for (const char* layout : {"/T", "/F"}) {
    TelvoCall call;
    call.args = {"/S", layout};
    call.env = {"TELVO_DRIVE_C=" + c.root()};
    call.cwd = c.path(deep);
    call.closedInput = true;
    TelvoRun r = runTelvo(call);
    EXPECT_EQ(r.exitCode, 0) << layout << r.err;
    EXPECT_NE(r.err.find(told), std::string::npos) << layout << r.err;
  }
  EXPECT_TRUE(fs::exists(c.path("TELVO000.WJ2")));
  // Shallow enough, or outside C:, nothing is said.
  TelvoCall call;
  call.args = {"/S"};
  call.env = {"TELVO_DRIVE_C=" + c.root()};
  call.cwd = c.path("ABCDEFG0");
  call.closedInput = true;
  EXPECT_EQ(runTelvo(call).err.find(told), std::string::npos);
  call.env = {"TELVO_DRIVE_C=" + c.path("ABCDEFG0/ABCDEFG1")};
  EXPECT_EQ(runTelvo(call).err.find(told), std::string::npos);
}

TEST(HostileInputE2E, FifoAndDanglingLinkInAListedDirectory) {
  TempTree tree;
  ASSERT_EQ(mkfifo(tree.path("PIPE.DAT").c_str(), 0644), 0);
  tree.link("GONE.JXW", tree.path("NOWHERE.JXW"));
  tree.link("LOOP.DAT", "LOOP.DAT");
  tree.dir("SUB");
  ASSERT_EQ(mkfifo(tree.path("SUB/FIFO.JXW").c_str(), 0644), 0);
  tree.file("SUB/DOC.JXW", fixtures::unifiedFile(fixtures::UnifiedHeader{}, "Beside a FIFO", 200));
  TempTree scratch;
  TelvoRun r = runOnTree(tree, scratch, {"D:\\", "/S"});
  expectListing(r, "FIFO");
  EXPECT_NE(r.out.find("DOC     .JXW"), std::string::npos) << r.out;
  expectEveryLayoutClean(tree, "FIFO");
}

// A directory of the walk is swapped for a link to a tree outside the drive
// and back, again and again, while the walk lists and dumps the tree: what
// lies outside is never listed or dumped, whenever the swap comes.
TEST(HostileInputE2E, ADirectorySwappedForALinkDuringAWalk) {
  TempTree outside;
  outside.file("OUTSIDE.TXT", "SECRET-MARKER");
  outside.dir("OUTDIR");
  outside.file("OUTDIR/OUTSIDE2.TXT", "SECRET-MARKER");
  TempTree tree;
  tree.dir("WALK");
  for (int i = 0; i < 60; ++i) tree.file("WALK/F" + std::to_string(i) + ".TXT", "plain text");
  tree.dir("WALK/VICTIM");
  tree.file("WALK/VICTIM/INSIDE.TXT", "inside");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const std::string victim = tree.path("WALK/VICTIM"), kept = tree.path("WALK/KEPT");
    while (!stop.load()) {
      if (rename(victim.c_str(), kept.c_str()) != 0) continue;
      if (symlink(outside.root().c_str(), victim.c_str()) == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(40));
        unlink(victim.c_str());
      }
      rename(kept.c_str(), victim.c_str());
      std::this_thread::sleep_for(std::chrono::microseconds(40));
    }
  });
  for (int round = 0; round < 40; ++round) {
    TempTree scratch;
    TelvoRun r = runOnTree(tree, scratch, {"D:\\", "/S", round % 2 == 0 ? "/D" : "/T"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("OUTSIDE"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("OUTDIR"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("SECRET"), std::string::npos) << r.out;
  }
  stop.store(true);
  swapper.join();
}

// Under a limit of 16 descriptors the directories give theirs back: the
// listing is the one of an unlimited run, with no file it could not open,
// though the next directory is read ahead while the files are opened.
TEST(HostileInputE2E, LowDescriptorLimitListsTheSame) {
  TempTree tree;
  const std::string document = fixtures::unifiedFile(fixtures::UnifiedHeader{}, "Doc", 200);
  for (int d = 0; d < 20; ++d) {
    const std::string dir = "D" + std::to_string(d / 4) + (d % 4 == 0 ? "" : "/S" + std::to_string(d % 4));
    tree.dir(dir);
    for (int f = 0; f < 300; ++f) {
      tree.file(dir + "/F" + std::to_string(f) + (f % 10 == 0 ? ".JXW" : ".TXT"), f % 10 == 0 ? document : "text");
    }
  }
  TempTree scratch;
  TelvoCall call;
  call.args = {"D:\\", "/S"};
  call.env = {"TELVO_DRIVE_C=" + scratch.root(), "TELVO_DRIVE_D=" + tree.root()};
  call.cwd = scratch.root();
  call.closedInput = true;
  TelvoRun unlimited = runTelvo(call);
  expectListing(unlimited, "unlimited");
  for (int limit : {16, 24}) {
    call.openFileLimit = limit;
    TelvoRun limited = runTelvo(call);
    EXPECT_EQ(limited.exitCode, 0) << limit;
    EXPECT_EQ(limited.out.find("can't open file"), std::string::npos) << limit;
    EXPECT_EQ(limited.out, unlimited.out) << limit;
  }
}

TEST(HostileInputE2E, FileNamesThatAreNotUtf8) {
  TempTree tree;
  const char* names[] = {"\xFF\xFE.TXT", "A\x80Z.DAT", "\x82\xA0\x82\xA2.JXW", "\xE3\x81", "\x81\\X.DAT",
                         "TAB\tNAME", "\x1B[2J.TXT", "lower.jxw"};
  for (const char* name : names) tree.file(name, fixtures::unifiedFile(fixtures::UnifiedHeader{}, "Odd", 200));
  tree.dir("\xC0\xC1");
  tree.file("\xC0\xC1/\xF8.JXW", "inner");
  for (const char* encoding : {"TELVO_ENCODING=utf-8", "TELVO_ENCODING=cp932"}) {
    const bool utf8 = std::string(encoding) == "TELVO_ENCODING=utf-8";
    TempTree scratch;
    TelvoRun r = runOnTree(tree, scratch, {"D:\\", "/S"}, "", {encoding});
    expectListing(r, encoding, utf8);
    // Every one of the eight documents is seen, under some DOS name.
    const char* eight = "（ジャスト統一形式ファイルは 8 個です）";
    EXPECT_NE(r.out.find(utf8 ? std::string(eight) : sjis(eight)), std::string::npos) << encoding << r.out;
    expectEveryLayoutClean(tree, encoding, {encoding});
  }
}

}  // namespace
