// What reading an image costs, counted by the drive: a huge file read with
// the version search's steps, entries sharing one chain, directories that
// start inside one chain. Each costs at most a few times reading the volume
// once; the counts are checked as the work goes, so that a drive that lost
// its bounds fails at once instead of running for hours.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/image_drive.h"
#include "input_seeds.h"
#include "special_fixtures.h"
#include "temp_tree.h"
#include "volume_plan.h"

namespace {

class ImageBoundsTest : public ::testing::Test {
 protected:
  void TearDown() override { dos::unmountAllDrives(); }

  // The plan as drive A:; its bytes and clusters for the bounds.
  void mount(const fixtures::VolumePlan& plan) {
    ASSERT_TRUE(fixtures::writeVolumePlan(plan, tree_.path("disk")));
    volumeBytes_ = fixtures::planBytes(plan);
    clusters_ = fixtures::fatRegions(plan.format).clusters;
    dos::unmountAllDrives();
    dos::mountDrive(0, dos::makeImageDrive(tree_.path("disk").c_str()));
    ASSERT_NE(dos::driveAt(0), nullptr);
  }

  static dos::ImageDriveStats stats() {
    dos::ImageDriveStats s;
    EXPECT_TRUE(dos::imageDriveStats(dos::driveAt(0), &s));
    return s;
  }

