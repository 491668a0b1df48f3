// One volume in every container: the same listings, file bytes, allocation
// information and sectors must come out of each.
#include "dos/image_drive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/drives.h"
#include "hostile_fixtures.h"
#include "image_fixtures.h"
#include "scoped_env.h"
#include "temp_tree.h"

namespace {

using fixtures::ImageEntry;
using Rows = std::vector<std::string>;

// The step of 7 shares no factor with 26, so every letter comes round, and i / 1024 shifts the run
// at each kilobyte. Offsets 0, 1024 and 2048 give 'a', 't' and 'm', so clusters read in the wrong
// order change the result.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 1024) % 26);
  return s;
}

// The deleted entry, the long-name entry and what follows the end mark must stay out of a listing.
// The name that starts with 0xE5 must appear in it, although FAT marks a deleted entry with that
// same byte.
std::vector<ImageEntry> sampleRoot() {
  using namespace fixtures;
  return {
      imageLabel("TELVO DISK1"),
      imageFile("README.TXT", "hello", 0x20, 0x1AFC, 0x6000),
      imageDeleted("OLD.TXT", "gone"),
      imageLongName("Long name.doc"),
      imageFile("LONGNA~1.DOC", "long", 0x21, 0x1B21, 0x7C1D),
      imageFile("HIDDEN.SYS", "h", 0x22),
      imageFile("IO.SYS", "io", 0x27),
      imageDirectory("SUB", {imageFile("INNER.DAT", pattern(2500)), imageDirectory("DEEP", {})}, 0x1B00,
                     0x5000),
      imageFile("\xE5\x40.TXT", "lead byte 0xE5"),
      imageFile("EMPTY", ""),
      imageEndMark(),
      imageFile("GHOST.TXT", "after the end mark"),
  };
}

// A row is name, attribute in hex, size in decimal, then date and time in hex, as listRows prints
// them. The order is that of sampleRoot, and the label's eleven characters come out split into
// eight and three.
const Rows kRootRows = {
    "TELVO DI.SK1 08 0 1AFC 6000", "README.TXT 20 5 1AFC 6000", "LONGNA~1.DOC 21 4 1B21 7C1D",
    "HIDDEN.SYS 22 1 1AFC 6000",   "IO.SYS 27 2 1AFC 6000",     "SUB 10 0 1B00 5000",
    "\xE5\x40.TXT 20 14 1AFC 6000", "EMPTY 20 0 1AFC 6000",
};
// The dot entries carry the date and time given to SUB itself, 1B00 and 5000, not the 1AFC and
// 6000 of the entries beside them.
const Rows kSubRows = {
    ". 10 0 1B00 5000",
    ".. 10 0 1B00 5000",
    "INNER.DAT 20 2500 1AFC 6000",
    "DEEP 10 0 1AFC 6000",
};

Rows listRows(const char* pattern) {
  Rows rows;
  dos::FindRecord r;
  // The mask 0xFF has every attribute bit set, so labels, hidden and system files and directories
  // are listed too.
  for (bool ok = dos::findFirst(pattern, 0xFF, &r); ok; ok = dos::findNext(&r)) {
    char row[64];
    // The longest row, a 12-character name with a ten-digit size, takes 36 characters, so nothing
    // is cut off at 64.
    std::snprintf(row, sizeof row, "%s %02X %u %04X %04X", r.name(), r.attribute(), r.size(), r.date(), r.time());
    rows.push_back(row);
  }
  return rows;
}

