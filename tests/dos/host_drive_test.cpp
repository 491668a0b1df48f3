#include "dos/host_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_time.h"
#include "dos/drives.h"
#include "dos/host_names.h"
#include "dos/read_ahead.h"
#include "scoped_env.h"
#include "temp_tree.h"

namespace {

// The first bytes of a file opened by its DOS path, or "<fail>".
std::string readAll(const char* path) {
  dos::Handle h = dos::openRead(path);
  if (h == dos::kNoHandle) return "<fail>";
  char buffer[64];
  long n = dos::readFile(h, buffer, sizeof buffer);
  dos::closeFile(h);
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

using Names = std::vector<std::string>;

class HostDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tree.root().empty());
    tree.file("readme.txt", "hello");
    tree.file("Zeta.DOC", "z");
    tree.file("\xE3\x83\x84.txt", "tsu");    // UTF-8 ツ
    tree.file("\x95\x5C.TXT", "hyo");        // Shift-JIS 表 as it is
    tree.file("long file name.txt", "long");
    tree.file(".hidden", "");
    tree.file("ro.txt", "ro");
    chmod(tree.path("ro.txt").c_str(), 0444);
    tree.dir("sub");
    tree.file("sub/inner.doc", "inner");
    tree.link("sub/loop", "..");  // back to the root: an ancestor
    tree.link("sub/self", ".");
    tree.link("other", "sub");    // a link to a directory off the path: followed
    mkfifo(tree.path("pipe").c_str(), 0644);
    tree.link("dangle", "nowhere");
    tree.link("link.txt", "readme.txt");
    tree.mtime("readme.txt", 838557296);  // 1996-07-28 12:34:56 UTC
    tree.mtime("ro.txt", 0);
    tree.mtime("sub", 981173106);
    tree.mtime(".", 838557296);

    dos::unmountAllDrives();
    dos::mountDrive(2, dos::makeHostDrive(tree.root().c_str()));
    dos::setCurrentDrive(2);
  }
  void TearDown() override { dos::unmountAllDrives(); }

  struct Found {
    std::string name;
    uint8_t attribute;
    uint32_t size;
  };
  std::vector<Found> find(const char* pattern, uint8_t mask = 0xFF) {
    std::vector<Found> all;
    dos::FindRecord r;
    for (bool ok = dos::findFirst(pattern, mask, &r); ok; ok = dos::findNext(&r)) {
      all.push_back({r.name(), r.attribute(), r.size()});
    }
    return all;
  }
  Names names(const char* pattern) {
    Names out;
    for (const Found& f : find(pattern)) out.push_back(f.name);
    return out;
  }
  ScopedEnv tz{"TZ", "UTC"};
  TempTree tree;
};

TEST_F(HostDriveTest, RootListsShortNamesInByteOrder) {
  EXPECT_EQ(names("*.*"), (Names{"DANGLE", "HIDDEN~1", "LINK.TXT", "LONGFI~1.TXT", "OTHER", "PIPE",
                                 "README.TXT", "RO.TXT", "SUB", "ZETA.DOC", "\x83\x63.TXT",
                                 "\x95\x5C.TXT"}));
}

TEST_F(HostDriveTest, Attributes) {
  struct Want {
    const char* name;
    uint8_t attribute;
    uint32_t size;
  } wants[] = {
      {"DANGLE", 0x20, 0},   {"HIDDEN~1", 0x22, 0}, {"LINK.TXT", 0x20, 5}, {"OTHER", 0x10, 0},
      {"PIPE", 0x20, 0},     {"README.TXT", 0x20, 5}, {"RO.TXT", 0x21, 2}, {"SUB", 0x10, 0},
  };
  std::vector<Found> all = find("*.*");
  for (const Want& w : wants) {
    SCOPED_TRACE(w.name);
    bool seen = false;
    for (const Found& f : all) {
      if (f.name != w.name) continue;
      seen = true;
      EXPECT_EQ(f.attribute, w.attribute);
      EXPECT_EQ(f.size, w.size);
    }
    EXPECT_TRUE(seen);
  }
  EXPECT_EQ(names("*.*").size(), find("*.*", 0).size() + 3);  // hidden and two directories
}

