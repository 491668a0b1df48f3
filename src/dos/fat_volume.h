// A FAT12 or FAT16 volume at some offset of a disk image, read-only.
//
//   FatVolume::mount   the layout from the boot sector's BPB or, where it has
//                      none, from the standard floppy format the disk is;
//                      refused unless the layout adds up
//   read / readSector  bytes of the volume; one logical sector counted from
//                      the boot sector
//   next / claimChain  cluster chains, every cluster number checked; each
//                      cluster belongs to the first chain that reached it
#pragma once

#include <cstddef>
#include <bit>
#include <cstdint>
#include <vector>

#include "dos/disk_image.h"

namespace dos {

struct FatLayout {
  uint32_t bytesPerSector = 0;
  uint32_t sectorsPerCluster = 0;
  uint32_t reservedSectors = 0;
  uint32_t fatCount = 0;
  uint32_t sectorsPerFat = 0;
  uint32_t rootEntries = 0;
  uint32_t totalSectors = 0;
  uint8_t media = 0;
  // Derived by the checks:
  uint32_t rootSector = 0;  // the root directory's first sector
  uint32_t dataSector = 0;  // cluster 2's first sector
  uint32_t clusters = 0;
  bool fat16 = false;
};

// kNoLayout: no sound BPB and no standard floppy; kUnreadable: the image
// ends before the FAT or the root.
enum class VolumeError { kNone, kNoLayout, kUnreadable };

// Fills the derived fields; false when the values cannot be a FAT12 or
// FAT16 volume.
bool checkLayout(FatLayout* layout);

// True when the boot sector at `start` of `disk` is that of a FAT32 volume:
// a BPB without a 16-bit FAT size or root entries, and the FAT32 name.
bool isFat32BootSector(const DiskImage& disk, uint64_t start);

class FatVolume {
 public:
  // The volume whose boot sector is at `start` of `disk`. Only a volume at
  // the start of a disk may be a floppy without a BPB (`standardFloppies`).
  VolumeError mount(const DiskImage* disk, uint64_t start, bool standardFloppies);

  const FatLayout& layout() const { return layout_; }
  // A power of two: sector size and sectors a cluster are.
  uint32_t clusterBytes() const { return clusterBytes_; }
  bool isCluster(uint32_t c) const { return c >= 2 && c - 2 < layout_.clusters; }
  uint64_t clusterOffset(uint32_t c) const { return dataOffset_ + (static_cast<uint64_t>(c - 2) << clusterShift_); }
  // The cluster after `c`; 0 at the end of the chain and wherever the FAT
  // points at no cluster of the volume.
  uint32_t next(uint32_t c) const {
    if (!isCluster(c)) return 0;
    ++links_;
    return link(c);
  }
  // How many clusters of the chain from `first`, at most `limit`, belong to
  // `owner` (not 0): the free ones on the way become its own. The chain ends
  // where it ends or leaves the volume, where it comes back to a cluster it
  // passed, and where it meets a cluster another owner holds: cross-linked
  // chains are each read once, by whoever came first, so no disk costs more
  // than reading its clusters once per pass. Steps at most once a cluster
  // counted, and once more.
  uint32_t claimChain(uint32_t first, uint32_t owner, uint32_t limit);

  bool read(uint64_t offset, void* buffer, size_t count) const {
    if (offset > volumeBytes_ || count > volumeBytes_ - offset || !disk_->read(start_ + offset, buffer, count)) {
      return false;
    }
    bytes_ += count;
    return true;
  }
  bool readSector(uint32_t sector, void* buffer, size_t bufferSize) const;

  // The work done so far, for the tests of its bounds: links of the FAT
  // followed and bytes read from the volume.
  uint64_t linksFollowed() const { return links_; }
  uint64_t bytesRead() const { return bytes_; }

 private:
  // The link of the cluster `c` (one of the volume's), not counted.
  uint32_t link(uint32_t c) const {
    // A FAT16 entry is the word at 2c (the FAT holds one for every
    // cluster); a FAT12 entry is the low or high 12 bits of the word at 1.5c.
    uint32_t value;
    if (layout_.fat16) {
      const uint8_t* entry = fat_.data() + 2 * static_cast<size_t>(c);
      value = static_cast<uint32_t>(entry[0]) | static_cast<uint32_t>(entry[1]) << 8;
    } else {
      value = next12(c);
    }
    // End marks, bad clusters, free and reserved values alike end the chain.
    return isCluster(value) ? value : 0;
  }
  uint32_t next12(uint32_t c) const;

  const DiskImage* disk_ = nullptr;
  uint64_t start_ = 0;
  FatLayout layout_;
  uint32_t clusterBytes_ = 0;
  uint32_t clusterShift_ = 0;
  uint64_t dataOffset_ = 0;        // cluster 2's first byte
  uint64_t volumeBytes_ = 0;
  std::vector<uint8_t> fat_;       // the first FAT, as far as the clusters reach
  std::vector<uint32_t> owner_;    // by cluster: who claimed it, 0 none yet
  // By cluster: its place in its owner's chain. A chain passes fewer than
  // 65,536 clusters before it meets one it passed, so 16 bits hold it.
  std::vector<uint16_t> place_;
  mutable uint64_t links_ = 0;
  mutable uint64_t bytes_ = 0;
};

}  // namespace dos
