// Images that lie: broken chains end files early, layouts that do not add
// up leave the drive unusable, and nothing crashes or hangs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/image_drive.h"
#include "image_fixtures.h"
#include "temp_tree.h"

namespace {

using fixtures::FatFormat;

// The letters repeat every 23 bytes, which divides neither 512 nor 1024, so neighbouring clusters
// start on different letters and one delivered out of place shows in a comparison.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + i % 23);
  return s;
}

// Stores the low byte first, as FAT, D88 and the other headers patched here do. It overwrites in
// place and never grows the string, so at + 1 must lie inside it.
void put16(std::string* s, size_t at, uint16_t v) {
  (*s)[at] = static_cast<char>(v & 0xFF);
  (*s)[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string* s, size_t at, uint32_t v) {
  put16(s, at, static_cast<uint16_t>(v));
  put16(s, at + 2, static_cast<uint16_t>(v >> 16));
}

// A.DAT in clusters 2 to 4, SUB in cluster 5, B.DAT in cluster 6.
std::vector<fixtures::ImageEntry> smallRoot() {
  // The comment above counts in clusters of 1024 bytes: 3000 bytes fill two and leave 72 bytes
  // spare in the third. With the 512-byte clusters of kSmall the same file takes six, 2 to 7.
  // Tests patch FAT entries and slots by number, so a change of order or size here moves their
  // targets.
  return {fixtures::imageFile("A.DAT", pattern(3000)),
          fixtures::imageDirectory("SUB", {fixtures::imageFile("B.DAT", "bb")})};
}

const FatFormat kTwoHd = fixtures::pc98TwoHdFormat(false);
// Slots are 32 bytes: A.DAT is at + 0 and SUB at + 32. Within a slot the first cluster is at + 26
// and the file size at + 28, which is where the cases below write.
constexpr size_t kTwoHdRoot = 5 * 1024;  // the first root slot
std::string twoHd() { return fixtures::fatVolume(kTwoHd, smallRoot()); }

// A small volume with a BPB and a size no standard floppy has.
const FatFormat kSmall = fixtures::fatFormat(512, 1, 16, 200, 0xF8);
std::string small() { return fixtures::fatVolume(kSmall, smallRoot()); }

// The unnamed stream is destroyed at the end of its statement, so the bytes are flushed before the
// drive opens the file. Each call rewrites the same "disk", so tests that call it in a loop
// unmount the earlier drive first. The result is null when the image is refused.
std::unique_ptr<dos::Drive> mountBytes(const TempTree& tree, const std::string& bytes) {
  std::ofstream(tree.path("disk"), std::ios::binary) << bytes;
  return dos::makeImageDrive(tree.path("disk").c_str());
}

// Failures come back as text, so one string comparison covers both content and outcome: "<no
// open>" alone, or the bytes that came before a negative read followed by "<error>".
std::string readAll(const char* path) {
  dos::Handle h = dos::openRead(path);
  if (h == dos::kNoHandle) return "<no open>";
  std::string out;
  // 700 is no multiple of a cluster size used here, so reads cross cluster borders.
  char buffer[700];
  long n;
  while ((n = dos::readFile(h, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  dos::closeFile(h);
  return n < 0 ? out + "<error>" : out;
}

// The mask 0xFF asks for entries of every attribute, so "." and ".." are listed too.
std::vector<std::string> names(const char* pattern) {
  std::vector<std::string> out;
  dos::FindRecord r;
  for (bool ok = dos::findFirst(pattern, 0xFF, &r); ok; ok = dos::findNext(&r)) out.push_back(r.name());
  return out;
}

// Lists every directory and reads every file of A:, as a walk would.
void walk(const std::string& dir, int depth) {
  dos::FindRecord r;
  // The listing is finished before any file is opened or subdirectory entered, so no search is
  // left half done while others run. The first letter of each string keeps the kind, D or F, and
  // substr(1) gives the name back.
  std::vector<std::string> found;
  for (bool ok = dos::findFirst((dir + "\\*.*").c_str(), 0xFF, &r); ok; ok = dos::findNext(&r)) {
    // Following these two would lead back to the same directory or its parent.
    if (std::strcmp(r.name(), ".") == 0 || std::strcmp(r.name(), "..") == 0) continue;
    if (r.attribute() & dos::kAttrVolume) continue;
    found.push_back(std::string(r.attribute() & dos::kAttrDirectory ? "D" : "F") + r.name());
  }
  for (const std::string& f : found) {
    std::string path = dir + "\\" + f.substr(1);
    if (f[0] == 'F') {
      // The result is dropped on purpose: damaged files may give anything, and only the return of
      // the call matters.
      readAll(path.c_str());
    } else if (depth < 8) {
      // A damaged tree can contain itself, so the depth is limited: the root is depth 0 and
      // nothing below depth 8 is listed.
      walk(path, depth + 1);
    }
  }
}

struct BrokenCase {
  const char* name;
  // A function, so that an image is built only when its own test runs.
  std::function<std::string()> image;
  // Whether makeImageDrive must return a drive for the image, not whether the files on it are
  // whole.
  bool usable;
  const char* aDat;  // how many bytes of A.DAT's clusters it delivers; "-": unchecked
};

// Without this GoogleTest would print the raw bytes of the struct, as std::function has no printed
// form.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

std::string cut(std::string s, size_t n) { return s.substr(0, n); }

// The byte counts follow from 1024-byte clusters. In LoopingChain cluster 3 points back to 2, so
// clusters 2 and 3 are delivered once, 2048 bytes. SizeBeyondChain claims 100000 bytes but has
// three clusters, so 3072 come, the last 72 being padding. Where the damage lies outside A.DAT,
// its full 3000 are expected.
const BrokenCase kCases[] = {
    {"LoopingChain", [] { std::string v = twoHd(); fixtures::setFatEntry(&v, kTwoHd, 3, 2); return v; }, true,
     "2048"},
    {"ClusterOutOfRange", [] { std::string v = twoHd(); fixtures::setFatEntry(&v, kTwoHd, 2, 1300); return v; },
     true, "1024"},
    {"FreeClusterInChain", [] { std::string v = twoHd(); fixtures::setFatEntry(&v, kTwoHd, 3, 0); return v; },
     true, "2048"},
    {"FirstClusterOutOfRange", [] { std::string v = twoHd(); put16(&v, kTwoHdRoot + 26, 0xFFF); return v; },
     true, "0"},
    {"SizeBeyondChain", [] { std::string v = twoHd(); put32(&v, kTwoHdRoot + 28, 100000); return v; }, true,
     "3072"},
    {"SubdirectoryChainLoops", [] { std::string v = twoHd(); fixtures::setFatEntry(&v, kTwoHd, 5, 5); return v; },
     true, "3000"},
    {"SubdirectoryClusterOutOfRange", [] { std::string v = twoHd(); put16(&v, kTwoHdRoot + 32 + 26, 0); return v; },
     true, "3000"},
    {"AllZero", [] { return std::string(100000, '\0'); }, false, "-"},
    {"TwoHdSizeWithoutBpbOrFat", [] { return std::string(1261568, '\0'); }, true, "-"},
    {"StandardSizeWrongMedia", [] { return std::string(1474560, '\0'); }, false, "-"},
    {"BytesPerSectorThree", [] { std::string v = small(); put16(&v, 11, 3); return v; }, false, "-"},
    {"NoSectorsPerCluster", [] { std::string v = small(); v[13] = 0; return v; }, false, "-"},
    {"NoReservedSector", [] { std::string v = small(); put16(&v, 14, 0); return v; }, false, "-"},
    {"NoFats", [] { std::string v = small(); v[16] = 0; return v; }, false, "-"},
    {"NoRoot", [] { std::string v = small(); put16(&v, 17, 0); return v; }, false, "-"},
    {"TotalBeforeData", [] { std::string v = small(); put16(&v, 19, 4); return v; }, false, "-"},
    {"NoMedia", [] { std::string v = small(); v[21] = 0x12; return v; }, false, "-"},
    {"FatTooSmallForClusters", [] { std::string v = small(); put16(&v, 19, 40000); return v; }, false, "-"},
    {"ClustersOfFat32",
     [] { std::string v = small(); put16(&v, 19, 0); put32(&v, 32, 0xFFFFFFFF); put16(&v, 22, 0xFFFF); return v; },
     false, "-"},
    {"TruncatedBeforeFat", [] { return cut(fixtures::fatVolume(fixtures::pcAt1440Format(), smallRoot()), 700); },
     false, "-"},
    {"TruncatedInData", [] { return cut(fixtures::fatVolume(fixtures::pcAt1440Format(), smallRoot()), 17500); },
     true, "-"},
    {"D88TrackOffsetsPastTheEnd",
     [] {
       std::string d = fixtures::d88Image(twoHd(), 1024, 8, 2);
       // The table of 164 track offsets starts at 0x20, four bytes each. These values lie so near
       // 2^32 that adding a sector's 1024 bytes would wrap in 32 bits, and a bounds check done
       // that way would pass.
       for (size_t t = 0; t < 164; ++t) put32(&d, 0x20 + 4 * t, 0xFFFFFF00u - static_cast<uint32_t>(t));
       return d;
     },
     false, "-"},
    {"D88LaterTrackOffsetsPastTheEnd",
     [] {
       std::string d = fixtures::d88Image(twoHd(), 1024, 8, 2);
       // Track 0 keeps its true offset, so the boot sector, the FATs and the first root slots can
       // still be read, and the drive is expected to mount.
       for (size_t t = 1; t < 164; ++t) put32(&d, 0x20 + 4 * t, 0xFFFFFF00u - static_cast<uint32_t>(t));
       return d;
     },
     true, "-"},
    {"D88SectorSizesLie",
     [] {
       std::string d = fixtures::d88Image(twoHd(), 1024, 8, 2);
       // Entry 1 of the track table. Three bytes are enough for an image of this size, and the
       // casts keep bytes from 0x80 up from being sign-extended.
       uint32_t track1 = static_cast<uint8_t>(d[0x24]) | static_cast<uint8_t>(d[0x25]) << 8 |
                         static_cast<uint8_t>(d[0x26]) << 16;
       // In the header of the track's first sector, + 14 is the data length and + 4 the number of
       // sectors in the track; both now claim 65535.
       put16(&d, track1 + 14, 0xFFFF);
       put16(&d, track1 + 4, 0xFFFF);
       return d;
     },
     true, "-"},
    {"D88DiskSizeBeyondFile",
     [] { std::string d = fixtures::d88Image(twoHd(), 1024, 8, 2); put32(&d, 0x1C, 0xFFFFFFF0u); return cut(d, 100000); },
     true, "3000"},
    {"FdiDataSizeBeyondFile",
     [] { std::string f = fixtures::fdiImage(twoHd(), 1024, 8, 2); put32(&f, 12, 0xFFFFFFF0u); return f; }, true,
     "3000"},
    {"MbrPartitionPastTheEnd",
     [] { std::string m = fixtures::mbrDisk(small(), 8, 0x04); put32(&m, 0x1BE + 8, 0x7FFFFFFF); return m; }, false,
     "-"},
    {"Pc98PartitionPastTheEnd",
     [] { std::string p = fixtures::pc98Disk({{1, small()}}); put16(&p, 512 + 10, 0xFFFF); return p; }, false,
     "-"},
};

class ImageBrokenTest : public ::testing::TestWithParam<BrokenCase> {
 protected:
  // Runs after a failed ASSERT as well, and before tree_ is destroyed, so the drive is gone before
  // the directory that holds its image.
  void TearDown() override { dos::unmountAllDrives(); }
  TempTree tree_;
};

TEST_P(ImageBrokenTest, NoCrashAndTheExpectedOutcome) {
  const BrokenCase& c = GetParam();
  std::unique_ptr<dos::Drive> drive = mountBytes(tree_, c.image());
  // For an unusable image the null is the expected result, and the test ends there without
  // mounting anything.
  ASSERT_EQ(drive != nullptr, c.usable);
  if (drive == nullptr) return;
  dos::unmountAllDrives();
  dos::mountDrive(0, std::move(drive));
  if (std::strcmp(c.aDat, "-") != 0) {
    // What its three clusters hold: the content, then zeros.
    std::string clusters = pattern(3000) + std::string(72, '\0');
    EXPECT_EQ(readAll("A:\\A.DAT"), clusters.substr(0, std::stoul(c.aDat)));
  }
  // Cases marked "-" are walked too; for them, coming back from the walk is the whole check.
  walk("A:", 0);
}

// The name becomes part of the test's name, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Images, ImageBrokenTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

TEST(ImageBroken, TruncatedDataIsAReadError) {
  TempTree tree;
  // The first cluster of A.DAT is there, the second is not.
  dos::unmountAllDrives();
  // On a 1.44 MB disk the data starts at sector 33, byte 16896, so the first cluster ends at 17408
  // and 92 bytes of the second remain. That partial cluster must not be delivered: 512 bytes come,
  // then the error.
  dos::mountDrive(0, mountBytes(tree, cut(fixtures::fatVolume(fixtures::pcAt1440Format(), smallRoot()), 17500)));
  EXPECT_EQ(readAll("A:\\A.DAT"), pattern(512) + "<error>");
  dos::unmountAllDrives();
}

// A.DAT's six clusters of the small volume (2 to 7) linked in other
// orders: reads of any size deliver the clusters in the chain's order,
// whether its clusters follow one another on the disk (read as one run) or
// not, and a chain cut short mid-run ends the file where it ends.
TEST(ImageBroken, ReadsFollowTheChainInRunsAndJumps) {
  struct Chain {
    std::vector<uint32_t> clusters;  // then the end mark
  };
  // In order: one run, three runs of two, all jumps after the first, and a chain that ends early.
  // Each starts at 2 because the directory slot still names that as the first cluster.
  const Chain kChains[] = {{{2, 3, 4, 5, 6, 7}}, {{2, 3, 6, 7, 4, 5}}, {{2, 7, 6, 5, 4, 3}}, {{2, 3, 4}}};
  const uint32_t dataSector = fixtures::fatRegions(kSmall).dataSector;
  TempTree tree;
  for (const Chain& chain : kChains) {
    std::string v = small();
    std::string expected;
    for (size_t i = 0; i < chain.clusters.size(); ++i) {
      const uint32_t c = chain.clusters[i];
      fixtures::setFatEntry(&v, kSmall, c, i + 1 < chain.clusters.size() ? chain.clusters[i + 1] : 0xFFF);
      // Clusters are numbered from 2, hence the - 2. Only FAT entries change, so the data can be
      // taken from v while it is being relinked.
      expected += v.substr((dataSector + c - 2) * 512, 512);
    }
    // Six clusters hold 3072 bytes and are cut to the file's size; three hold 1536 and stay. The
    // zeros that pad cluster 7 land mid-file when it is not last in the chain.
    expected.resize(std::min<size_t>(expected.size(), 3000));
    dos::unmountAllDrives();
    dos::mountDrive(0, mountBytes(tree, v));
    // Sizes below, across and at cluster borders, the exact file size, and one beyond it.
    for (size_t piece : {1, 511, 700, 1024, 3000, 4096}) {
      dos::Handle h = dos::openRead("A:\\A.DAT");
      ASSERT_NE(h, dos::kNoHandle);
      std::string got;
      std::vector<char> buffer(piece);
      long n;
      while ((n = dos::readFile(h, buffer.data(), piece)) > 0) got.append(buffer.data(), static_cast<size_t>(n));
      dos::closeFile(h);
      // A plain comparison keeps two strings of 3000 bytes out of the failure message, which gives
      // the first differing offset instead.
      EXPECT_TRUE(got == expected) << chain.clusters.size() << " clusters, reads of " << piece << ": " << got.size()
                                   << " bytes, first difference at "
                                   << std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first - got.begin();
    }
  }
  dos::unmountAllDrives();
}

TEST(ImageBroken, LoopingSubdirectoryListsItsSlotsOnce) {
  TempTree tree;
  std::string v = twoHd();
  // SUB's only cluster now names itself as the next one.
  fixtures::setFatEntry(&v, kTwoHd, 5, 5);
  dos::unmountAllDrives();
  dos::mountDrive(0, mountBytes(tree, v));
  EXPECT_EQ(names("A:\\SUB\\*.*"), std::vector<std::string>({".", "..", "B.DAT"}));
  EXPECT_EQ(readAll("A:\\SUB\\B.DAT"), "bb");
  dos::unmountAllDrives();
}

// Bytes flipped where the boot sector, FATs and directories lie, in a
// small volume and in a D88 disk: whatever the drive makes of them, a walk
// over it ends without a fault.
TEST(ImageBroken, FlippedBytesNeverCrash) {
  TempTree tree;
  const FatFormat tiny = fixtures::fatFormat(512, 1, 32, 64, 0xF8);
  std::vector<fixtures::ImageEntry> root = {
      fixtures::imageFile("A.DAT", pattern(1500)),
      fixtures::imageDirectory("SUB", {fixtures::imageFile("B.DAT", "bb"), fixtures::imageDirectory("C", {})}),
      fixtures::imageFile("D.DAT", pattern(700))};
  std::string volume = fixtures::fatVolume(tiny, root);
  const std::string seeds[] = {volume, fixtures::d88Image(volume, 512, 8, 2)};
  // A fixed start makes every run flip the same bytes, so a failure can be repeated.
  uint32_t state = 12345;
  auto random = [&state] {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after very few steps, so they are dropped.
    return state >> 8;
  };
  for (const std::string& seed : seeds) {
    // In the D88 seed this stretch also covers the disk header and its track table.
    size_t span = std::min<size_t>(seed.size(), 8192);
    for (int round = 0; round < 150; ++round) {
      std::string bytes = seed;
      for (uint32_t flips = 1 + random() % 8; flips > 0; --flips) {
        bytes[random() % span] = static_cast<char>(random());
      }
      std::unique_ptr<dos::Drive> drive = mountBytes(tree, bytes);
      // Refusing a damaged image is a valid outcome.
      if (drive == nullptr) continue;
      dos::unmountAllDrives();
      dos::mountDrive(0, std::move(drive));
      walk("A:", 0);
      uint8_t sector[4096];
      dos::AllocationInfo info;
      // Drive A: is 1 here but 0 for mountDrive and absoluteRead. The read's result is ignored,
      // since a damaged volume may fail it.
      ASSERT_TRUE(dos::allocationInfo(1, &info));
      dos::absoluteRead(0, 0, sector, sizeof sector);
      dos::unmountAllDrives();
    }
  }
}

}  // namespace