TEST_F(HostDriveTest, DatesInLocalTime) {
  dos::FindRecord r;
  ASSERT_TRUE(dos::findFirst("README.TXT", 0xFF, &r));
  EXPECT_EQ(r.date(), 0x20FC);
  EXPECT_EQ(r.time(), 0x645C);
  ASSERT_TRUE(dos::findFirst("RO.TXT", 0xFF, &r));
  EXPECT_EQ(r.date(), 0x0021);  // 1970 is before DOS: 1980-01-01
  ASSERT_TRUE(dos::findFirst("SUB\\.", 0xFF, &r));
  EXPECT_EQ(r.date(), 0x2A43);  // its own time
  ASSERT_TRUE(dos::findFirst("SUB\\..", 0xFF, &r));
  EXPECT_EQ(r.date(), 0x20FC);  // the parent's
}

// The conversions are remembered by second: many distinct times, met in
// turn and again, each keep their own date and time.
TEST_F(HostDriveTest, ManyTimesInTurnEachConvertAsTheirOwn) {
  ScopedEnv zone{"TZ", "Europe/Berlin"};  // daylight saving time: offsets differ by season
  tzset();
  std::vector<time_t> times;
  for (int i = 0; i < 300; ++i) {
    times.push_back(946684800 + static_cast<time_t>(i % 150) * 86400 * 23 + (i >= 150 ? 3600 * 7 + 2 : 0));
    char name[16];
    std::snprintf(name, sizeof name, "T%03d", i);
    tree.file("sub/" + std::string(name), "t");
    tree.mtime("sub/" + std::string(name), times.back());
  }
  dos::unmountAllDrives();
  dos::mountDrive(2, dos::makeHostDrive(tree.root().c_str()));
  dos::FindRecord r;
  int seen = 0;
  for (bool ok = dos::findFirst("C:\\SUB\\T*.*", 0xFF, &r); ok; ok = dos::findNext(&r), ++seen) {
    uint16_t date = 0, time = 0;
    dos::toDosDateTime(times[static_cast<size_t>(std::atoi(r.name() + 1))], &date, &time);
    EXPECT_EQ(r.date(), date) << r.name();
    EXPECT_EQ(r.time(), time) << r.name();
  }
  EXPECT_EQ(seen, 300);
  tzset();
}

TEST_F(HostDriveTest, LinksThatWouldLoopAreLeftOut) {
  // Links out of the drive would walk the host's own tree, or read its
  // files; a link inside it to a file is kept.
  TempTree outside;
  outside.file("secret.txt", "secret");
  tree.link("escape", "..");
  tree.link("rootlink", "/");
  tree.link("secret", outside.path("secret.txt"));
  tree.link("passwd", "/etc/passwd");
  Names root = names("*.*");
  for (const char* gone : {"ESCAPE", "ROOTLINK", "SECRET", "PASSWD"}) {
    EXPECT_EQ(std::count(root.begin(), root.end(), gone), 0) << gone;
  }
  EXPECT_EQ(std::count(root.begin(), root.end(), "OTHER"), 1);
  EXPECT_EQ(std::count(root.begin(), root.end(), "LINK.TXT"), 1);
  EXPECT_EQ(names("SUB\\*.*"), (Names{".", "..", "INNER.DOC"}));
  EXPECT_EQ(names("OTHER\\*.*"), (Names{".", "..", "INNER.DOC"}));
  EXPECT_EQ(readAll("OTHER\\INNER.DOC"), "inner");
}

TEST_F(HostDriveTest, PathsResolveAgainstShortNames) {
  EXPECT_EQ(names("sub\\*.doc"), Names{"INNER.DOC"});
  EXPECT_EQ(readAll("longfi~1.txt"), "long");
  EXPECT_EQ(readAll("\x83\x63.txt"), "tsu");
  EXPECT_EQ(readAll("C:\\\x95\x5C.TXT"), "hyo");
  EXPECT_EQ(readAll("link.txt"), "hello");
  EXPECT_EQ(readAll("sub/inner.doc"), "<fail>");  // "/" is no separator

  char cwdBefore[PATH_MAX], cwdAfter[PATH_MAX];
  ASSERT_NE(getcwd(cwdBefore, sizeof cwdBefore), nullptr);
  ASSERT_TRUE(dos::setCurrentDirectory("Sub"));
  EXPECT_EQ(readAll("inner.doc"), "inner");
  EXPECT_EQ(readAll("..\\readme.txt"), "hello");
  ASSERT_NE(getcwd(cwdAfter, sizeof cwdAfter), nullptr);
  EXPECT_STREQ(cwdBefore, cwdAfter);  // the host's working directory never moves
}

