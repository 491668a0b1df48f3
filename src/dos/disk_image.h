// A disk image file as the bytes of the disk it holds, whatever its
// container, opened read-only and never written.
//
//   DiskImage::open   tells the container by the content (magic, header
//                     fields that add up, size), checks its header against
//                     the file, and maps the disk's sectors; for a D88 file
//                     of several disks, the one asked for
//   read              bytes of the disk by offset; false past what it holds
//   geometry          sector size, sectors a track and heads when the
//                     container states them (zero otherwise)
//   containerName / refusalText   the texts of a container and of a refusal
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dos {

enum class Container : uint8_t {
  kRaw,
  kFdi,   // FDI and HDI: one header before the raw disk
  kD88,
  kNfd,   // an NFD image of a revision that is not read
  kNfdR0,
  kNfdR1,
  kFdd,   // the floppy image with a sector map of 12-byte entries
  kDim,
  kNhd,
  kHdd,   // the hard-disk image whose header begins "VHD"
  kThd,
  kSlh,   // the hard-disk image of a 512-byte header stating the disk's size and geometry
  // Compressed files, told by their marks and never read.
  kGzip,
  kBzip2,
  kXz,
  kZip,
  k7z,
  kLzh,
  kRar,
};

// Why an image cannot be used as a drive; kNone when it can. One table of
// texts (refusalText) serves every caller that reports it.
enum class ImageRefusal : uint8_t {
  kNone,
  kCannotOpen,
  kEmpty,
  kHeaderPastEnd,     // the header says it is longer than the file
  kSizesDoNotAddUp,   // sizes, counts or geometry of the header are impossible
  kMapPastEnd,        // the sector map points past the end of the file
  kUnknownRevision,   // a revision of the container that is not read
  kUnknownMedia,      // a media type the container's reader does not know
  kSpecialReads,      // copy-protection data (special reads, retried sectors)
  kNoSuchDisk,        // fewer disks in the file than the one asked for
  kNoSuchVolume,      // fewer volumes than the one asked for
  kNotFatVolume,      // the volume asked for holds no FAT12/FAT16 volume
  kNoVolume,          // no FAT12/FAT16 volume anywhere in the image
  kFat32,             // a FAT32 volume where a FAT12/16 one was looked for
  kCompressed,        // a compressed file (the container says which kind), not a disk
};

const char* containerName(Container container);
const char* refusalText(ImageRefusal refusal);

struct DiskGeometry {
  uint32_t bytesPerSector = 0;
  uint32_t sectorsPerTrack = 0;
  uint32_t heads = 0;
};

class DiskImage {
 public:
  DiskImage() = default;
  ~DiskImage();
  DiskImage(const DiskImage&) = delete;
  DiskImage& operator=(const DiskImage&) = delete;

  // Opens `path`; once per object. `d88Disk` (from 1) chooses the disk of a
  // D88 file that holds several; other containers hold one disk and ignore it.
  ImageRefusal open(const char* path, uint32_t d88Disk = 1);

  Container container() const { return container_; }
  const DiskGeometry& geometry() const { return geometry_; }
  // The bytes of the disk (for a sector map the span of its cylinders).
  uint64_t size() const { return size_; }
  // How many disks the file holds: more than one only for a D88 set.
  uint32_t diskCount() const { return diskCount_; }
  // The first sign of a lying header met while mapping the disk (a sector
  // past the end of the file, say), which did not stop the opening; kNone
  // when there was none. It is the cause to report when no volume is found.
  ImageRefusal damage() const { return damage_; }
  // Reads `count` bytes from `offset` of the disk; false unless all of them
  // are there.
  bool read(uint64_t offset, void* buffer, size_t count) const;
  // Bytes read from the file so far, headers included.
  uint64_t bytesRead() const { return bytesRead_; }
  // Bytes read from every image of the process so far: what opening and
  // listing an image cost, for tests and measurements.
  static uint64_t totalBytesRead();

 private:
  bool readFile(uint64_t offset, void* buffer, size_t count) const;
  bool matches(uint64_t offset, const char* text) const;
  ImageRefusal recognise(uint32_t d88Disk);
  bool tryFdi();
  ImageRefusal openD88(uint32_t disk);
  bool d88HeaderAt(uint64_t base, uint32_t* diskSize, uint32_t* headerSize) const;
  void mapD88(uint64_t base, uint32_t diskSize, uint32_t headerSize);
  ImageRefusal openNfdR0();
  ImageRefusal openNfdR1();
  ImageRefusal openFdd();
  ImageRefusal openDim();
  ImageRefusal openNhd();
  ImageRefusal openHdd();
  bool tryThd();
  bool isCompressed();
  bool trySlh(ImageRefusal* why);

  // A sector map: one slot per sector by (track * sectors a track + R - 1),
  // track being C * heads + H, filled as the container lists its sectors.
  struct MappedSector {
    uint32_t cylinder, head, record, bytes;
    uint64_t at;      // where its data begins in the file
    int fill;         // >= 0: the whole sector is this byte, no data stored
  };
  void startMap(uint32_t bytesPerSector, uint32_t sectorsPerTrack, uint32_t heads, uint32_t tracks);
  void addSector(const MappedSector& s);
  void endMap();
  void noteDamage(ImageRefusal why) {
    if (damage_ == ImageRefusal::kNone) damage_ = why;
  }

  int fd_ = -1;
  uint64_t fileSize_ = 0;
  Container container_ = Container::kRaw;
  DiskGeometry geometry_;
  uint64_t base_ = 0;  // where the disk's bytes begin in a file without a map
  uint64_t size_ = 0;
  uint32_t diskCount_ = 1;
  ImageRefusal damage_ = ImageRefusal::kNone;
  mutable uint64_t bytesRead_ = 0;
  // The map: the file offset of each sector's data, 0 where none was found,
  // kFilled | byte for a sector that is one byte throughout.
  static constexpr uint64_t kFilled = uint64_t{1} << 63;
  bool mapped_ = false;
  uint32_t mapTracks_ = 0;
  uint32_t lastTrack_ = 0;
  bool anyMapped_ = false;
  std::vector<uint64_t> sectors_;
};

}  // namespace dos
