#include "dos/host_listing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A host drive over a made-up tree: each DOS directory's entries, by short
// name in ascending order, with the host names they stand for. Nothing of
// the host is read, so both platforms run these.
struct Made {
  const char* shortName;
  const char* hostName;
  bool isDir;
};

class MadeDrive final : public dos::HostListingDrive {
 public:
  MadeDrive(const char* root, const char* realRoot, char separator, dos::HostJoin join, bool caseless,
            std::map<std::string, std::vector<Made>> tree)
      : HostListingDrive(root, realRoot, 64 * 1024, sizeof(dos::HostNameRef), separator, join, caseless),
        tree_(std::move(tree)) {}

  int load(const char* dir) override {
    const int found = cachedSlot(dir);
    if (found >= 0) return found;
    Located located;
    if (!locate(dir, &located)) return -1;
    auto it = tree_.find(dir);
    if (it == tree_.end()) return -1;
    const std::vector<Made>& made = it->second;
    size_t poolBytes = 0;
    for (const Made& m : made) poolBytes += std::strlen(m.hostName);
    const int slot = cache_.add(located.dosDir, made.size(), poolBytes + located.hostPath.size(), 0);
    if (slot < 0) return -1;
    char* pool = cache_.pool(slot);
    size_t at = 0;
    for (size_t i = 0; i < made.size(); ++i) {
      dos::DirEntry& e = cache_.entries(slot)[i];
      e = dos::DirEntry{};
      std::strcpy(e.name, made[i].shortName);
      e.attribute = made[i].isDir ? dos::kAttrDirectory : 0;
      const size_t length = std::strlen(made[i].hostName);
      std::memcpy(pool + at, made[i].hostName, length);
      cache_.extras<dos::HostNameRef>(slot)[i] = {static_cast<uint32_t>(at), static_cast<uint32_t>(length)};
      at += length;
    }
    std::memcpy(pool + at, located.hostPath.data(), located.hostPath.size());
    places_[slot].hostPathAt = at;
    places_[slot].hostPathLength = located.hostPath.size();
    ++directoryReads_;
    return slot;
  }

  bool dosDirOf(const std::string& realDir, std::string* out) override {
    if (realDir.compare(0, realRoot_.size(), realRoot_) != 0) return false;
    return dosDirBelow(realDir, realRoot_.size(), out);
  }
  dos::HostDriveStats stats() const override { return listingStats(); }

  // The host path the drive would read `dir` at, or "" when it finds none.
  std::string hostPathOfDir(const char* dir) {
    const int slot = load(dir);
    return slot < 0 ? std::string() : std::string(hostPathOf(slot), places_[slot].hostPathLength);
  }

  bool list(const char* dir, dos::Listing* out) override { return fill(load(dir), out); }
  bool openFile(uint32_t, int, dos::FileState*) override { return false; }
  long readFile(dos::FileState*, void*, size_t) override { return -1; }
  bool seekFile(dos::FileState*, uint32_t) override { return false; }
  void closeFile(dos::FileState*) override {}
  bool createFile(const char*, const char*, dos::FileState*) override { return false; }
  long writeFile(dos::FileState*, const void*, size_t) override { return -1; }
  bool removeFile(const char*, int) override { return false; }

 private:
  std::map<std::string, std::vector<Made>> tree_;
};

// "Docs" and "DOCS" both there on a drive that tells case apart; a file
// and a directory of one name; a name of UTF-8 letters beyond ASCII.
std::map<std::string, std::vector<Made>> madeTree() {
  return {
      {"\\",
       {{"DOCS", "Docs", true}, {"DOCS~1", "DOCS", true}, {"NOTE", "note", false}, {"NOTE~1", "note", true},
        {"_~1", "\xC3\xA9t\xC3\xA9", true}}},
      {"\\DOCS", {{"A.TXT", "a.txt", false}, {"DEEP", "deep", true}}},
      {"\\DOCS~1", {}},
      {"\\NOTE~1", {}},
      {"\\DOCS\\DEEP", {}},
  };
}