TEST_F(HostDriveTest, PathsFollowTheCurrentDirectoryAndTheMountedDrive) {
  EXPECT_EQ(readAll("SUB\\INNER.DOC"), "inner");
  ASSERT_TRUE(dos::setCurrentDirectory("SUB"));
  EXPECT_EQ(readAll("SUB\\INNER.DOC"), "<fail>");  // now below SUB
  EXPECT_EQ(readAll("INNER.DOC"), "inner");
  ASSERT_TRUE(dos::setCurrentDirectory("\\"));
  EXPECT_EQ(readAll("SUB\\INNER.DOC"), "inner");

  TempTree other;
  other.dir("sub");
  other.file("sub/inner.doc", "other");
  dos::mountDrive(2, dos::makeHostDrive(other.root().c_str()));
  EXPECT_EQ(readAll("SUB\\INNER.DOC"), "other");
}

TEST_F(HostDriveTest, OnlyRegularFilesOpen) {
  EXPECT_EQ(readAll("PIPE"), "<fail>");  // a FIFO without a writer must not block
  EXPECT_EQ(readAll("DANGLE"), "<fail>");
  EXPECT_EQ(readAll("SUB"), "<fail>");
  EXPECT_EQ(readAll("RO.TXT"), "ro");
}

TEST_F(HostDriveTest, EntriesChangedSinceTheListingNeverBlock) {
  tree.file("fifo.txt", "plain");
  tree.file("linked.txt", "plain");
  ASSERT_EQ(names("FIFO.TXT"), Names{"FIFO.TXT"});  // listed as regular files
  ASSERT_EQ(names("LINKED.TXT"), Names{"LINKED.TXT"});
  ASSERT_EQ(unlink(tree.path("fifo.txt").c_str()), 0);
  ASSERT_EQ(mkfifo(tree.path("fifo.txt").c_str(), 0644), 0);
  ASSERT_EQ(unlink(tree.path("linked.txt").c_str()), 0);
  tree.link("linked.txt", "pipe");
  EXPECT_EQ(readAll("FIFO.TXT"), "");          // opens without a writer, reads nothing
  EXPECT_EQ(readAll("LINKED.TXT"), "<fail>");  // no link is followed where none was listed
  EXPECT_EQ(readAll("LINK.TXT"), "hello");     // a listed link is, to a regular file
}

// DOS reads a file as far as its directory entry says: one that grows
// after it was listed is read to the size it had then.
TEST_F(HostDriveTest, ReadsEndAtTheListedSize) {
  tree.file("grow.txt", "12345");
  ASSERT_EQ(names("GROW.TXT"), Names{"GROW.TXT"});
  dos::HostDriveStats before;
  ASSERT_TRUE(dos::hostDriveStats(dos::driveAt(2), &before));
  dos::Handle h = dos::openRead("GROW.TXT");
  ASSERT_NE(h, dos::kNoHandle);
  char buffer[4096];
  ASSERT_EQ(dos::readFile(h, buffer, 2), 2);
  std::ofstream(tree.path("grow.txt"), std::ios::binary | std::ios::app) << std::string(1 << 20, 'x');
  EXPECT_EQ(dos::readFile(h, buffer, sizeof buffer), 3);
  EXPECT_EQ(dos::readFile(h, buffer, sizeof buffer), 0);
  ASSERT_TRUE(dos::seekFile(h, 4));
  EXPECT_EQ(dos::readFile(h, buffer, sizeof buffer), 1);
  ASSERT_TRUE(dos::seekFile(h, 100));
  EXPECT_EQ(dos::readFile(h, buffer, sizeof buffer), 0);
  dos::closeFile(h);
  EXPECT_EQ(readAll("GROW.TXT"), "12345");
  dos::HostDriveStats after;
  ASSERT_TRUE(dos::hostDriveStats(dos::driveAt(2), &after));
  EXPECT_EQ(after.bytesRead - before.bytesRead, 11u);
}

