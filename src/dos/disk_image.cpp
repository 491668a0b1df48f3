// The containers, each told by its content and checked against its own
// header before anything it says is used:
//
//   FDI/HDI   eight 32-bit words (0, type, header size, data size, bytes a
//             sector, sectors a track, heads, cylinders), then the raw disk
//   D88       a 0x2B0 (or 0x2A0) byte header with the disk's size and its
//             track table, each sector a 16-byte header and its data; the
//             disks of a set follow one another, each as long as it says
//   NFD r0    "T98FDDIMAGE.R0", the header's size at 0x110, the heads at
//             0x115, then 163 tracks of 26 sector IDs (C, H, R, N, ...; C
//             0xFF for none) from 0x120; the data of the listed sectors
//             follows the header in that order, each 128 << N bytes
//   NFD r1    "T98FDDIMAGE.R1", the same first fields, then the positions
//             of 164 track headers at 0x120; each track header counts its
//             sector IDs and special-read entries, which follow it; the
//             data follows the header track by track
//   FDD       "VFD" at 0, a 0xC3FC-byte header whose sector map of 160 × 26
//             12-byte entries (C, H, R, N, fill byte, flags, file offset)
//             begins at 0xDC; a sector whose fill byte is not 0xFF holds
//             that byte throughout and has no data in the file
//   DIM       "DIFC HEADER" at 0xAB, the media byte at 0 choosing the
//             geometry, one presence byte a track from 1; the tracks that
//             are there follow from 0x100, whole
//   NHD       "T98HDDIMAGE.R0", header size, cylinders, heads, sectors and
//             sector size from 0x110, then the raw disk
//   HDD       "VHD" at 0; sector size, sectors, heads, cylinders and total
//             sectors from 0x8E, the raw disk from 0x120
//   THD       no mark: the cylinders at 0 of a 256-byte header, and a file
//             of exactly that many cylinders of 8 heads of 33 sectors of
//             256 bytes after it
//   SLH       a 512-byte header: a 4-byte mark, the disk's size in bytes
//             (64 bits) at 4, then the sector size, cylinders, heads and
//             sectors a track (32 bits each) from 12; the raw disk after it
//   compressed  gzip, bzip2, xz, zip, 7z, LZH and RAR files, told by their
//             marks and refused: a disk inside one is read once unpacked
//   raw       anything else: the disk itself
//
// HDD: the description found gives the fields up to 0x94 and reserved bytes
// to 0xDC, but neither where the data begins nor what the word at 0x8C
// holds (perhaps the header's size); the reading kept takes the data from
// 0x120 and leaves that word unused.
// THD: no description of its header was found beyond the cylinder count;
// the reading above is kept.
// SLH: no description gives the mark's value, so the container is told by
// a mark of four printable ASCII bytes together with a sector size of 256,
// 512 or 1024 at 12 (bytes that no FAT boot sector, partitioned disk, text
// or other container tried before it has there), then checked: the size
// must be sector size × cylinders × heads × sectors (heads and sectors a
// track at most 255, as a disk BIOS counts them), and the file must hold
// the header and that size, more being allowed (a sparse file has its full
// length, so asking for it costs no reading).
//
// Where the documentation of a container leaves a detail open, the reading
// taken is the one that cannot reach past what the header checked: see the
// notes at each reader. Nothing a header says is trusted past the end of
// the file.
#include "dos/disk_image.h"

#if defined(_WIN32)
#include <unistd.h>

#include "dos/windows_host.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/byte_reader.h"

