// The layout comes from the BPB when the boot sector has a sound one. Old
// disks have none: the PC-98 2HD format is told by its size (or a
// container's geometry) alone, the other standard floppies also by the
// media byte that the FAT begins with. The first FAT is read once; every
// link taken from it is checked against the volume's clusters.
#include "dos/fat_volume.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "dos/byte_reader.h"

namespace dos {

namespace {

constexpr uint32_t kMaxFat12Clusters = 4084;
constexpr uint32_t kMaxFat16Clusters = 65524;

struct FloppyFormat {
  uint64_t diskBytes;
  bool byMedia;  // false: the size or geometry alone tells it
  uint32_t sectorsPerTrack;
  uint32_t heads;
  FatLayout layout;  // bytes/sector, sectors/cluster, reserved, FATs, sectors/FAT, root, total, media
};

constexpr FloppyFormat kFloppies[] = {
    {1261568, false, 8, 2, {1024, 1, 1, 2, 2, 192, 1232, 0xFE}},  // PC-98 2HD
    {1474560, true, 18, 2, {512, 1, 1, 2, 9, 224, 2880, 0xF0}},
    {1228800, true, 15, 2, {512, 1, 1, 2, 7, 224, 2400, 0xF9}},
    {737280, true, 9, 2, {512, 2, 1, 2, 3, 112, 1440, 0xF9}},
    {655360, true, 8, 2, {512, 2, 1, 2, 2, 112, 1280, 0xFB}},
    {368640, true, 9, 2, {512, 2, 1, 2, 2, 112, 720, 0xFD}},
    {327680, true, 8, 2, {512, 2, 1, 2, 1, 112, 640, 0xFF}},
    {184320, true, 9, 1, {512, 1, 1, 2, 2, 64, 360, 0xFC}},
    {163840, true, 8, 1, {512, 1, 1, 2, 1, 64, 320, 0xFE}},
};

bool powerOfTwoIn(uint32_t v, uint32_t lo, uint32_t hi) {
  return v >= lo && v <= hi && (v & (v - 1)) == 0;
}

bool layoutFromBpb(const uint8_t* boot, size_t length, FatLayout* out) {
  ByteReader::Cursor bpb = ByteReader(boot, length).cursor(11);
  FatLayout l;
  l.bytesPerSector = bpb.u16();
  l.sectorsPerCluster = bpb.u8();
  l.reservedSectors = bpb.u16();
  l.fatCount = bpb.u8();
  l.rootEntries = bpb.u16();
  uint16_t total16 = bpb.u16();
  l.media = bpb.u8();
  l.sectorsPerFat = bpb.u16();
  bpb.skip(8);  // sectors a track, heads, hidden sectors
  uint32_t total32 = bpb.u32();
  if (!bpb.ok()) return false;
  l.totalSectors = total16 != 0 ? total16 : total32;
  if (!checkLayout(&l)) return false;
  *out = l;
  return true;
}

bool layoutOfFloppy(const DiskImage& disk, FatLayout* out) {
  const DiskGeometry& g = disk.geometry();
  for (const FloppyFormat& f : kFloppies) {
    bool sized = disk.size() == f.diskBytes;
    bool shaped = g.bytesPerSector == f.layout.bytesPerSector && g.sectorsPerTrack == f.sectorsPerTrack &&
                  g.heads == f.heads;
    if (!sized && !shaped) continue;
    uint8_t media = 0;
    if (f.byMedia && (!disk.read(static_cast<uint64_t>(f.layout.bytesPerSector) * f.layout.reservedSectors,
                                 &media, 1) ||
                      media != f.layout.media)) {
      continue;
    }
    FatLayout l = f.layout;
    if (!checkLayout(&l)) continue;
    *out = l;
    return true;
  }
  return false;
}

}  // namespace

bool checkLayout(FatLayout* l) {
  if (!powerOfTwoIn(l->bytesPerSector, 128, 4096) || !powerOfTwoIn(l->sectorsPerCluster, 1, 128) ||
      l->bytesPerSector * l->sectorsPerCluster > 65536 || l->reservedSectors == 0 || l->fatCount == 0 ||
      l->fatCount > 4 || l->rootEntries == 0 || l->sectorsPerFat == 0 || l->media < 0xF0) {
    return false;
  }
  uint64_t rootSectors = (static_cast<uint64_t>(l->rootEntries) * 32 + l->bytesPerSector - 1) / l->bytesPerSector;
  uint64_t rootSector = static_cast<uint64_t>(l->reservedSectors) + static_cast<uint64_t>(l->fatCount) * l->sectorsPerFat;
  uint64_t dataSector = rootSector + rootSectors;
  if (dataSector >= l->totalSectors) return false;
  uint64_t clusters = (l->totalSectors - dataSector) / l->sectorsPerCluster;
  if (clusters == 0 || clusters > kMaxFat16Clusters) return false;
  bool fat16 = clusters > kMaxFat12Clusters;
  // The FAT must have an entry for every cluster and the two before them.
  uint64_t fatBytes = fat16 ? (clusters + 2) * 2 : ((clusters + 2) * 3 + 1) / 2;
  if (fatBytes > static_cast<uint64_t>(l->sectorsPerFat) * l->bytesPerSector) return false;
  l->rootSector = static_cast<uint32_t>(rootSector);
  l->dataSector = static_cast<uint32_t>(dataSector);
  l->clusters = static_cast<uint32_t>(clusters);
  l->fat16 = fat16;
  return true;
}

VolumeError FatVolume::mount(const DiskImage* disk, uint64_t start, bool standardFloppies) {
  disk_ = disk;
  start_ = start;
  uint8_t boot[64];
  if (!disk->read(start, boot, sizeof boot)) return VolumeError::kUnreadable;
  if (!layoutFromBpb(boot, sizeof boot, &layout_)) {
    if (!standardFloppies || start != 0 || !layoutOfFloppy(*disk, &layout_)) return VolumeError::kNoLayout;
  }
  const FatLayout& l = layout_;
  clusterBytes_ = l.bytesPerSector * l.sectorsPerCluster;
  clusterShift_ = static_cast<uint32_t>(std::countr_zero(clusterBytes_));
  dataOffset_ = static_cast<uint64_t>(l.dataSector) * l.bytesPerSector;
  volumeBytes_ = static_cast<uint64_t>(l.totalSectors) * l.bytesPerSector;
  size_t fatBytes = l.fat16 ? (l.clusters + 2) * 2 : ((l.clusters + 2) * 3 + 1) / 2;
  fat_.assign(fatBytes, 0);
  if (!read(static_cast<uint64_t>(l.reservedSectors) * l.bytesPerSector, fat_.data(), fat_.size())) {
    return VolumeError::kUnreadable;
  }
  // A volume whose root cannot be read has nothing to show.
  uint8_t slot[32];
  if (!read(static_cast<uint64_t>(l.rootSector) * l.bytesPerSector, slot, sizeof slot)) {
    return VolumeError::kUnreadable;
  }
  owner_.assign(l.clusters + 2, 0);
  place_.assign(l.clusters + 2, 0);
  return VolumeError::kNone;
}

uint32_t FatVolume::next12(uint32_t c) const {
  uint16_t word = 0;
  if (!ByteReader(fat_.data(), fat_.size()).u16(static_cast<size_t>(c) + c / 2, &word)) return 0;
  return (c & 1) ? word >> 4 : word & 0xFFFu;
}

uint32_t FatVolume::claimChain(uint32_t first, uint32_t owner, uint32_t limit) {
  uint32_t n = 0;
  // A cluster of the owner's own at another place is one the chain passed:
  // the chain loops there. The places tell that without a set of the
  // clusters seen, so a chain walked again costs its length, not the
  // volume's.
  // The arrays and the count in locals: the stores to them would otherwise
  // make every step load the arrays' places again.
  uint32_t* const owners = owner_.data();
  uint16_t* const places = place_.data();
  uint64_t links = 0;
  for (uint32_t c = first; n < limit && isCluster(c);) {
    if (owners[c] == 0) {
      owners[c] = owner;
      places[c] = static_cast<uint16_t>(n);
    } else if (owners[c] != owner || places[c] != n) {
      break;
    }
    if (++n < limit) {
      ++links;
      c = link(c);
    }
  }
  links_ += links;
  return n;
}

bool FatVolume::readSector(uint32_t sector, void* buffer, size_t bufferSize) const {
  if (sector >= layout_.totalSectors || bufferSize < layout_.bytesPerSector) return false;
  return read(static_cast<uint64_t>(sector) * layout_.bytesPerSector, buffer, layout_.bytesPerSector);
}

bool isFat32BootSector(const DiskImage& disk, uint64_t start) {
  uint8_t boot[90];
  if (!disk.read(start, boot, sizeof boot)) return false;
  ByteReader r(boot, sizeof boot);
  uint16_t bytesPerSector = 0, rootEntries = 0, sectorsPerFat = 0;
  if (!r.u16(11, &bytesPerSector) || !r.u16(17, &rootEntries) || !r.u16(22, &sectorsPerFat)) return false;
  return powerOfTwoIn(bytesPerSector, 128, 4096) && rootEntries == 0 && sectorsPerFat == 0 &&
         r.equals(82, "FAT32   ", 8);
}

}  // namespace dos
