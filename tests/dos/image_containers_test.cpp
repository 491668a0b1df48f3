// The containers beyond the volume table of image_drive_test: each told by
// its content, not its name; headers and sector maps that lie end in a refusal with its cause or in a drive a walk
// ends on; the disks of a D88 set and the partitions of a hard disk as
// volumes by number and all at once; and opening a large hard-disk image
// reads only what a listing needs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dos/disk_image.h"
#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/image_drive.h"
#include "hostile_fixtures.h"
#include "image_fixtures.h"
#include "scoped_env.h"
#include "temp_tree.h"

namespace {

using dos::ImageRefusal;

std::vector<std::string> names(const char* pattern) {
  std::vector<std::string> out;
  dos::FindRecord r;
  for (bool ok = dos::findFirst(pattern, 0xFF, &r); ok; ok = dos::findNext(&r)) out.push_back(r.name());
  return out;
}

// Lists every directory and reads every file below `dir`, as a walk would.
void walk(const std::string& dir, int depth) {
  dos::FindRecord r;
  std::vector<std::pair<std::string, bool>> found;
  for (bool ok = dos::findFirst((dir + "\\*.*").c_str(), 0xFF, &r); ok; ok = dos::findNext(&r)) {
    if (r.name()[0] == '.' || (r.attribute() & dos::kAttrVolume)) continue;
    found.emplace_back(r.name(), (r.attribute() & dos::kAttrDirectory) != 0);
  }
  for (const auto& [name, isDir] : found) {
    std::string path = dir + "\\" + name;
    if (isDir) {
      if (depth < 8) walk(path, depth + 1);
      continue;
    }
    dos::Handle h = dos::openRead(path.c_str());
    char buffer[4096];
    while (h != dos::kNoHandle && dos::readFile(h, buffer, sizeof buffer) > 0) {
    }
    if (h != dos::kNoHandle) dos::closeFile(h);
  }
}

// What each lying container comes to: the refusal and its cause, or a drive
// (kNone) that a walk must end on.
const std::map<std::string, ImageRefusal> kHostileOutcomes = {
    {"nfd_r0_header_size_past_end", ImageRefusal::kHeaderPastEnd},
    {"nfd_r0_header_size_too_small", ImageRefusal::kSizesDoNotAddUp},
    {"nfd_r0_seven_heads", ImageRefusal::kSizesDoNotAddUp},
    {"nfd_r0_map_past_end", ImageRefusal::kMapPastEnd},
    {"nfd_unknown_revision", ImageRefusal::kUnknownRevision},
    {"nfd_r1_track_header_past_end", ImageRefusal::kMapPastEnd},
    {"nfd_r1_tracks_loop", ImageRefusal::kNone},
    {"nfd_r1_sector_count_absurd", ImageRefusal::kSizesDoNotAddUp},
    {"nfd_r1_special_reads", ImageRefusal::kSpecialReads},
    {"nfd_r1_retried_sector", ImageRefusal::kSpecialReads},
    {"fdd_offsets_past_end", ImageRefusal::kMapPastEnd},
    {"fdd_every_sector_the_first", ImageRefusal::kNoVolume},
    {"fdd_cut_in_header", ImageRefusal::kHeaderPastEnd},
    {"dim_unknown_media", ImageRefusal::kUnknownMedia},
    {"dim_cut", ImageRefusal::kNone},
    {"nhd_header_size_past_end", ImageRefusal::kHeaderPastEnd},
    {"nhd_no_heads", ImageRefusal::kSizesDoNotAddUp},
    {"nhd_cylinders_past_end", ImageRefusal::kNone},
    {"nhd_unknown_revision", ImageRefusal::kUnknownRevision},
    {"hdd_total_beyond_geometry", ImageRefusal::kSizesDoNotAddUp},
    {"hdd_sector_size_three", ImageRefusal::kSizesDoNotAddUp},
    {"hdd_cut_in_header", ImageRefusal::kHeaderPastEnd},
    {"hdd_cylinders_past_end", ImageRefusal::kNone},
    {"thd_cylinders_past_end", ImageRefusal::kNoVolume},
    {"slh_size_lies", ImageRefusal::kSizesDoNotAddUp},
    {"slh_geometry_overflows", ImageRefusal::kSizesDoNotAddUp},
    {"slh_size_past_end", ImageRefusal::kHeaderPastEnd},
    {"compressed_gzip", ImageRefusal::kCompressed},
    {"compressed_bzip2", ImageRefusal::kCompressed},
    {"compressed_xz", ImageRefusal::kCompressed},
    {"compressed_zip", ImageRefusal::kCompressed},
    {"compressed_7z", ImageRefusal::kCompressed},
    {"compressed_lzh", ImageRefusal::kCompressed},
    {"compressed_rar", ImageRefusal::kCompressed},
    {"d88_set_of_empty_disks", ImageRefusal::kNone},
};

TEST(ImageContainers, LyingHeadersAreRefusedWithTheirCauseOrWalkedToTheEnd) {
  TempTree tree;
  const std::vector<fixtures::NamedBytes> cases = fixtures::hostileContainers();
  ASSERT_EQ(cases.size(), kHostileOutcomes.size());
  for (const fixtures::NamedBytes& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(kHostileOutcomes.count(c.name), 1u);
    std::ofstream(tree.path("disk"), std::ios::binary) << c.bytes;
    ImageRefusal why = ImageRefusal::kNone;
    std::unique_ptr<dos::Drive> drive = dos::makeImageDrive(tree.path("disk").c_str(), 0, &why);
    EXPECT_EQ(why, kHostileOutcomes.at(c.name));
    EXPECT_EQ(drive == nullptr, why != ImageRefusal::kNone);
    if (drive == nullptr) continue;
    dos::unmountAllDrives();
    dos::mountDrive(0, std::move(drive));
    walk("A:", 0);
    dos::unmountAllDrives();
  }
}

// Under a name that suggests another container, each file is told by its
// bytes alone.
TEST(ImageContainers, EachContainerIsToldByItsContentNotItsName) {
  using dos::Container;
  const std::map<std::string, Container> kinds = {
      {"fat12_bpb", Container::kRaw},         {"mbr", Container::kRaw},
      {"pc98_hd", Container::kRaw},           {"fdi_2hd", Container::kFdi},
      {"hdi_small", Container::kFdi},         {"d88_small", Container::kD88},
      {"nfd_r0_small", Container::kNfdR0},    {"nfd_r1_small", Container::kNfdR1},
      {"fdd_small", Container::kFdd},         {"dim_2hd_eight_tracks", Container::kDim},
      {"nhd_pc98", Container::kNhd},          {"hdd_pc98", Container::kHdd},
      {"thd_pc98", Container::kThd},          {"slh_pc98", Container::kSlh},
      {"nfd_unknown_revision", Container::kNfd}, {"compressed_gzip", Container::kGzip},
      {"compressed_bzip2", Container::kBzip2}, {"compressed_xz", Container::kXz},
      {"compressed_zip", Container::kZip},    {"compressed_7z", Container::k7z},
      {"compressed_lzh", Container::kLzh},    {"compressed_rar", Container::kRar},
  };
  TempTree tree;
  std::vector<fixtures::NamedBytes> files = fixtures::diskImages();
  for (fixtures::NamedBytes& c : fixtures::hostileContainers()) files.push_back(std::move(c));
  size_t told = 0;
  for (const fixtures::NamedBytes& f : files) {
    if (kinds.count(f.name) == 0) continue;
    SCOPED_TRACE(f.name);
    std::ofstream(tree.path("image.d88"), std::ios::binary | std::ios::trunc) << f.bytes;
    dos::DiskImage image;
    image.open(tree.path("image.d88").c_str());
    EXPECT_EQ(image.container(), kinds.at(f.name));
    ++told;
  }
  EXPECT_EQ(told, kinds.size());
}

TEST(ImageContainers, EveryRefusalHasItsOwnText) {
  std::vector<std::string> texts;
  for (int r = 0; r <= static_cast<int>(ImageRefusal::kCompressed); ++r) {
    texts.push_back(dos::refusalText(static_cast<ImageRefusal>(r)));
  }
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
}

std::string smallVolume(const std::string& file) {
  return fixtures::fatVolume(fixtures::pc98TwoHdFormat(false), {fixtures::imageFile(file, "x")});
}

std::string hardDisk() {
  auto volume = [](const std::string& file) {
    return fixtures::fatVolume(fixtures::fatFormat(512, 1, 32, 400, 0xF8), {fixtures::imageFile(file, "x")});
  };
  return fixtures::pc98Disk({{1, volume("ONE.TXT")}, {3, ""}, {5, volume("THREE.TXT")}});
}

TEST(ImageContainers, VolumesOfASetAndOfAHardDisk) {
  TempTree tree;
  tree.file("set.d88", fixtures::d88Set({fixtures::d88Image(smallVolume("FIRST"), 1024, 8, 2),
                                         fixtures::d88Image(std::string(184320, 'x'), 512, 9, 2),
                                         fixtures::d88Image(smallVolume("THIRD"), 1024, 8, 2)}));
  tree.file("hd.img", hardDisk());
  dos::ImageSummary s;
  ASSERT_EQ(dos::describeImage(tree.path("set.d88").c_str(), &s), ImageRefusal::kNone);
  EXPECT_EQ(s.container, dos::Container::kD88);
  ASSERT_EQ(s.count, 3);
  EXPECT_EQ(s.volumes[0].bytes, 1261568u);
  EXPECT_EQ(s.volumes[1].bytes, 0u);
  EXPECT_FALSE(s.volumes[2].partition);
  ASSERT_EQ(dos::describeImage(tree.path("hd.img").c_str(), &s), ImageRefusal::kNone);
  ASSERT_EQ(s.count, 3);
  EXPECT_TRUE(s.volumes[0].partition);
  EXPECT_EQ(s.volumes[0].start, 8u * 17 * 512);
  EXPECT_EQ(s.volumes[1].bytes, 0u);  // a partition of another system
  EXPECT_EQ(s.volumes[2].bytes, 400u * 512);

  struct Pick {
    const char* file;
    uint32_t volume;
    ImageRefusal why;
    const char* name;
  };
  const Pick picks[] = {
      {"set.d88", 0, ImageRefusal::kNone, "FIRST"},       {"set.d88", 3, ImageRefusal::kNone, "THIRD"},
      {"set.d88", 2, ImageRefusal::kNotFatVolume, ""},    {"set.d88", 4, ImageRefusal::kNoSuchDisk, ""},
      {"hd.img", 0, ImageRefusal::kNone, "ONE.TXT"},      {"hd.img", 3, ImageRefusal::kNone, "THREE.TXT"},
      {"hd.img", 2, ImageRefusal::kNotFatVolume, ""},     {"hd.img", 4, ImageRefusal::kNoSuchVolume, ""},
  };
  for (const Pick& p : picks) {
    SCOPED_TRACE(std::string(p.file) + ":" + std::to_string(p.volume));
    ImageRefusal why;
    std::unique_ptr<dos::Drive> drive = dos::makeImageDrive(tree.path(p.file).c_str(), p.volume, &why);
    EXPECT_EQ(why, p.why);
    if (drive == nullptr) continue;
    dos::unmountAllDrives();
    dos::mountDrive(0, std::move(drive));
    EXPECT_EQ(names("A:\\*.*"), std::vector<std::string>({p.name}));
    dos::unmountAllDrives();
  }
}

TEST(ImageContainers, VolumesByNameInTheEnvironment) {
  TempTree tree;
  tree.file("hd.img", hardDisk());
  tree.file("odd:2", smallVolume("WHOLE"));  // a file of the whole name wins
  const std::string two = tree.path("hd.img:3"), all = tree.path("hd.img:all"), odd = tree.path("odd:2");
  const std::string none = tree.path("hd.img:9"), bad = tree.path("hd.img:x");
  ScopedEnv a("TELVO_DRIVE_A", two.c_str());
  ScopedEnv c("TELVO_DRIVE_C", all.c_str());
  ScopedEnv d("TELVO_DRIVE_D", odd.c_str());
  ScopedEnv f("TELVO_DRIVE_F", none.c_str());
  ScopedEnv g("TELVO_DRIVE_G", bad.c_str());
  dos::mountDrivesFromEnvironment();
  EXPECT_EQ(names("A:\\*.*"), std::vector<std::string>({"THREE.TXT"}));
  // C:'s volumes go to C: and E:, passing over D: that has its own mapping.
  EXPECT_EQ(names("C:\\*.*"), std::vector<std::string>({"ONE.TXT"}));
  EXPECT_EQ(names("D:\\*.*"), std::vector<std::string>({"WHOLE"}));
  EXPECT_EQ(names("E:\\*.*"), std::vector<std::string>({"THREE.TXT"}));
  EXPECT_EQ(dos::driveAt(5), nullptr);
  dos::Container container;
  EXPECT_EQ(dos::driveRefusal(5, &container), ImageRefusal::kNoSuchVolume);
  EXPECT_STREQ(dos::diskImagePath(5), none.c_str());
  EXPECT_EQ(dos::driveAt(6), nullptr);  // no file of that name, and no volume number
  EXPECT_EQ(dos::driveRefusal(6), ImageRefusal::kNone);
  dos::unmountAllDrives();
}

// A PC-98 hard disk of 2 GB, a hole but for its table and a small volume at
// its start, in NHD and in SLH (whose file must hold all the size its header
// states): opening it and listing the volume reads a few kilobytes.
// A sparse file of 2 GB made with truncate(2): POSIX only.
#if !defined(_WIN32)
TEST(ImageContainers, ALargeSparseHardDiskIsNotReadWhole) {
  TempTree tree;
  std::vector<fixtures::ImageEntry> root;
  for (int i = 0; i < 20; ++i) root.push_back(fixtures::imageFile("F" + std::to_string(i) + ".TXT", "data"));
  const std::string disk =
      fixtures::pc98Disk({{1, fixtures::fatVolume(fixtures::fatFormat(1024, 4, 128, 40000, 0xF8), root)}});
  const off_t kSize = off_t{2} << 30;
  const uint32_t cylinders = static_cast<uint32_t>((kSize - 512) / (8 * 17 * 512));
  const uint64_t stated = uint64_t{cylinders} * 8 * 17 * 512;
  struct Case {
    const char* file;
    std::string image;
    dos::Container container;
    // Where the header's cylinders go, and for SLH its size in bytes.
    off_t cylindersAt, sizeAt;
  };
  const Case cases[] = {{"big.nhd", fixtures::nhdImage(disk, 8, 17, 512), dos::Container::kNhd, 0x114, -1},
                        {"big.slh", fixtures::slhImage(disk, 8, 17, 512), dos::Container::kSlh, 16, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = tree.path(c.file);
    tree.file(c.file, c.image);
    ASSERT_EQ(truncate(path.c_str(), kSize), 0);
    // Its header states the whole 2 GB.
    {
      int fd = open(path.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(pwrite(fd, &cylinders, 4, c.cylindersAt), 4);
      if (c.sizeAt >= 0) {
        ASSERT_EQ(pwrite(fd, &stated, 8, c.sizeAt), 8);
      }
      close(fd);
    }
    const uint64_t before = dos::DiskImage::totalBytesRead();
    dos::unmountAllDrives();
    dos::mountDrive(0, dos::makeImageDrive(path.c_str()));
    EXPECT_EQ(names("A:\\*.*").size(), 20u);
    const uint64_t read = dos::DiskImage::totalBytesRead() - before;
    // The header, the partition table, the boot sector, one FAT and the root.
    EXPECT_LT(read, 256u * 1024) << read;
    dos::unmountAllDrives();
    dos::ImageSummary summary;
    EXPECT_EQ(dos::describeImage(path.c_str(), &summary), ImageRefusal::kNone);
    EXPECT_EQ(summary.container, c.container);
    ASSERT_EQ(unlink(path.c_str()), 0);
  }
}
#endif
}  // namespace