TEST(HostListing, EntryByHostNameMatchesExactlyFirstThenButForAsciiCase) {
  MadeDrive exact("/r", "/r", '/', dos::HostJoin::kAlways, false, madeTree());
  MadeDrive caseless("C:\\r", "C:\\r", '\\', dos::HostJoin::kOnce, true, madeTree());
  struct Case {
    const char* dir;
    const char* hostName;
    bool wantDir;
    int exact;     // index on a drive that tells case apart
    int caseless;  // on one that does not
  } cases[] = {
      {"\\", "DOCS", true, 1, 1},          // the exact one, not the earlier caseless one
      {"\\", "docs", true, -1, 0},         // the first that matches but for case
      {"\\", "note", false, 2, 2},         // the file, not the directory of its name
      {"\\", "note", true, 3, 3},
      {"\\", "NOTE.", false, -1, -1},      // another length
      {"\\", "\xC3\x89t\xC3\x89", true, -1, -1},  // "ÉtÉ": no folding beyond ASCII
      {"\\", "\xC3\xA9T\xC3\xA9", true, -1, 4},   // "éTé"
      {"\\DOCS", "A.TXT", false, -1, 0},
      {"\\GONE", "a.txt", false, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exact.entryByHostName(c.dir, c.hostName, c.wantDir), c.exact) << c.dir << " " << c.hostName;
    EXPECT_EQ(caseless.entryByHostName(c.dir, c.hostName, c.wantDir), c.caseless) << c.dir << " " << c.hostName;
  }
}

TEST(HostListing, HostPathsJoinByThePlatformsRule) {
  struct Case {
    const char* root;
    char separator;
    dos::HostJoin join;
    const char* dir;
    const char* hostPath;
  } cases[] = {
      {"/r", '/', dos::HostJoin::kAlways, "\\", "/r"},
      {"/r", '/', dos::HostJoin::kAlways, "\\DOCS\\DEEP", "/r/Docs/deep"},
      // The root as the user named it stays a prefix of every host path.
      {"/r/", '/', dos::HostJoin::kAlways, "\\DOCS", "/r//Docs"},
      {"C:\\", '\\', dos::HostJoin::kOnce, "\\DOCS\\DEEP", "C:\\Docs\\deep"},
      {"C:/", '\\', dos::HostJoin::kOnce, "\\DOCS", "C:/Docs"},
      {"C:\\r", '\\', dos::HostJoin::kOnce, "\\DOCS~1", "C:\\r\\DOCS"},
      {"/r", '/', dos::HostJoin::kAlways, "\\NOTE", ""},  // a file, no directory
      {"/r", '/', dos::HostJoin::kAlways, "DOCS", ""},
  };
  for (const Case& c : cases) {
    MadeDrive drive(c.root, c.root, c.separator, c.join, c.separator == '\\', madeTree());
    EXPECT_EQ(drive.hostPathOfDir(c.dir), c.hostPath) << c.root << " " << c.dir;
  }
}

TEST(HostListing, RealDirectoriesAndFilesTakeTheirDosPaths) {
  MadeDrive drive("/r", "/real/r/", '/', dos::HostJoin::kAlways, false, madeTree());
  char out[80];
  ASSERT_TRUE(drive.dirToDos("/real/r/", out, sizeof out));
  EXPECT_STREQ(out, "\\");
  ASSERT_TRUE(drive.dirToDos("/real/r/Docs/deep", out, sizeof out));
  EXPECT_STREQ(out, "\\DOCS\\DEEP");
  ASSERT_TRUE(drive.dirToDos("/real/r/DOCS", out, sizeof out));
  EXPECT_STREQ(out, "\\DOCS~1");
  EXPECT_FALSE(drive.dirToDos("/real/r/Docs/gone", out, sizeof out));
  ASSERT_TRUE(drive.dirToDos("/real/r/note", out, sizeof out));  // the directory, not the file
  EXPECT_STREQ(out, "\\NOTE~1");
  EXPECT_FALSE(drive.dirToDos("/real/r/Docs/deep", out, 10));     // no room for "\DOCS\DEEP"
  ASSERT_TRUE(drive.fileToDos("/real/r/Docs", "a.txt", out, sizeof out));
  EXPECT_STREQ(out, "\\DOCS\\A.TXT");
  ASSERT_TRUE(drive.fileToDos("/real/r/", "note", out, sizeof out));
  EXPECT_STREQ(out, "\\NOTE");
  EXPECT_FALSE(drive.fileToDos("/real/r/", "Docs", out, sizeof out));  // a directory
  dos::HostDriveStats stats;
  ASSERT_TRUE(dos::hostDriveStats(&drive, &stats));
  EXPECT_EQ(stats.directoryReads, 2u);  // the root and \DOCS, each once
}

}  // namespace