// A sparse file past 4 GB is listed at the largest size DOS holds, and read
// no further than that: its last 16 listed bytes, then nothing.
TEST_F(HostDriveTest, AFileLargerThanDosHoldsEndsAtItsListedSize) {
  const std::string path = tree.path("huge.dat");
  std::ofstream(path, std::ios::binary).close();
  ASSERT_EQ(truncate(path.c_str(), (off_t{1} << 32) + (1 << 20)), 0);
  std::vector<Found> found = find("HUGE.DAT");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].size, 0xFFFFFFFFu);
  dos::Handle h = dos::openRead("HUGE.DAT");
  ASSERT_NE(h, dos::kNoHandle);
  char buffer[64];
  ASSERT_TRUE(dos::seekFile(h, 0xFFFFFFF0u));
  EXPECT_EQ(dos::readFile(h, buffer, sizeof buffer), 15);
  EXPECT_EQ(dos::readFile(h, buffer, sizeof buffer), 0);
  dos::closeFile(h);
}

// The listing saw directories; they are swapped for links to a tree outside
// the drive, or for another directory, before the walk enters them. What is
// entered is only ever what was listed: a directory read ahead before the
// swap shows what it held, the others nothing, and nothing of outside.
TEST_F(HostDriveTest, ADirectorySwappedAfterItsListingIsNotEntered) {
  TempTree outside;
  outside.file("secret.txt", "secret");
  outside.dir("deeper");
  tree.dir("walk");
  for (const char* d : {"one", "two", "three", "four"}) {
    tree.dir(std::string("walk/") + d);
    tree.file(std::string("walk/") + d + "/f.txt", "f");
  }
  tree.dir("spare");
  tree.file("spare/g.txt", "g");
  ASSERT_EQ(names("WALK\\*.*"), (Names{".", "..", "FOUR", "ONE", "THREE", "TWO"}));
  auto swapFor = [&](const std::string& dir, const std::string& target) {
    ASSERT_EQ(rename(tree.path(dir).c_str(), tree.path(dir + ".was").c_str()), 0);
    tree.link(dir, target);
  };
  swapFor("walk/four", outside.root());
  swapFor("walk/one", outside.root());
  swapFor("walk/two", "/");
  ASSERT_EQ(rename(tree.path("walk/three").c_str(), tree.path("walk/three.was").c_str()), 0);
  ASSERT_EQ(rename(tree.path("spare").c_str(), tree.path("walk/three").c_str()), 0);
  const Names listed = {".", "..", "F.TXT"};
  for (const char* d : {"FOUR", "ONE", "THREE", "TWO"}) {
    SCOPED_TRACE(d);
    Names inside = names((std::string("WALK\\") + d + "\\*.*").c_str());
    // FOUR, the first, may have been read ahead while the listing ended.
    if (std::string(d) == "FOUR" && !inside.empty()) {
      EXPECT_EQ(inside, listed);
    } else {
      EXPECT_EQ(inside, Names{});
    }
    EXPECT_EQ(readAll((std::string("WALK\\") + d + "\\SECRET.TXT").c_str()), "<fail>");
    EXPECT_EQ(readAll((std::string("WALK\\") + d + "\\G.TXT").c_str()), "<fail>");
  }
}

TEST_F(HostDriveTest, CreateNewNeverReplaces) {
  EXPECT_EQ(dos::createNew("README.TXT"), dos::kNoHandle);
  EXPECT_EQ(dos::createNew("readme.txt"), dos::kNoHandle);
  EXPECT_EQ(dos::createNew("LONGFI~1.TXT"), dos::kNoHandle);
  EXPECT_EQ(dos::createNew("DANGLE"), dos::kNoHandle);   // would write through the link
  EXPECT_EQ(dos::createNew("SUB\\A B"), dos::kNoHandle);  // no short name

  ASSERT_EQ(names("NEW*.*"), Names{});
  tree.file("NEW3.TXT", "outside");  // appears after the listing was read
  EXPECT_EQ(dos::createNew("NEW3.TXT"), dos::kNoHandle);

  dos::Handle h = dos::createNew("new.csv");
  ASSERT_NE(h, dos::kNoHandle);
  EXPECT_EQ(dos::writeFile(h, "a,b", 3), 3);
  dos::closeFile(h);
  EXPECT_EQ(names("NEW*.*"), (Names{"NEW.CSV", "NEW3.TXT"}));
  EXPECT_EQ(readAll("NEW.CSV"), "a,b");
  struct stat st;
  ASSERT_EQ(stat(tree.path("NEW.CSV").c_str(), &st), 0);

  h = dos::createNew("\x95\x5C\x83\x63.CSV");  // 表ツ: created under its UTF-8 name
  ASSERT_NE(h, dos::kNoHandle);
  dos::closeFile(h);
  EXPECT_EQ(stat(tree.path("\xE8\xA1\xA8\xE3\x83\x84.CSV").c_str(), &st), 0);
}