namespace dos {

namespace {

constexpr uint32_t kD88HeaderLong = 0x2B0;   // 164 tracks
constexpr uint32_t kD88HeaderShort = 0x2A0;  // 160 tracks
constexpr uint32_t kMaxSectorsPerTrack = 64;
constexpr uint32_t kD88Heads = 2;  // every FAT format of D88 disks is double-sided
// A set of more disks than this is taken as ending there.
constexpr uint32_t kMaxD88Disks = 255;

constexpr uint32_t kNfdIdBytes = 16;
constexpr uint32_t kNfdR0Tracks = 163;
constexpr uint32_t kNfdR0TrackSectors = 26;
constexpr uint32_t kNfdR0Map = 0x120;
constexpr uint32_t kNfdR0Header = kNfdR0Map + kNfdR0Tracks * kNfdR0TrackSectors * 16 + 0x10;
constexpr uint32_t kNfdR1Tracks = 164;
constexpr uint32_t kNfdR1Header = 0x120 + kNfdR1Tracks * 4 + 0x10;

constexpr uint32_t kFddHeader = 0xC3FC;
constexpr uint32_t kFddMap = 0xDC;
constexpr uint32_t kFddEntries = 160 * 26;

constexpr uint32_t kDimData = 0x100;
constexpr uint32_t kDimTracks = 160;

constexpr uint32_t kHddData = 0x120;
constexpr uint32_t kThdHeader = 256;
constexpr uint64_t kThdCylinderBytes = 8 * 33 * 256;

constexpr uint32_t kSlhHeader = 512;

// The marks of compressed files at the start of the file; '?' in an LZH
// method stands for any byte.
struct CompressedMark {
  Container kind;
  uint8_t at, length;
  uint8_t bytes[8];
};
constexpr CompressedMark kCompressedMarks[] = {
    {Container::kGzip, 0, 3, {0x1F, 0x8B, 0x08}},  // with the only method defined, deflate
    {Container::kBzip2, 0, 3, {'B', 'Z', 'h'}},
    {Container::kXz, 0, 6, {0xFD, '7', 'z', 'X', 'Z', 0x00}},
    {Container::kZip, 0, 4, {'P', 'K', 0x03, 0x04}},
    {Container::k7z, 0, 6, {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C}},
    {Container::kLzh, 2, 5, {'-', 'l', 'h', '?', '-'}},
    {Container::kRar, 0, 6, {'R', 'a', 'r', '!', 0x1A, 0x07}},
};

// N of a sector ID: 128 << N bytes; more than 8192 is no sector of a disk.
constexpr uint32_t kMaxSizeCode = 6;

bool powerOfTwoIn(uint32_t v, uint32_t lo, uint32_t hi) {
  return v >= lo && v <= hi && (v & (v - 1)) == 0;
}

uint64_t gBytesRead = 0;

// What a D88 sector header says: where the sector stands, how many sectors
// its track holds, and the size of the data that follows the header.
struct D88Sector {
  uint32_t cylinder, head, record;
  uint16_t trackSectors, dataBytes;
};

D88Sector d88Sector(const uint8_t (&s)[16]) {
  ByteReader::Cursor c = ByteReader(s, sizeof s).cursor();
  D88Sector sector;
  sector.cylinder = c.u8();
  sector.head = c.u8();
  sector.record = c.u8();
  c.skip(1);  // the size code: the data size below is the one that counts
  sector.trackSectors = c.u16();
  c.skip(8);  // density, deletion mark, status, reserved
  sector.dataBytes = c.u16();
  return sector;
}

struct DimMedia {
  uint8_t code;
  uint32_t cylinders, sectorsPerTrack, bytesPerSector;
};

// The documentation names 2HD, 2HS, 2HC and 2HQ and gives the last both as
// 3 and as 9: both are taken.
constexpr DimMedia kDimMedia[] = {
    {0x00, 77, 8, 1024},  // 2HD
    {0x01, 80, 9, 1024},  // 2HS
    {0x02, 80, 15, 512},  // 2HC
    {0x03, 80, 18, 512},  // 2HQ
    {0x09, 80, 18, 512},  // 2HQ
};

}  // namespace

const char* containerName(Container container) {
  switch (container) {
    case Container::kRaw: return "raw image";
    case Container::kFdi: return "FDI/HDI";
    case Container::kD88: return "D88";
    case Container::kNfd: return "NFD";
    case Container::kNfdR0: return "NFD r0";
    case Container::kNfdR1: return "NFD r1";
    case Container::kFdd: return "FDD";
    case Container::kDim: return "DIM";
    case Container::kNhd: return "NHD";
    case Container::kHdd: return "HDD";
    case Container::kThd: return "THD";
    case Container::kSlh: return "SLH";
    case Container::kGzip: return "gzip";
    case Container::kBzip2: return "bzip2";
    case Container::kXz: return "xz";
    case Container::kZip: return "zip";
    case Container::k7z: return "7z";
    case Container::kLzh: return "LZH";
    case Container::kRar: return "RAR";
  }
  return "image";
}

const char* refusalText(ImageRefusal refusal) {
  switch (refusal) {
    case ImageRefusal::kNone: return "usable";
    case ImageRefusal::kCannotOpen: return "cannot be opened as a regular file";
    case ImageRefusal::kEmpty: return "is empty";
    case ImageRefusal::kHeaderPastEnd: return "its header reaches past the end of the file";
    case ImageRefusal::kSizesDoNotAddUp: return "the sizes its header states do not add up";
    case ImageRefusal::kMapPastEnd: return "its sector map points past the end of the file";
    case ImageRefusal::kUnknownRevision: return "a revision of the format that TELVO does not read";
    case ImageRefusal::kUnknownMedia: return "a media type that TELVO does not read";
    case ImageRefusal::kSpecialReads: return "copy-protection data (special reads or retried sectors), not read";
    case ImageRefusal::kNoSuchDisk: return "the file holds fewer disks than the one asked for";
    case ImageRefusal::kNoSuchVolume: return "the image holds fewer volumes than the one asked for";
    case ImageRefusal::kNotFatVolume: return "the volume asked for holds no FAT12 or FAT16 volume";
    case ImageRefusal::kNoVolume: return "no FAT12 or FAT16 volume found";
    case ImageRefusal::kFat32: return "a FAT32 volume, which DOS before it cannot read";
    case ImageRefusal::kCompressed: return "a compressed file, whose disk image TELVO reads once it is unpacked";
  }
  return "unusable";
}

DiskImage::~DiskImage() {
  if (fd_ >= 0) close(fd_);
}

ImageRefusal DiskImage::open(const char* path, uint32_t d88Disk) {
  if (fd_ >= 0) return ImageRefusal::kCannotOpen;  // one image per object
#if defined(_WIN32)
  uint64_t size = 0;
  fd_ = win::openReadDescriptor(path, &size);
  if (fd_ < 0) return ImageRefusal::kCannotOpen;
  if (size == 0) return ImageRefusal::kEmpty;
  fileSize_ = size;
#else
  fd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return ImageRefusal::kCannotOpen;
  struct stat st;
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return ImageRefusal::kCannotOpen;
  if (st.st_size <= 0) return ImageRefusal::kEmpty;
  fileSize_ = static_cast<uint64_t>(st.st_size);
#endif
  return recognise(d88Disk == 0 ? 1 : d88Disk);
}

ImageRefusal DiskImage::recognise(uint32_t d88Disk) {
  if (tryFdi()) return ImageRefusal::kNone;
  // The marked containers: a mark followed by a revision that is not read
  // is refused, not taken as a raw disk.
  if (matches(0, "T98FDDIMAGE.R")) {
    if (matches(13, "0")) return openNfdR0();
    if (matches(13, "1")) return openNfdR1();
    container_ = Container::kNfd;
    return ImageRefusal::kUnknownRevision;
  }
  if (matches(0, "T98HDDIMAGE.R")) {
    container_ = Container::kNhd;
    return matches(13, "0") ? openNhd() : ImageRefusal::kUnknownRevision;
  }
  if (matches(0, "VFD")) return openFdd();
  if (matches(0, "VHD")) return openHdd();
  if (matches(0xAB, "DIFC HEADER")) return openDim();
  ImageRefusal d88 = openD88(d88Disk);
  if (container_ == Container::kD88) return d88;
  // A compressed file is refused rather than taken as a raw disk.
  if (isCompressed()) return ImageRefusal::kCompressed;
  ImageRefusal slh = ImageRefusal::kNone;
  if (trySlh(&slh)) return slh;
  if (tryThd()) return ImageRefusal::kNone;
  container_ = Container::kRaw;
  base_ = 0;
  size_ = fileSize_;
  return ImageRefusal::kNone;
}

bool DiskImage::readFile(uint64_t offset, void* buffer, size_t count) const {
  if (offset > fileSize_ || count > fileSize_ - offset) return false;
  auto* p = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
#if defined(_WIN32)
    const long got = win::readAt(fd_, p + done, count - done, offset + done);
#else
    ssize_t got = pread(fd_, p + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
#endif
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  bytesRead_ += count;
  gBytesRead += count;
  return true;
}

uint64_t DiskImage::totalBytesRead() { return gBytesRead; }

bool DiskImage::matches(uint64_t offset, const char* text) const {
  char bytes[16];
  size_t n = std::strlen(text);
  return n <= sizeof bytes && readFile(offset, bytes, n) && std::memcmp(bytes, text, n) == 0;
}

bool DiskImage::tryFdi() {
  uint8_t h[32];
  if (!readFile(0, h, sizeof h)) return false;
  ByteReader::Cursor c = ByteReader(h, sizeof h).cursor();
  uint32_t zero = c.u32();
  c.skip(4);  // the drive type
  uint32_t headerSize = c.u32();
  uint32_t dataSize = c.u32();
  uint32_t bps = c.u32();
  uint32_t spt = c.u32();
  uint32_t heads = c.u32();
  if (!c.ok() || zero != 0 || headerSize < sizeof h || headerSize >= fileSize_ || dataSize == 0 ||
      !powerOfTwoIn(bps, 128, 4096) || spt == 0 || spt > 255 || heads == 0 || heads > 255) {
    return false;
  }
  container_ = Container::kFdi;
  geometry_ = DiskGeometry{bps, spt, heads};
  base_ = headerSize;
  // A file cut short holds less than its header says.
  size_ = std::min<uint64_t>(dataSize, fileSize_ - headerSize);
  return true;
}

bool DiskImage::d88HeaderAt(uint64_t base, uint32_t* diskSize, uint32_t* headerSize) const {
  uint8_t h[12];
  if (!readFile(base + 0x1A, h, sizeof h)) return false;
  ByteReader::Cursor c = ByteReader(h, sizeof h).cursor();
  uint8_t protect = c.u8();
  uint8_t media = c.u8();
  uint32_t size = c.u32();
  uint32_t track0 = c.u32();  // also the first entry of the track table
  if (!c.ok() || (protect != 0x00 && protect != 0x10) || (media & 0x0F) != 0 || media > 0x40) return false;
  if (track0 != kD88HeaderLong && track0 != kD88HeaderShort) return false;
  // The whole header, as far as its track table goes, must be in the file.
  if (size < track0 || base + track0 > fileSize_) return false;
  *diskSize = size;
  *headerSize = track0;
  return true;
}

ImageRefusal DiskImage::openD88(uint32_t disk) {
  uint32_t diskSize = 0, headerSize = 0;
  if (fileSize_ < kD88HeaderShort || !d88HeaderAt(0, &diskSize, &headerSize)) return ImageRefusal::kNone;
  container_ = Container::kD88;
  // The disks of a set one after another: each says how long it is, and a
  // size of at least its header keeps the walk moving forward.
  uint64_t base = 0, chosen = 0;
  uint32_t chosenSize = diskSize, chosenHeader = headerSize;
  diskCount_ = 1;
  for (uint64_t next = diskSize; diskCount_ < kMaxD88Disks && next < fileSize_; next += diskSize) {
    if (!d88HeaderAt(next, &diskSize, &headerSize)) break;
    ++diskCount_;
    if (diskCount_ == disk) {
      chosen = next;
      chosenSize = diskSize;
      chosenHeader = headerSize;
    }
  }
  if (disk > diskCount_) return ImageRefusal::kNoSuchDisk;
  base = chosen;
  mapD88(base, chosenSize, chosenHeader);
  return ImageRefusal::kNone;
}

void DiskImage::mapD88(uint64_t base, uint32_t diskSize, uint32_t headerSize) {
  uint8_t h[kD88HeaderLong] = {};
  if (!readFile(base, h, headerSize)) return;
  ByteReader r(h, headerSize);
  // Only this disk, and none of it past the file's end.
  const uint64_t limit = std::min<uint64_t>(base + diskSize, fileSize_);
  if (base + diskSize > fileSize_) noteDamage(ImageRefusal::kHeaderPastEnd);
  const uint32_t tracks = (headerSize - 0x20) / 4;

  // Track 0's first sector tells the sector size and the sectors a track.
  uint8_t s[16];
  const uint64_t track0 = base + headerSize;
  if (!readFile(track0, s, sizeof s) || track0 + 16u > limit) return;
  const D88Sector first = d88Sector(s);
  uint16_t spt = first.trackSectors, bps = first.dataBytes;
  if (spt == 0 || spt > kMaxSectorsPerTrack || !powerOfTwoIn(bps, 128, 8192)) {
    noteDamage(ImageRefusal::kSizesDoNotAddUp);
    return;
  }
  startMap(bps, spt, kD88Heads, tracks);

  ByteReader::Cursor table = r.cursor(0x20);
  for (uint32_t t = 0; t < tracks; ++t) {
    uint32_t at = table.u32();
    if (at == 0) continue;  // a track the disk does not have
    if (at < headerSize || base + at >= limit) {
      noteDamage(ImageRefusal::kMapPastEnd);
      continue;
    }
    uint64_t pos = base + at;
    uint32_t count = kMaxSectorsPerTrack;
    for (uint32_t i = 0; i < count && pos + 16 <= limit; ++i) {
      if (!readFile(pos, s, sizeof s)) break;
      const D88Sector sector = d88Sector(s);
      if (i == 0) count = std::min<uint32_t>(sector.trackSectors, kMaxSectorsPerTrack);
      uint64_t data = pos + 16;
      if (data + sector.dataBytes > limit) {
        noteDamage(ImageRefusal::kMapPastEnd);
        break;
      }
      addSector({sector.cylinder, sector.head, sector.record, sector.dataBytes, data, -1});
      pos = data + sector.dataBytes;
    }
  }
  endMap();
}

void DiskImage::startMap(uint32_t bps, uint32_t spt, uint32_t heads, uint32_t tracks) {
  mapped_ = true;
  geometry_ = DiskGeometry{bps, spt, heads};
  mapTracks_ = tracks;
  sectors_.assign(static_cast<size_t>(tracks) * spt, 0);
}

// A sector of another size than the disk's, or outside its tracks, is left
// out; of two copies of one sector the first counts.
void DiskImage::addSector(const MappedSector& s) {
  const DiskGeometry& g = geometry_;
  if (s.head >= g.heads || s.record < 1 || s.record > g.sectorsPerTrack || s.bytes != g.bytesPerSector) return;
  uint64_t track = static_cast<uint64_t>(s.cylinder) * g.heads + s.head;
  if (track >= mapTracks_) return;
  uint64_t& slot = sectors_[static_cast<size_t>(track * g.sectorsPerTrack + s.record - 1)];
  if (slot != 0) return;
  slot = s.fill >= 0 ? kFilled | static_cast<uint8_t>(s.fill) : s.at;
  lastTrack_ = std::max(lastTrack_, static_cast<uint32_t>(track));
  anyMapped_ = true;
}

void DiskImage::endMap() {
  const DiskGeometry& g = geometry_;
  if (anyMapped_) {
    size_ = static_cast<uint64_t>(lastTrack_ / g.heads + 1) * g.heads * g.sectorsPerTrack * g.bytesPerSector;
  }
}

namespace {

// Sectors as a sector-map container lists them, before the disk's sector
// size and sectors a track are known.
struct Listed {
  uint32_t cylinder, head, record, bytes;
  uint64_t at;
  int fill;
};

// The disk's sector size is that of the first sector listed; its sectors a
// track the highest R of that size on the first sector's track.
void listedGeometry(const std::vector<Listed>& listed, uint32_t* bps, uint32_t* spt) {
  *bps = listed.front().bytes;
  *spt = 0;
  for (const Listed& s : listed) {
    if (s.cylinder == listed.front().cylinder && s.head == listed.front().head && s.bytes == *bps) {
      *spt = std::max(*spt, s.record);
    }
  }
  *spt = std::min(*spt, kMaxSectorsPerTrack);
}

}  // namespace

// The data of r0 follows the header in the order of the sector IDs. The
// header must at least hold the whole fixed table; the heads must be 1 or 2.
ImageRefusal DiskImage::openNfdR0() {
  container_ = Container::kNfdR0;
  std::vector<uint8_t> h(kNfdR0Header);
  if (!readFile(0, h.data(), h.size())) return ImageRefusal::kHeaderPastEnd;
  ByteReader r(h.data(), h.size());
  uint32_t headSize = 0;
  uint8_t heads = 0;
  if (!r.u32(0x110, &headSize) || !r.u8(0x115, &heads)) return ImageRefusal::kHeaderPastEnd;
  if (headSize > fileSize_) return ImageRefusal::kHeaderPastEnd;
  if (headSize < kNfdR0Map + kNfdR0Tracks * kNfdR0TrackSectors * 16 || heads < 1 || heads > 2) {
    return ImageRefusal::kSizesDoNotAddUp;
  }
  std::vector<Listed> listed;
  uint64_t pos = headSize;
  ByteReader::Cursor id = r.cursor(kNfdR0Map);
  for (uint32_t i = 0; i < kNfdR0Tracks * kNfdR0TrackSectors; ++i) {
    uint8_t c = id.u8(), hd = id.u8(), rec = id.u8(), n = id.u8();
    id.skip(kNfdIdBytes - 4);
    if (c == 0xFF) continue;  // no sector in this slot
    if (n > kMaxSizeCode) return ImageRefusal::kSizesDoNotAddUp;
    const uint32_t bytes = 128u << n;
    if (pos + bytes > fileSize_) {
      noteDamage(ImageRefusal::kMapPastEnd);
    } else {
      listed.push_back({c, hd, rec, bytes, pos, -1});
    }
    pos += bytes;
  }
  if (listed.empty()) return ImageRefusal::kNone;
  uint32_t bps, spt;
  listedGeometry(listed, &bps, &spt);
  startMap(bps, spt, heads, kNfdR0Tracks + 1);
  for (const Listed& s : listed) addSector({s.cylinder, s.head, s.record, s.bytes, s.at, s.fill});
  endMap();
  return ImageRefusal::kNone;
}

// r1: the documentation describes the special-read entries and the retried
// copies of a sector without saying how long their data is in every case,
// so a track that has either cannot be stepped over safely: such an image
// (copy protection, in practice) is refused. The data of each track follows
// that of the one before, from the header's end, in the order of its IDs.
ImageRefusal DiskImage::openNfdR1() {
  container_ = Container::kNfdR1;
  uint8_t h[kNfdR1Header];
  if (!readFile(0, h, sizeof h)) return ImageRefusal::kHeaderPastEnd;
  ByteReader r(h, sizeof h);
  uint32_t headSize = 0;
  uint8_t heads = 0;
  if (!r.u32(0x110, &headSize) || !r.u8(0x115, &heads)) return ImageRefusal::kHeaderPastEnd;
  if (headSize > fileSize_) return ImageRefusal::kHeaderPastEnd;
  if (headSize < kNfdR1Header || heads < 1 || heads > 2) return ImageRefusal::kSizesDoNotAddUp;
  std::vector<Listed> listed;
  uint64_t pos = headSize;
  ByteReader::Cursor table = r.cursor(0x120);
  uint8_t ids[kMaxSectorsPerTrack * kNfdIdBytes];
  for (uint32_t t = 0; t < kNfdR1Tracks; ++t) {
    uint32_t at = table.u32();
    if (at == 0) continue;  // a track the image does not have
    uint8_t trackHead[16];
    // A track header lies inside the header, after its fixed part.
    if (at < kNfdR1Header || at + uint64_t{16} > headSize || !readFile(at, trackHead, sizeof trackHead)) {
      return ImageRefusal::kMapPastEnd;
    }
    ByteReader th(trackHead, sizeof trackHead);
    uint16_t count = 0, diag = 0;
    th.u16(0, &count);
    th.u16(2, &diag);
    if (diag != 0) return ImageRefusal::kSpecialReads;
    if (count > kMaxSectorsPerTrack) return ImageRefusal::kSizesDoNotAddUp;
    const uint64_t idBytes = uint64_t{count} * kNfdIdBytes;
    if (at + 16 + idBytes > headSize || !readFile(at + 16, ids, static_cast<size_t>(idBytes))) {
      return ImageRefusal::kMapPastEnd;
    }
    ByteReader::Cursor id = ByteReader(ids, static_cast<size_t>(idBytes)).cursor();
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t c = id.u8(), hd = id.u8(), rec = id.u8(), n = id.u8();
      id.skip(6);  // MFM, DDAM, the result and ST0 to ST2
      uint8_t retry = id.u8();
      id.skip(kNfdIdBytes - 11);
      if (retry != 0) return ImageRefusal::kSpecialReads;
      if (n > kMaxSizeCode) return ImageRefusal::kSizesDoNotAddUp;
      const uint32_t bytes = 128u << n;
      if (pos + bytes > fileSize_) {
        noteDamage(ImageRefusal::kMapPastEnd);
      } else {
        listed.push_back({c, hd, rec, bytes, pos, -1});
      }
      pos += bytes;
    }
  }
  if (listed.empty()) return ImageRefusal::kNone;
  uint32_t bps, spt;
  listedGeometry(listed, &bps, &spt);
  startMap(bps, spt, heads, kNfdR1Tracks);
  for (const Listed& s : listed) addSector({s.cylinder, s.head, s.record, s.bytes, s.at, s.fill});
  endMap();
  return ImageRefusal::kNone;
}

// The documentation names the first eight bytes of a map entry; the last
// four are read as the file offset of the sector's data, which must lie
// after the header and end inside the file, or the sector is taken as
// missing.
ImageRefusal DiskImage::openFdd() {
  container_ = Container::kFdd;
  if (fileSize_ < kFddHeader) return ImageRefusal::kHeaderPastEnd;
  std::vector<uint8_t> map(kFddEntries * 12);
  if (!readFile(kFddMap, map.data(), map.size())) return ImageRefusal::kHeaderPastEnd;
  ByteReader::Cursor e = ByteReader(map.data(), map.size()).cursor();
  std::vector<Listed> listed;
  for (uint32_t i = 0; i < kFddEntries; ++i) {
    uint8_t c = e.u8(), hd = e.u8(), rec = e.u8(), n = e.u8(), fill = e.u8();
    e.skip(3);  // DDAM, density and drive flags
    uint32_t at = e.u32();
    if (c == 0xFF) continue;  // unformatted
    if (n > kMaxSizeCode) return ImageRefusal::kSizesDoNotAddUp;
    const uint32_t bytes = 128u << n;
    if (fill != 0xFF) {
      listed.push_back({c, hd, rec, bytes, 0, fill});
    } else if (at < kFddHeader || uint64_t{at} + bytes > fileSize_) {
      noteDamage(ImageRefusal::kMapPastEnd);
    } else {
      listed.push_back({c, hd, rec, bytes, at, -1});
    }
  }
  if (listed.empty()) return ImageRefusal::kNone;
  uint32_t bps, spt;
  listedGeometry(listed, &bps, &spt);
  startMap(bps, spt, 2, 160);
  for (const Listed& s : listed) addSector({s.cylinder, s.head, s.record, s.bytes, s.at, s.fill});
  endMap();
  return ImageRefusal::kNone;
}

// Tracks marked absent hold nothing: their sectors read as missing. The
// disk spans the whole geometry of its media, so that its size tells the
// floppy format as a raw image's would.
ImageRefusal DiskImage::openDim() {
  container_ = Container::kDim;
  uint8_t h[1 + kDimTracks];
  if (!readFile(0, h, sizeof h)) return ImageRefusal::kHeaderPastEnd;
  const DimMedia* media = nullptr;
  for (const DimMedia& m : kDimMedia) {
    if (m.code == h[0]) media = &m;
  }
  if (media == nullptr) return ImageRefusal::kUnknownMedia;
  const uint32_t tracks = media->cylinders * 2, trackBytes = media->sectorsPerTrack * media->bytesPerSector;
  startMap(media->bytesPerSector, media->sectorsPerTrack, 2, tracks);
  uint64_t pos = kDimData;
  for (uint32_t t = 0; t < tracks; ++t) {
    if (h[1 + t] == 0) continue;
    if (pos + trackBytes > fileSize_) {
      noteDamage(ImageRefusal::kMapPastEnd);
      break;
    }
    for (uint32_t s = 0; s < media->sectorsPerTrack; ++s) {
      addSector({t / 2, t % 2, s + 1, media->bytesPerSector, pos + uint64_t{s} * media->bytesPerSector, -1});
    }
    pos += trackBytes;
  }
  size_ = uint64_t{tracks} * trackBytes;
  return ImageRefusal::kNone;
}

// The documentation lists the sector size once at 0x11C and once at 0x11E:
// the first of the two that is a sector size is taken.
ImageRefusal DiskImage::openNhd() {
  uint8_t h[0x20];
  if (!readFile(0x110, h, sizeof h)) return ImageRefusal::kHeaderPastEnd;
  ByteReader::Cursor c = ByteReader(h, sizeof h).cursor();
  uint32_t headSize = c.u32(), cylinders = c.u32();
  uint16_t heads = c.u16(), spt = c.u16(), bps = c.u16(), bpsLater = c.u16();
  if (!c.ok() || headSize < 0x120 || headSize > fileSize_) return ImageRefusal::kHeaderPastEnd;
  if (!powerOfTwoIn(bps, 256, 4096)) bps = bpsLater;
  if (!powerOfTwoIn(bps, 256, 4096) || cylinders == 0 || heads == 0 || heads > 255 || spt == 0 || spt > 255) {
    return ImageRefusal::kSizesDoNotAddUp;
  }
  geometry_ = DiskGeometry{bps, spt, heads};
  base_ = headSize;
  uint64_t stated = uint64_t{cylinders} * heads * spt * bps;
  if (stated > fileSize_ - headSize) noteDamage(ImageRefusal::kHeaderPastEnd);
  size_ = std::min<uint64_t>(stated, fileSize_ - headSize);
  return ImageRefusal::kNone;
}

// No public description of this header could be had beyond its mark and its
// geometry fields; its data is taken from 0x120, and nothing past the total
// of sectors the header states (nor past the file).
ImageRefusal DiskImage::openHdd() {
  container_ = Container::kHdd;
  uint8_t h[10];
  if (fileSize_ <= kHddData || !readFile(0x8E, h, sizeof h)) return ImageRefusal::kHeaderPastEnd;
  ByteReader::Cursor c = ByteReader(h, sizeof h).cursor();
  uint16_t bps = c.u16();
  uint8_t spt = c.u8(), heads = c.u8();
  uint16_t cylinders = c.u16();
  uint32_t total = c.u32();
  uint64_t product = uint64_t{cylinders} * heads * spt;
  if (!c.ok() || !powerOfTwoIn(bps, 256, 4096) || spt == 0 || heads == 0 || cylinders == 0 || total > product) {
    return ImageRefusal::kSizesDoNotAddUp;
  }
  geometry_ = DiskGeometry{bps, spt, heads};
  base_ = kHddData;
  uint64_t stated = uint64_t{total != 0 ? total : product} * bps;
  if (stated > fileSize_ - kHddData) noteDamage(ImageRefusal::kHeaderPastEnd);
  size_ = std::min<uint64_t>(stated, fileSize_ - kHddData);
  return ImageRefusal::kNone;
}

bool DiskImage::tryThd() {
  uint8_t h[2];
  if (fileSize_ <= kThdHeader || (fileSize_ - kThdHeader) % kThdCylinderBytes != 0 || !readFile(0, h, sizeof h)) {
    return false;
  }
  uint16_t cylinders = static_cast<uint16_t>(h[0] | h[1] << 8);
  if (cylinders == 0 || uint64_t{cylinders} * kThdCylinderBytes != fileSize_ - kThdHeader) return false;
  container_ = Container::kThd;
  geometry_ = DiskGeometry{256, 33, 8};
  base_ = kThdHeader;
  size_ = fileSize_ - kThdHeader;
  return true;
}

bool DiskImage::isCompressed() {
  uint8_t head[8] = {};
  if (!readFile(0, head, static_cast<size_t>(std::min<uint64_t>(fileSize_, sizeof head)))) return false;
  for (const CompressedMark& m : kCompressedMarks) {
    if (uint64_t{m.at} + m.length > fileSize_) continue;
    bool same = true;
    for (uint8_t i = 0; i < m.length && same; ++i) same = m.bytes[i] == '?' || head[m.at + i] == m.bytes[i];
    if (same) {
      container_ = m.kind;
      return true;
    }
  }
  return false;
}

// False when the file is no SLH image; otherwise `why` says whether its
// header adds up and fits the file.
bool DiskImage::trySlh(ImageRefusal* why) {
  uint8_t h[28];
  if (fileSize_ < kSlhHeader || !readFile(0, h, sizeof h)) return false;
  for (size_t i = 0; i < 4; ++i) {
    if (h[i] < 0x20 || h[i] > 0x7E) return false;
  }
  ByteReader::Cursor c = ByteReader(h, sizeof h).cursor(4);
  const uint32_t sizeLow = c.u32(), sizeHigh = c.u32();
  const uint64_t size = uint64_t{sizeHigh} << 32 | sizeLow;
  const uint32_t bps = c.u32(), cylinders = c.u32(), heads = c.u32(), spt = c.u32();
  if (!c.ok() || (bps != 256 && bps != 512 && bps != 1024)) return false;
  container_ = Container::kSlh;
  // Each factor is checked before it multiplies, so that no product wraps.
  uint64_t product = bps;
  for (uint32_t factor : {cylinders, heads, spt}) {
    if (factor == 0 || product > UINT64_MAX / factor) {
      *why = ImageRefusal::kSizesDoNotAddUp;
      return true;
    }
    product *= factor;
  }
  if (product != size || heads > 255 || spt > 255) {
    *why = ImageRefusal::kSizesDoNotAddUp;
    return true;
  }
  if (size > fileSize_ - kSlhHeader) {
    *why = ImageRefusal::kHeaderPastEnd;
    return true;
  }
  geometry_ = DiskGeometry{bps, spt, heads};
  base_ = kSlhHeader;
  size_ = size;
  *why = ImageRefusal::kNone;
  return true;
}

bool DiskImage::read(uint64_t offset, void* buffer, size_t count) const {
  if (offset > size_ || count > size_ - offset) return false;
  if (!mapped_) return readFile(base_ + offset, buffer, count);
  auto* p = static_cast<char*>(buffer);
  uint32_t bps = geometry_.bytesPerSector;
  while (count > 0) {
    uint64_t sector = offset / bps;
    uint32_t within = static_cast<uint32_t>(offset % bps);
    size_t n = std::min<size_t>(count, bps - within);
    if (sector >= sectors_.size()) return false;
    uint64_t at = sectors_[static_cast<size_t>(sector)];
    if (at == 0) return false;
    if (at & kFilled) {
      std::memset(p, static_cast<int>(at & 0xFF), n);
    } else if (!readFile(at + within, p, n)) {
      return false;
    }
    p += n;
    offset += n;
    count -= n;
  }
  return true;
}

}  // namespace dos