// Failures come back as text, so a caller comparing strings can tell a file that won't open, or
// one that breaks off in the middle, from an empty one.
std::string readAll(const char* path) {
  dos::Handle h = dos::openRead(path);
  if (h == dos::kNoHandle) return "<no open>";
  std::string out;
  char buffer[700];  // not a divisor of a cluster: reads cross cluster ends
  long n;
  while ((n = dos::readFile(h, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  dos::closeFile(h);
  return n < 0 ? out + "<error>" : out;
}

// One row of the test table. The build function returns the bytes of the whole file and also
// stores the bare volume through its pointer, which the sector test later compares with what the
// drive reads.
struct Container {
  const char* name;
  std::function<std::string(std::string* volume)> build;  // the image; the volume it holds
  dos::AllocationInfo allocation;
  uint32_t volume = 0;  // the volume mapped: 0 the default
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// place of the raw bytes of the struct.
void PrintTo(const Container& c, std::ostream* os) { *os << c.name; }

std::string pc98TwoHd(std::string* volume) {
  *volume = fixtures::fatVolume(fixtures::pc98TwoHdFormat(false), sampleRoot());
  return *volume;
}

// The volume of a hard-disk partition, in the second of two PC-98 partitions.
std::string hardDiskVolume(std::string* volume) {
  return *volume = fixtures::fatVolume(fixtures::fatFormat(1024, 1, 128, 1000, 0xF8), sampleRoot());
}

// The 2HD volume is 1261568 bytes, or 1232 sectors of 1024. The boot sector, the FATs and the root
// take 11 of them, which leaves 1221 clusters of one sector.
constexpr dos::AllocationInfo kTwoHd = {1, 0xFE, 1221, 1024};
// Of the 1000 sectors in hardDiskVolume, one is the boot sector, two FATs take two each and a root
// of 128 entries takes four, which leaves 991 clusters.
constexpr dos::AllocationInfo kHardDisk = {1, 0xF8, 991, 1024};

// Each row runs through every test of ImageDriveTest, so the volume it maps must hold sampleRoot,
// whatever the container around it.
const Container kContainers[] = {
    {"Pc98TwoHdRawWithoutBpb", pc98TwoHd, {1, 0xFE, 1221, 1024}},
    {"Pc98TwoHdFdi",
     [](std::string* v) { return fixtures::fdiImage(pc98TwoHd(v), 1024, 8, 2); },
     {1, 0xFE, 1221, 1024}},
    {"Pc98TwoHdD88",
     [](std::string* v) { return fixtures::d88Image(pc98TwoHd(v), 1024, 8, 2); },
     {1, 0xFE, 1221, 1024}},
    {"PcAt1440WithBpb",
     [](std::string* v) { return *v = fixtures::fatVolume(fixtures::pcAt1440Format(), sampleRoot()); },
     {1, 0xF0, 2847, 512}},
    {"MbrFat16",
     [](std::string* v) {
       *v = fixtures::fatVolume(fixtures::fatFormat(512, 1, 512, 4400, 0xF8), sampleRoot());
       // With 4400 sectors, less one boot sector, 32 for the root and two FATs of 17, there are
       // 4333 clusters. FAT12 ends at 4084, so this volume must be read with 16-bit FAT entries.
       return fixtures::mbrDisk(*v, 63, 0x06);
     },
     {1, 0xF8, 4333, 512}},
    {"Pc98HddSecondPartition",
     [](std::string* v) {
       *v = fixtures::fatVolume(fixtures::fatFormat(1024, 1, 128, 1000, 0xF8), sampleRoot());
       // The row names no volume, so the drive itself has to get past the first partition and
       // settle on the one at cylinder 3, which starts at byte 3 * 8 * 17 * 512 = 208896.
       return fixtures::pc98Disk({{1, ""}, {3, *v}});
     },
     {1, 0xF8, 991, 1024}},
    {"Pc98HddInHdiWithItsGeometry",
     [](std::string* v) {
       *v = fixtures::fatVolume(fixtures::fatFormat(2048, 2, 64, 600, 0xF8), sampleRoot());
       // The geometry is given twice, in opposite orders: heads, sectors and sector size for the
       // disk, then sector size, sectors and heads for the container. The two must agree, since
       // cylinder 2 lies at 2 * 4 * 33 * 512 = 135168 here but would lie at 139264 with 8 heads
       // and 17 sectors.
       return fixtures::fdiImage(fixtures::pc98Disk({{2, *v}}, 4, 33, 512), 512, 33, 4, 0);
     },
     {2, 0xF8, 298, 2048}},
    // One sector of 128 bytes among the 1024-byte ones: its data is stepped
    // over, the sector itself left out.
    {"Pc98TwoHdNfdR0", [](std::string* v) { return fixtures::nfdR0Image(pc98TwoHd(v), 1024, 8, 2, true); },
     kTwoHd},
    {"Pc98TwoHdNfdR1", [](std::string* v) { return fixtures::nfdR1Image(pc98TwoHd(v), 1024, 8, 2, true); },
     kTwoHd},
    // Sectors of one byte throughout are stored as their fill byte alone.
    {"Pc98TwoHdFdd", [](std::string* v) { return fixtures::fddImage(pc98TwoHd(v), 1024, 8, 2); }, kTwoHd},
    {"Pc98TwoHdDim", [](std::string* v) { return fixtures::dimImage(pc98TwoHd(v), 0); }, kTwoHd},
    {"PcAt1440Dim2hq",
     [](std::string* v) {
       *v = fixtures::fatVolume(fixtures::pcAt1440Format(), sampleRoot());
       return fixtures::dimImage(*v, 3);
     },
     {1, 0xF0, 2847, 512}},
    {"D88SetSecondDisk",
     [](std::string* v) {
       // The first disk has the same format but a single file A. The allocation figures would
       // match on either disk, so it is the listing that shows when the wrong one is mapped.
       std::string other = fixtures::fatVolume(fixtures::pc98TwoHdFormat(false), {fixtures::imageFile("A", "a")});
       return fixtures::d88Set({fixtures::d88Image(other, 1024, 8, 2), fixtures::d88Image(pc98TwoHd(v), 1024, 8, 2)});
     },
     kTwoHd, 2},
    {"NhdPc98Disk",
     [](std::string* v) { return fixtures::nhdImage(fixtures::pc98Disk({{1, ""}, {3, hardDiskVolume(v)}}), 8, 17, 512); },
     kHardDisk},
    {"HddPc98Disk",
     [](std::string* v) { return fixtures::hddImage(fixtures::pc98Disk({{2, hardDiskVolume(v)}}, 4, 17, 512), 4, 17, 512); },
     kHardDisk},
    {"SlhPc98Disk",
     [](std::string* v) { return fixtures::slhImage(fixtures::pc98Disk({{1, hardDiskVolume(v)}}), 8, 17, 512); },
     kHardDisk},
    {"ThdPc98Disk",
     [](std::string* v) { return fixtures::thdImage(fixtures::pc98Disk({{1, hardDiskVolume(v)}}, 8, 33, 256)); },
     kHardDisk},
    {"HdiSectorsOf256",
     [](std::string* v) {
       // The volume's sectors of 1024 bytes each span four sectors of this disk, so the two sizes
       // must be kept apart when a sector number becomes an offset.
       return fixtures::fdiImage(fixtures::pc98Disk({{1, hardDiskVolume(v)}}, 8, 33, 256), 256, 33, 8, 0);
     },
     kHardDisk},
    // The table in the second sector of a disk of 1024-byte sectors.
    {"HdiSectorsOf1024",
     [](std::string* v) {
       return fixtures::fdiImage(fixtures::pc98Disk({{1, hardDiskVolume(v)}}, 8, 17, 1024, 1024), 1024, 17, 8, 0);
     },
     kHardDisk},
    {"SecondPartitionByNumber",
     [](std::string* v) {
       std::string first = fixtures::fatVolume(fixtures::fatFormat(1024, 1, 128, 1000, 0xF8), {fixtures::imageFile("A", "a")});
       // A cylinder is 8 * 17 * 512 = 69632 bytes, so the first volume of 1024000 bytes fills
       // cylinders 1 to 15 and ends before the second starts at 20.
       return fixtures::pc98Disk({{1, first}, {20, hardDiskVolume(v)}});
     },
     kHardDisk, 2},
};

// Mounts the image of one table row as A: for each test. The drive table is shared by the whole
// process, so it is cleared both before and after.
class ImageDriveTest : public ::testing::TestWithParam<Container> {
 protected:
  void SetUp() override {
    // This has to come first, as it fills volume_ as well as returning the image.
    image_ = GetParam().build(&volume_);
    ASSERT_FALSE(volume_.empty());
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the drive opens it.
    std::ofstream(tree_.path("disk"), std::ios::binary) << image_;
    dos::unmountAllDrives();
    std::unique_ptr<dos::Drive> drive = dos::makeImageDrive(tree_.path("disk").c_str(), GetParam().volume);
    ASSERT_NE(drive, nullptr);
    dos::mountDrive(0, std::move(drive));
  }
  // Runs before the members are destroyed, so the drive is gone before tree_ is.
  void TearDown() override { dos::unmountAllDrives(); }

  TempTree tree_;
  // The bare volume, the reference for sector reads.
  std::string volume_;
  // The whole container as written, the reference for the check that nothing changed it.
  std::string image_;
};

TEST_P(ImageDriveTest, ListsInDirectoryOrder) {
  EXPECT_EQ(listRows("A:\\*.*"), kRootRows);
  EXPECT_EQ(listRows("A:\\SUB\\*.*"), kSubRows);
  EXPECT_EQ(listRows("A:\\SUB\\DEEP\\*.*"), Rows({". 10 0 1AFC 6000", ".. 10 0 1AFC 6000"}));
  // Asking for the exact name must not get past the end mark either.
  EXPECT_EQ(listRows("A:\\GHOST.TXT"), Rows());
}

TEST_P(ImageDriveTest, ReadsFilesAlongTheirChains) {
  EXPECT_EQ(readAll("A:\\SUB\\INNER.DAT"), pattern(2500));
  EXPECT_EQ(readAll("A:\\README.TXT"), "hello");
  EXPECT_EQ(readAll("A:\\\xE5\x40.TXT"), "lead byte 0xE5");
  EXPECT_EQ(readAll("A:\\EMPTY"), "");

  dos::Handle h = dos::openRead("A:\\SUB\\INNER.DAT");
  ASSERT_NE(h, dos::kNoHandle);
  char buffer[100];
  // Offset 2100 lies in the third cluster of a volume with 1024-byte clusters and in the fifth
  // with 512-byte ones, so the seek has to follow the chain before the read.
  ASSERT_TRUE(dos::seekFile(h, 2100));
  ASSERT_EQ(dos::readFile(h, buffer, sizeof buffer), 100);
  EXPECT_EQ(std::string(buffer, 100), pattern(2500).substr(2100, 100));
  // A seek to the very end is allowed, and the read after it gives 0, not an error.
  ASSERT_TRUE(dos::seekFile(h, 2500));
  EXPECT_EQ(dos::readFile(h, buffer, sizeof buffer), 0);
  dos::closeFile(h);
}

TEST_P(ImageDriveTest, AllocationInformationAndSectors) {
  dos::AllocationInfo info{};
  // Drives count from 1 in this call and from 0 in absoluteRead; both mean A: here.
  ASSERT_TRUE(dos::allocationInfo(1, &info));
  const dos::AllocationInfo& want = GetParam().allocation;
  EXPECT_EQ(info.sectorsPerCluster, want.sectorsPerCluster);
  EXPECT_EQ(info.mediaByte, want.mediaByte);
  EXPECT_EQ(info.clusters, want.clusters);
  EXPECT_EQ(info.bytesPerSector, want.bytesPerSector);

  size_t bps = info.bytesPerSector, sectors = volume_.size() / bps;
  std::string sector(bps, '\0');
  // Sector numbers count from the start of the volume, not of the container. For the 2HD volume
  // these are 0, 1, 616 and 1231.
  for (size_t s : {size_t{0}, size_t{1}, sectors / 2, sectors - 1}) {
    ASSERT_TRUE(dos::absoluteRead(0, static_cast<uint32_t>(s), sector.data(), bps)) << s;
    EXPECT_EQ(sector, volume_.substr(s * bps, bps)) << s;
  }
  // The first number past the end must fail, and so must a buffer one byte short of a sector.
  EXPECT_FALSE(dos::absoluteRead(0, static_cast<uint32_t>(sectors), sector.data(), bps));
  EXPECT_FALSE(dos::absoluteRead(0, 0, sector.data(), bps - 1));
}

TEST_P(ImageDriveTest, NeverWritesTheImage) {
  EXPECT_EQ(dos::createNew("A:\\NEW.TXT"), dos::kNoHandle);
  EXPECT_FALSE(dos::removeFile("A:\\README.TXT"));
  std::ifstream in(tree_.path("disk"), std::ios::binary);
  std::stringstream now;
  now << in.rdbuf();
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole binary image.
  EXPECT_TRUE(now.str() == image_);
}

INSTANTIATE_TEST_SUITE_P(Containers, ImageDriveTest, ::testing::ValuesIn(kContainers),
                         [](const ::testing::TestParamInfo<Container>& info) { return info.param.name; });

// More subdirectories than the drive keeps listings of: a walk into each
// keeps the search of the root going, a search in one read long ago ends,
// and that directory lists whole again when it is asked for anew.
TEST(ImageDriveCache, OldListingsGoButAWalksPathStays) {
  constexpr int kDirs = 80;
  std::vector<ImageEntry> root;
  for (int i = 0; i < kDirs; ++i) {
    root.push_back(fixtures::imageDirectory("D" + std::to_string(i), {fixtures::imageFile("F.TXT", "f")}));
  }
  TempTree tree;
  std::ofstream(tree.path("disk"), std::ios::binary) << fixtures::fatVolume(fixtures::pcAt1440Format(), root);
  dos::unmountAllDrives();
  dos::mountDrive(0, dos::makeImageDrive(tree.path("disk").c_str()));

  dos::FindRecord first;
  // This search stops at its first record, with more entries of D0 still to come, and is left open
  // during the walk below.
  ASSERT_TRUE(dos::findFirst("A:\\D0\\*.*", 0xFF, &first));
  dos::FindRecord outer;
  int walked = 0;
  for (bool ok = dos::findFirst("A:\\*.*", 0xFF, &outer); ok; ok = dos::findNext(&outer)) {
    EXPECT_EQ(listRows(("A:\\" + std::string(outer.name()) + "\\F.TXT").c_str()).size(), 1u) << outer.name();
    ++walked;
  }
  EXPECT_EQ(walked, kDirs);
  // The listing behind this search has been dropped by now, so it ends early instead of giving the
  // remaining entries.
  EXPECT_FALSE(dos::findNext(&first));
  EXPECT_EQ(listRows("A:\\D0\\*.*"), Rows({". 10 0 1AFC 6000", ".. 10 0 1AFC 6000", "F.TXT 20 1 1AFC 6000"}));
  dos::unmountAllDrives();
}

// Names are looked up by bisecting an index of the listing, which stays in
// the order of the disk: of equal names a path finds the first in that
// order, never a label; a search finds each, and each opens its own.
// In a small directory (read through) and in one large enough to be
// indexed by name (bisected) alike.
TEST(ImageDriveLookup, APathFindsTheFirstOfEqualNames) {
  using namespace fixtures;
  for (int fillers : {0, 150}) {
    SCOPED_TRACE(fillers);
    TempTree tree;
    // The label comes first, so a lookup that ignored attributes would land on it, and Z.TXT
    // stands before A.TXT so that disk order and name order differ.
    std::vector<ImageEntry> root = {imageLabel("A.TXT"), imageFile("Z.TXT", "z"), imageFile("A.TXT", "first"),
                                    imageFile("A.TXT", "second"), imageFile("M.TXT", "m")};
    for (int i = 0; i < fillers; ++i) root.push_back(imageFile("F" + std::to_string(1000 + i) + ".DAT", ""));
    std::ofstream(tree.path("disk"), std::ios::binary) << fatVolume(pcAt1440Format(), root);
    dos::unmountAllDrives();
    dos::mountDrive(0, dos::makeImageDrive(tree.path("disk").c_str()));
    EXPECT_EQ(readAll("A:\\A.TXT"), "first");
    EXPECT_EQ(readAll("A:\\M.TXT"), "m");
    EXPECT_EQ(readAll("A:\\Z.TXT"), "z");
    EXPECT_EQ(readAll("A:\\B.TXT"), "<no open>");
    std::vector<std::string> opened;
    dos::FindRecord r;
    // The mask 0x27 covers archive, system, hidden and read-only but not the label bit 0x08, so
    // the search gives the two files alone.
    for (bool ok = dos::findFirst("A:\\A.TXT", 0x27, &r); ok; ok = dos::findNext(&r)) {
      // Both records are opened with the same path, so only the record can tell the second file
      // from the first.
      dos::Handle h = dos::openFound(r, "A:\\A.TXT");
      char buffer[16];
      long n = dos::readFile(h, buffer, sizeof buffer);
      dos::closeFile(h);
      opened.emplace_back(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    }
    EXPECT_EQ(opened, std::vector<std::string>({"first", "second"}));
    // The fillers run from F1000 to F1149, so F1149 is the last one and F1150 is missing with
    // either count.
    if (fillers > 0) {
      EXPECT_EQ(readAll("A:\\F1149.DAT"), "");
    }
    EXPECT_EQ(readAll("A:\\F1150.DAT"), "<no open>");
    dos::unmountAllDrives();
  }
}

TEST(ImageDriveMount, ImageFileMountsThroughTheEnvironment) {
  TempTree tree;
  std::ofstream(tree.path("disk.hdm"), std::ios::binary)
      << fixtures::fatVolume(fixtures::pc98TwoHdFormat(true), sampleRoot());
  // These bytes hold no volume, so B: must stay unmounted while A: mounts as usual.
  std::ofstream(tree.path("junk.img"), std::ios::binary) << std::string(5000, 'x');
  ScopedEnv a("TELVO_DRIVE_A", tree.path("disk.hdm").c_str());
  ScopedEnv b("TELVO_DRIVE_B", tree.path("junk.img").c_str());
  dos::mountDrivesFromEnvironment();
  char dir[64];
  EXPECT_TRUE(dos::currentDirectory(1, dir));
  EXPECT_EQ(listRows("A:\\*.*"), kRootRows);
  EXPECT_FALSE(dos::currentDirectory(2, dir));  // B: holds no volume
  dos::unmountAllDrives();
}

}  // namespace

namespace {

// Walks the same image on drives A: and B: in step: every file's head read
// through a handle on A: (openFound, readUpTo, closeFile) and in one call on
// B: (readFoundHead). Directories are entered after their search ends, as
// the walker does.
void compareHeads(const std::string& dir, int depth, int* files) {
  dos::FindRecord a, b;
  std::vector<std::string> subdirectories;
  bool okA = dos::findFirst(("A:" + dir + "*.*").c_str(), 0x37, &a);
  bool okB = dos::findFirst(("B:" + dir + "*.*").c_str(), 0x37, &b);
  while (okA && okB) {
    // A failed ASSERT returns from this call only, which is why the function is void and counts
    // through a pointer.
    ASSERT_STREQ(a.name(), b.name());
    const std::string name = a.name();
    if (a.attribute() & dos::kAttrDirectory) {
      // Following the dot entries would lead back into this directory or its parent.
      if (name != "." && name != "..") subdirectories.push_back(name);
    } else if (!(a.attribute() & dos::kAttrVolume)) {
      SCOPED_TRACE(dir + name);
      char viaHandle[2048], inOneCall[2048];
      // Stays -1 when the open is refused, and readFoundHead must then return -1 too.
      long n = -1;
      dos::Handle h = dos::openFound(a, ("A:" + dir + name).c_str());
      if (h != dos::kNoHandle) {
        n = static_cast<long>(dos::readUpTo(h, viaHandle, sizeof viaHandle));
        dos::closeFile(h);
      }
      long m = dos::readFoundHead(b, ("B:" + dir + name).c_str(), inOneCall, sizeof inOneCall);
      ASSERT_EQ(n, m);
      // Also keeps a -1 from being cast to a huge length.
      if (n > 0) {
        EXPECT_EQ(std::string(viaHandle, static_cast<size_t>(n)), std::string(inOneCall, static_cast<size_t>(m)));
      }
      ++*files;
    }
    okA = dos::findNext(&a);
    okB = dos::findNext(&b);
  }
  // The loop stops when either search ends, so this catches a drive that lists more entries than
  // the other.
  EXPECT_EQ(okA, okB);
  // Bounds the walk at seven levels, the root included, even where a directory leads back to
  // itself.
  if (depth >= 6) return;
  for (const std::string& s : subdirectories) compareHeads(dir + s + "\\", depth + 1, files);
}

}  // namespace

// Sound and lying images alike: the same bytes, the same files refused, as
// both ways claim the same chains in the same order.
TEST(ImageDriveHeads, AHeadReadInOneCallIsWhatAHandleReads) {
  std::vector<fixtures::NamedBytes> images = fixtures::diskImages();
  for (fixtures::NamedBytes& i : fixtures::hostileImages()) images.push_back(std::move(i));
  int files = 0;
  for (const fixtures::NamedBytes& image : images) {
    SCOPED_TRACE(image.name);
    TempTree tree;
    std::ofstream(tree.path("disk"), std::ios::binary) << image.bytes;
    dos::unmountAllDrives();
    // Two drives over one file keep the chains claimed by one way of reading apart from those
    // claimed by the other.
    std::unique_ptr<dos::Drive> a = dos::makeImageDrive(tree.path("disk").c_str());
    std::unique_ptr<dos::Drive> b = dos::makeImageDrive(tree.path("disk").c_str());
    // Images that are refused have no files to compare and are passed over.
    if (a == nullptr || b == nullptr) continue;
    dos::mountDrive(0, std::move(a));
    dos::mountDrive(1, std::move(b));
    compareHeads("\\", 0, &files);
  }
  dos::unmountAllDrives();
  // Without this floor the test would pass even if every image were refused and nothing compared.
  EXPECT_GT(files, 50);
}