TEST_F(HostDriveTest, RemoveOnlyRegularFiles) {
  EXPECT_FALSE(dos::removeFile("LINK.TXT"));
  EXPECT_FALSE(dos::removeFile("PIPE"));
  EXPECT_FALSE(dos::removeFile("SUB"));
  EXPECT_TRUE(dos::removeFile("ZETA.DOC"));
  EXPECT_EQ(names("Z*.*"), Names{});
  struct stat st;
  EXPECT_NE(stat(tree.path("Zeta.DOC").c_str(), &st), 0);
}

TEST_F(HostDriveTest, ListingIsReadOnceWhileCached) {
  ASSERT_EQ(names("SUB\\LATE.*"), Names{});
  tree.file("sub/late.txt", "x");
  EXPECT_EQ(names("SUB\\LATE.*"), Names{});  // still the listing read before
  EXPECT_EQ(readAll("SUB\\LATE.TXT"), "<fail>");
}

TEST_F(HostDriveTest, OldListingsAreDroppedAndEndTheirSearch) {
  for (int i = 0; i < 80; ++i) tree.dir(std::string("d").append(std::to_string(i)));
  dos::FindRecord first;
  ASSERT_TRUE(dos::findFirst("D0\\*.*", 0xFF, &first));
  for (int i = 1; i < 80; ++i) {
    dos::FindRecord r;
    ASSERT_TRUE(dos::findFirst(("D" + std::to_string(i) + "\\*.*").c_str(), 0xFF, &r));
  }
  EXPECT_FALSE(dos::findNext(&first));
}

TEST_F(HostDriveTest, AncestorsStayCachedDuringADeepWalk) {
  // The outer search stays good while many directories below are listed.
  for (int i = 0; i < 80; ++i) tree.dir("sub/d" + std::to_string(i));
  dos::FindRecord outer;
  ASSERT_TRUE(dos::findFirst("SUB\\*.*", dos::kAttrDirectory, &outer));
  int seen = 0;
  do {
    ++seen;
    if (!(outer.attribute() & dos::kAttrDirectory)) continue;
    std::string inner = std::string("SUB\\") + outer.name() + "\\*.*";
    dos::FindRecord r;
    EXPECT_TRUE(dos::findFirst(inner.c_str(), 0xFF, &r)) << inner;
  } while (dos::findNext(&outer));
  EXPECT_EQ(seen, 2 + 80 + 1);  // ".", "..", the new ones and INNER.DOC
}

TEST_F(HostDriveTest, AWalkOfLargeDirectoriesStaysInItsBudgetAndReadsEachOnce) {
  // 16 directories of 600 long names: together more than the budget.
  constexpr int kGroups = 4, kDirs = 4, kFiles = 600;
  for (int g = 0; g < kGroups; ++g) {
    std::string group = "group" + std::to_string(g);
    tree.dir(group);
    for (int d = 0; d < kDirs; ++d) {
      std::string dir = group + "/a directory " + std::to_string(d);
      tree.dir(dir);
      for (int f = 0; f < kFiles; ++f) {
        tree.file(dir + "/a rather long file name " + std::to_string(f) + ".txt", "x");
      }
    }
  }
  dos::HostDriveStats before;
  ASSERT_TRUE(dos::hostDriveStats(dos::driveAt(2), &before));

  // As a recursive listing goes: every file of a directory opened and read,
  // then its subdirectories, its search resumed after each one below ends.
  int files = 0;
  std::function<void(const std::string&)> walk = [&](const std::string& dir) {
    dos::FindRecord r;
    std::string pattern = dir + "*.*";
    for (bool ok = dos::findFirst(pattern.c_str(), 0xFF, &r); ok; ok = dos::findNext(&r)) {
      if (!(r.attribute() & dos::kAttrDirectory) && readAll((dir + r.name()).c_str()) == "x") ++files;
    }
    for (bool ok = dos::findFirst(pattern.c_str(), 0xFF, &r); ok; ok = dos::findNext(&r)) {
      std::string name = r.name();
      bool below = dir != "\\" ? name != "." && name != ".." : name.rfind("GROUP", 0) == 0;
      if ((r.attribute() & dos::kAttrDirectory) && below) walk(dir + name + "\\");
    }
  };
  walk("\\");

  dos::HostDriveStats after;
  ASSERT_TRUE(dos::hostDriveStats(dos::driveAt(2), &after));
  EXPECT_EQ(files, kGroups * kDirs * kFiles);  // no search ended early
  EXPECT_EQ(after.directoryReads - before.directoryReads, 1u + kGroups + kGroups * kDirs);
  // Every large directory that follows a large one was read ahead of the
  // walk, where a second CPU is there to read it. The small groups, and the
  // first directory of each, which follows a group of six entries, were
  // read when asked for.
  EXPECT_EQ(after.readAhead - before.readAhead, dos::readAheadPays() ? kGroups * (kDirs - 1) : 0u);
  EXPECT_LE(after.peakBytesHeld, after.budget);
  EXPECT_GT(after.peakBytesHeld, after.budget / 2);  // the cache is used, not bypassed
}