  TempTree tree_{"/dev/shm"};  // holes read there take no memory
  uint64_t volumeBytes_ = 0;
  uint64_t clusters_ = 0;
};

// One file claiming 4 GB, its chain through a sparse FAT16 volume of 64 KB
// clusters, read from 2048 on as the version search reads: a window of
// 2064 bytes, then a seek 16 bytes back before the next. Seeking from the
// first cluster each time would step the chain 2 million times its
// average length.
// A volume of 4 GB in a sparse file: POSIX only.
#if !defined(_WIN32)
TEST_F(ImageBoundsTest, SeeksStepOnFromWhereTheFileIs) {
  mount(fixtures::hugeFilePlan());
  dos::FindRecord found;
  ASSERT_TRUE(dos::findFirst("A:\\ATOK8A.SYS", dos::kAttrAll, &found));
  dos::Handle h = dos::openFound(found, "A:\\ATOK8A.SYS");
  ASSERT_NE(h, dos::kNoHandle);
  const dos::ImageDriveStats before = stats();
  uint32_t position = 2048;
  uint64_t windows = 0;
  static char window[2064];
  for (;;) {
    ASSERT_TRUE(dos::seekFile(h, position));
    long got = dos::readFile(h, window, sizeof window);
    if (got < static_cast<long>(sizeof window)) break;
    position += 2048;
    if (++windows % 4096 == 0) {
      // Each cluster is stepped to once by the reads and once by the seeks.
      ASSERT_LE(stats().linksFollowed - before.linksFollowed, 2 * (position / 65536 + 1)) << position;
    }
  }
  const dos::ImageDriveStats after = stats();
  EXPECT_EQ(position, 65524u * 65536 - 2048);  // the whole chain, up to its last window
  EXPECT_LE(after.linksFollowed - before.linksFollowed, 2 * clusters_);
  EXPECT_LE(after.bytesRead - before.bytesRead, volumeBytes_ + volumeBytes_ / 100);
  // Backwards, the chain is walked again from the start, once.
  ASSERT_TRUE(dos::seekFile(h, 100));
  EXPECT_EQ(dos::readFile(h, window, 4), 4);
  EXPECT_LE(stats().linksFollowed - after.linksFollowed, 1u);
  ASSERT_TRUE(dos::seekFile(h, 65524u * 65536 - 1));
  EXPECT_EQ(dos::readFile(h, window, 4), 1);
  EXPECT_LE(stats().linksFollowed - after.linksFollowed, 1u + clusters_);
  dos::closeFile(h);
}

// 512 root entries, each claiming 4 GB, share one chain of 65,524 clusters:
// the first to be opened holds it, the others end where it begins, as a
// broken chain does. Read whole, one after another, they cost the volume
// once, not 512 times.
#endif

TEST_F(ImageBoundsTest, EntriesSharingAChainReadItOnce) {
  mount(fixtures::sharedChainPlan(512));
  const dos::ImageDriveStats before = stats();
  std::vector<uint64_t> delivered;
  dos::FindRecord r;
  static char buffer[65536];
  for (bool ok = dos::findFirst("A:\\*.*", dos::kAttrAll, &r); ok; ok = dos::findNext(&r)) {
    std::string path = std::string("A:\\") + r.name();
    for (int pass = 0; pass < 2; ++pass) {  // the judge opens a file more than once
      dos::Handle h = dos::openFound(r, path.c_str());
      ASSERT_NE(h, dos::kNoHandle) << path;
      uint64_t total = 0;
      for (long n; (n = dos::readFile(h, buffer, sizeof buffer)) > 0;) total += static_cast<uint64_t>(n);
      dos::closeFile(h);
      if (pass == 0) delivered.push_back(total);
    }
    ASSERT_LE(stats().bytesRead - before.bytesRead, 2 * volumeBytes_) << path;
  }
  ASSERT_EQ(delivered.size(), 512u);
  EXPECT_EQ(delivered[0], 65524u * 512);
  for (size_t i = 1; i < delivered.size(); ++i) EXPECT_EQ(delivered[i], 0u) << i;
  EXPECT_LE(stats().linksFollowed - before.linksFollowed, 5 * clusters_);
}

// 65,520 subdirectories of the root, the n-th starting at the n-th cluster
// of one chain through the whole volume, every cluster full of deleted
// slots, so that only the limit of 65,536 slots ends a directory. Each
// listed in turn: the first directory of a stretch of the chain holds it,
// the ones that start inside it are empty, and the chain is read once.
TEST_F(ImageBoundsTest, DirectoriesStartingInsideOneChainReadItOnce) {
  constexpr uint32_t kDirectories = 65520;
  mount(fixtures::crossLinkedDirectoriesPlan(kDirectories));
  std::vector<std::string> dirs;
  dos::FindRecord r;
  for (bool ok = dos::findFirst("A:\\*.*", dos::kAttrDirectory, &r); ok; ok = dos::findNext(&r)) {
    dirs.push_back(std::string("A:\\") + r.name() + "\\*.*");
  }
  ASSERT_EQ(dirs.size(), kDirectories);
  const dos::ImageDriveStats before = stats();
  for (size_t i = 0; i < dirs.size(); ++i) {
    EXPECT_FALSE(dos::findFirst(dirs[i].c_str(), dos::kAttrAll, &r)) << dirs[i];
    if (i % 256 == 0) {
      ASSERT_LE(stats().bytesRead - before.bytesRead, volumeBytes_) << dirs[i];
    }
  }
  const dos::ImageDriveStats after = stats();
  EXPECT_EQ(after.directoryReads - before.directoryReads, kDirectories);
  EXPECT_LE(after.bytesRead - before.bytesRead, volumeBytes_);
  EXPECT_LE(after.linksFollowed - before.linksFollowed, 2 * clusters_);
}

// The plans these tests and the volume fuzz target stand on: a volume
// held in bytes, taken apart into a plan, through its byte form and written
// back, is the same volume.
TEST(VolumePlan, APlanWritesTheVolumeItWasTakenFrom) {
  using namespace fixtures;
  std::vector<ImageEntry> files;
  for (const NamedFile& f : specialKindFiles()) files.push_back(imageFile(f.name, f.content));
  const std::vector<ImageEntry> root = {imageLabel("PLAN"), imageFile("A.TXT", "a"),
                                        imageDirectory("SUB", {imageDirectory("DEEP", files)})};
  TempTree tree;
  for (const FatFormat& format : {pcAt1440Format(), pc98TwoHdFormat(false), fatFormat(128, 1, 64, 4400, 0xF8)}) {
    const std::string volume = fatVolume(format, root);
    ASSERT_FALSE(volume.empty());
    const std::string bytes = encodePlan(planOfVolume(format, volume));
    VolumePlan plan;
    ASSERT_TRUE(decodePlan(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1u << 30, 1u << 30, &plan));
    ASSERT_TRUE(writeVolumePlan(plan, tree.path("disk")));
    std::stringstream written;
    written << std::ifstream(tree.path("disk"), std::ios::binary).rdbuf();
    EXPECT_TRUE(written.str() == volume) << format.totalSectors;
    EXPECT_LT(bytes.size(), volume.size() / 4);
  }
}

}  // namespace