// A directory past the size whose listing is copied keeps the storage it
// was read into, sorted in place (past 65,536 entries by indexes): its
// names and their order are what the namer and byte order give, links and
// subdirectories still open as what was listed, and the cache holds only
// the entries, one name reference each and the names.
TEST(HostDriveHugeTest, AHugeDirectoryListsInOrderAndHoldsLittleMore) {
  ScopedEnv tz{"TZ", "UTC"};
  TempTree tree("/dev/shm");
  ASSERT_FALSE(tree.root().empty());
  tree.dir("huge");
  std::vector<std::string> hosts;
  for (int i = 0; i < 66000; ++i) {
    char name[40];
    if (i % 10 == 3) {
      std::snprintf(name, sizeof name, "mail message %05d.eml", i);
    } else {
      std::snprintf(name, sizeof name, "F%05d.DAT", i);
    }
    hosts.push_back(name);
  }
  for (const std::string& h : hosts) {
    int fd = open(tree.path("huge/" + h).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  tree.file("huge/F00001.DAT", "one");
  tree.link("huge/tolink", "F00001.DAT");
  tree.dir("huge/inner");
  tree.file("huge/inner/in.txt", "in");
  hosts.push_back("tolink");
  hosts.push_back("inner");

  std::string pool;
  std::vector<dos::HostNameRef> refs;
  for (const std::string& h : hosts) {
    refs.push_back({static_cast<uint32_t>(pool.size()), static_cast<uint32_t>(h.size())});
    pool += h;
  }
  std::vector<dos::ShortName> shorts(refs.size());
  dos::ShortNamer namer;
  namer.assign(pool.data(), refs.data(), static_cast<int>(refs.size()), shorts.data());
  Names expected{".", ".."};
  for (const dos::ShortName& n : shorts) expected.push_back(n.text);
  std::sort(expected.begin() + 2, expected.end());

  dos::unmountAllDrives();
  dos::mountDrive(2, dos::makeHostDrive(tree.root().c_str()));
  dos::setCurrentDrive(2);
  Names listed;
  dos::FindRecord r;
  for (bool ok = dos::findFirst("C:\\HUGE\\*.*", 0xFF, &r); ok; ok = dos::findNext(&r)) listed.push_back(r.name());
  EXPECT_EQ(listed, expected);

  dos::HostDriveStats stats;
  ASSERT_TRUE(dos::hostDriveStats(dos::driveAt(2), &stats));
  const size_t entries = hosts.size() + 2;
  // Entries and references, each name with its kind byte, the ids of the
  // link and the directory, the root's small listing and the paths.
  EXPECT_LE(stats.bytesHeld, entries * (sizeof(dos::DirEntry) + sizeof(dos::HostNameRef)) + pool.size() +
                                 hosts.size() + 2 * 16 + 4096);

  EXPECT_EQ(readAll("C:\\HUGE\\F00001.DAT"), "one");
  EXPECT_EQ(readAll("C:\\HUGE\\TOLINK"), "one");
  EXPECT_EQ(readAll("C:\\HUGE\\INNER\\IN.TXT"), "in");
  dos::unmountAllDrives();
}

// Directories listed in another order than a walk's: every guess of the
// read-ahead is wrong, yet each listing is complete, and nothing it opened
// stays open once the drive is gone.
TEST_F(HostDriveTest, WrongReadAheadGuessesChangeNothing) {
  dos::unmountAllDrives();
  auto openDescriptors = [] {
    std::filesystem::directory_iterator fds("/proc/self/fd");
    return std::distance(begin(fds), end(fds));
  };
  const int descriptorsBefore = openDescriptors();
  constexpr int kDirs = 6;
  for (int d = 0; d < kDirs; ++d) {
    std::string dir = "walk" + std::to_string(d);
    tree.dir(dir);
    // Large enough to be read ahead.
    for (int f = 0; f < 400; ++f) tree.file(dir + "/a longer file name " + std::to_string(f), "x");
    tree.dir(dir + "/deeper");
    for (int f = 0; f < 400; ++f) tree.file(dir + "/deeper/a longer file name " + std::to_string(f), "x");
  }
  dos::mountDrive(2, dos::makeHostDrive(tree.root().c_str()));
  for (int d = kDirs - 1; d >= 0; --d) {
    std::string pattern = "\\WALK" + std::to_string(d) + "\\*.*";
    EXPECT_EQ(names(pattern.c_str()).size(), 2u + 400u + 1u) << pattern;
    // Time for the wrong guess to be read to its end, not only cancelled.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  dos::HostDriveStats stats;
  ASSERT_TRUE(dos::hostDriveStats(dos::driveAt(2), &stats));
  EXPECT_EQ(stats.directoryReads, 1u + kDirs);
  EXPECT_EQ(stats.readAhead, 0u);
  dos::unmountAllDrives();
  EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

TEST_F(HostDriveTest, DiskServices) {
  dos::AllocationInfo info{};
  ASSERT_TRUE(dos::allocationInfo(0, &info));
  EXPECT_EQ(info.sectorsPerCluster, 8);
  EXPECT_EQ(info.mediaByte, 0xF8);
  EXPECT_EQ(info.clusters, 0xFFFF);
  EXPECT_EQ(info.bytesPerSector, 512);
  char sector[512];
  EXPECT_FALSE(dos::absoluteRead(2, 0, sector, sizeof sector));
}

TEST_F(HostDriveTest, HostPathsSeenFromDos) {
  char out[80];
  ASSERT_TRUE(dos::hostPathToDos(tree.path("sub/inner.doc").c_str(), out, sizeof out));
  EXPECT_STREQ(out, "C:\\SUB\\INNER.DOC");
  ASSERT_TRUE(dos::hostPathToDos(tree.path("long file name.txt").c_str(), out, sizeof out));
  EXPECT_STREQ(out, "C:\\LONGFI~1.TXT");
  EXPECT_FALSE(dos::hostPathToDos("/", out, sizeof out));
  EXPECT_EQ(dos::makeHostDrive(tree.path("readme.txt").c_str()), nullptr);
}

// The other way: the host file of what a search found, under the drive's
// real root however the drive was named.
TEST_F(HostDriveTest, HostPathsOfWhatASearchFound) {
  const std::string real = std::filesystem::canonical(tree.root()).string();
  std::string cwd = std::filesystem::current_path().string();
  const std::string relative = std::filesystem::relative(tree.root(), cwd).string() + "//";
  for (const std::string& named : {tree.root(), relative}) {
    dos::mountDrive(3, dos::makeHostDrive(named.c_str()));
    const struct {
      const char* pattern;
      std::string host;  // empty: none
    } cases[] = {
        {"D:\\SUB\\INNER.DOC", real + "/sub/inner.doc"},
        {"D:\\LONGFI~1.TXT", real + "/long file name.txt"},
        {"D:\\\x83\x63.TXT", real + "/\xE3\x83\x84.txt"},
        {"D:\\SUB", real + "/sub"},
        {"D:\\SUB\\.", ""},
        {"D:\\SUB\\..", ""},
    };
    for (const auto& c : cases) {
      dos::FindRecord r;
      ASSERT_TRUE(dos::findFirst(c.pattern, dos::kAttrAll, &r)) << c.pattern;
      char out[PATH_MAX];
      EXPECT_EQ(dos::foundHostPath(r, out, sizeof out), !c.host.empty()) << named << " " << c.pattern;
      if (!c.host.empty()) {
        EXPECT_EQ(std::string(out), c.host) << named << " " << c.pattern;
      }
    }
  }
  // A path that does not fit is no path.
  dos::FindRecord r;
  ASSERT_TRUE(dos::findFirst("D:\\SUB\\INNER.DOC", dos::kAttrAll, &r));
  char small[8];
  EXPECT_FALSE(dos::foundHostPath(r, small, sizeof small));
  const size_t exact = real.size() + std::strlen("/sub/inner.doc");
  std::vector<char> fits(exact + 1);
  EXPECT_TRUE(dos::foundHostPath(r, fits.data(), fits.size()));
  EXPECT_FALSE(dos::foundHostPath(r, fits.data(), exact));
}

// A name looked up by path in a directory not listed yet is asked of the
// host under every host name that would keep it; only when one of those is
// there is the directory listed. The file found is the one the listing
// names, whichever way.
TEST(HostDriveLookupTest, ANameIsFoundWithoutTheListingAsThroughIt) {
  ScopedEnv tz{"TZ", "UTC"};
  // More records than one read of a small directory takes: the names are
  // asked for one by one then.
  std::vector<std::pair<std::string, std::string>> many, manyAndIt;
  for (int i = 0; i < 300; ++i) many.emplace_back("a-long-host-name-of-forty-bytes-" + std::to_string(10000 + i), "x");
  manyAndIt = many;
  manyAndIt.emplace_back("moRun.daT", "among many");
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;  // host name, content ("/" a directory)
    const char* path;
    std::string read;  // "<fail>" when it does not open
    bool listed;       // whether the lookup had to read the directory
  } cases[] = {
      {"none", {{"other.dat", "o"}}, "C:\\MORUN.DAT", "<fail>", false},
      {"mangled only", {{"morun.data", "m"}}, "C:\\MORUN.DAT", "<fail>", false},
      {"lower case", {{"morun.dat", "lower"}}, "C:\\MORUN.DAT", "lower", true},
      {"mixed case", {{"Morun.Dat", "mixed"}}, "C:\\MORUN.DAT", "mixed", true},
      {"a directory", {{"MORUN.DAT", "/"}}, "C:\\MORUN.DAT", "<fail>", true},
      {"two cases", {{"morun.dat", "lower"}, {"MORUN.DAT", "upper"}}, "C:\\MORUN.DAT", "upper", true},
      {"mangled beside", {{"morun.data", "m"}, {"MORUN~1.DAT", "kept"}}, "C:\\MORUN~1.DAT", "kept", true},
      {"in a subdirectory", {{"sub", "/"}, {"sub/morun.dat", "sub"}}, "C:\\SUB\\MORUN.DAT", "sub", true},
      {"not in a subdirectory", {{"sub", "/"}, {"sub/x", "x"}}, "C:\\SUB\\MORUN.DAT", "<fail>", false},
      {"near names", {{"morun.da", "1"}, {"morun.datx", "2"}, {"morun-dat", "3"}, {"morun.dax", "4"}},
       "C:\\MORUN.DAT", "<fail>", false},
      {"few cases", {{"a.b", "few"}}, "C:\\A.B", "few", true},
      {"few cases, none there", {{"a.c", "c"}}, "C:\\A.B", "<fail>", false},
      {"a large directory", many, "C:\\MORUN.DAT", "<fail>", false},
      {"a large directory holding it", manyAndIt, "C:\\MORUN.DAT", "among many", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    for (const auto& [name, content] : c.files) {
      if (content == "/") {
        tree.dir(name);
      } else {
        tree.file(name, content);
      }
    }
    // The directory of the path (its parent looked up first, as a walk
    // would have it), and all of it.
    const int dirLength = static_cast<int>(std::strrchr(c.path, '\\') - c.path);
    char parent[80], pattern[80];
    std::snprintf(parent, sizeof parent, "%.*s", dirLength, c.path);
    std::snprintf(pattern, sizeof pattern, "%.*s\\*.*", dirLength, c.path);
    for (bool listedFirst : {false, true}) {
      dos::unmountAllDrives();
      dos::mountDrive(2, dos::makeHostDrive(tree.root().c_str()));
      dos::setCurrentDrive(2);
      dos::FindRecord r;
      if (dirLength > 2) dos::findFirst(parent, dos::kAttrAll, &r);
      if (listedFirst) dos::findFirst(pattern, dos::kAttrAll, &r);
      dos::HostDriveStats before, after;
      ASSERT_TRUE(dos::hostDriveStats(dos::driveAt(2), &before));
      EXPECT_EQ(readAll(c.path), c.read) << listedFirst;
      ASSERT_TRUE(dos::hostDriveStats(dos::driveAt(2), &after));
      if (!listedFirst) {
        EXPECT_EQ(after.directoryReads - before.directoryReads, c.listed ? 1u : 0u);
      }
    }
  }
  dos::unmountAllDrives();
}

}  // namespace
