// Listings are kept in a ListingCache, as on the host drive, each entry's
// first cluster beside it; a directory is decoded into scratch arrays first,
// since only its end tells how many entries it has. An open file
// keeps its first cluster in `aux`, the cluster of its position in
// `cluster` (reading on steps from there, a seek from there or from the last
// seek's cluster, whichever is nearer before it), and in `size` what its
// chain can deliver, which was checked for loops and stray links when it
// was opened.
//
// Every cluster belongs to the first file or directory whose chain reached
// it (FatVolume::claimChain); an entry is its owner, named by the cluster of
// its directory and its place there. A chain that runs into another's
// cluster ends there, as a broken one does: however many entries share a
// chain, its clusters are read once a pass, so a walk costs at most a few
// times reading the volume once.
//
// A subdirectory can be entered only by the first path that named its
// cluster, and a second subdirectory of the same name in one directory is
// left out (its path would reach the first): on a disk whose directories
// are cross-linked, point back up the tree or repeat a name, every path
// through them would be another directory to list, twice as many at each
// level.
#include "dos/image_drive.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dos/byte_reader.h"
#include "dos/byte_words.h"
#include "dos/cp932.h"
#include "dos/dos_path.h"
#include "dos/fat_volume.h"
#include "dos/listing_cache.h"
#include "dos/partition_table.h"
#include "dos/short_names.h"

namespace dos {

namespace {

// DOS's own limit on a directory: 65536 slots of 32 bytes.
constexpr uint32_t kMaxDirSlots = 65536;
constexpr size_t kSlotBytes = 32;
// Scratch space of a directory this large is given back after it is stored.
constexpr size_t kScratchKeep = 4096;
// A listing of at most this many entries is looked up in without an index
// by name.
constexpr size_t kUnindexedEntries = 128;

enum class SlotKind { kEnd, kSkip, kEntry };

size_t trimmedLength(const uint8_t* p, size_t n) {
  while (n > 0 && p[n - 1] == ' ') --n;
  return n;
}

// The bytes of a field of eight (first byte lowest; a shorter field filled
// up with blanks) before its trailing blanks: up to its last byte that is no
// blank.
size_t wordLengthBeforeBlanks(uint64_t word) {
  const uint64_t kept = word ^ everyByte(' ');
  return kept == 0 ? 0 : 8 - static_cast<size_t>(std::countl_zero(kept)) / 8;
}

constexpr uint64_t firstBytesOf(uint64_t word, size_t count) {
  return count >= 8 ? word : word & ((uint64_t{1} << (8 * count)) - 1);
}

// One 32-byte directory slot as DOS shows it. Volume labels count only in
// the root; a label longer than 8 characters gets a dot after the eighth.
SlotKind decodeSlot(const uint8_t* s, bool root, DirEntry* e, uint32_t* cluster) {
  if (s[0] == 0x00) return SlotKind::kEnd;
  if (s[0] == 0xE5) return SlotKind::kSkip;  // deleted
  uint8_t attribute = s[11];
  if ((attribute & 0x3F) == 0x0F) return SlotKind::kSkip;  // a piece of a long name
  bool label = (attribute & kAttrVolume) != 0;
  if (label && !root) return SlotKind::kSkip;
  *e = DirEntry{};
  size_t n = 0;
  if (label) {
    size_t length = trimmedLength(s, 11);
    for (size_t i = 0; i < length; ++i) {
      if (i == 8) e->name[n++] = '.';
      e->name[n++] = static_cast<char>(s[i]);
    }
  } else {
    // Base and extension as words, their trailing blanks cut: every slot of
    // every directory listed passes here.
    const uint64_t base = loadWord(s), ext = loadWord<3>(s + 8) | (everyByte(' ') << 24);
    const size_t baseLength = wordLengthBeforeBlanks(base), extLength = wordLengthBeforeBlanks(ext);
    uint64_t lo = firstBytesOf(base, baseLength), hi = 0;
    n = baseLength;
    if (extLength > 0) {
      // "." and the extension after the base: in the first word, the second or both.
      const uint64_t tail = static_cast<uint64_t>('.') | firstBytesOf(ext, extLength) << 8;
      if (n < 8) lo |= tail << (8 * n);
      if (n > 4) hi = tail >> (8 * (8 - n));
      n += 1 + extLength;
    }
    storeWord(e->name, lo);
    storeWord<4>(e->name + 8, hi);
  }
  if (n == 0 || e->name[0] == 0) return SlotKind::kSkip;  // nothing a path could name
  // 0x05 stands for a first byte 0xE5, a Shift-JIS lead byte.
  if (static_cast<uint8_t>(e->name[0]) == 0x05) e->name[0] = static_cast<char>(0xE5);
  ByteReader::Cursor fields = ByteReader(s, kSlotBytes).cursor(22);
  e->attribute = attribute;
  e->time = fields.u16();
  e->date = fields.u16();
  *cluster = fields.u16();
  e->size = fields.u32();
  return SlotKind::kEntry;
}

// A name (at most 12 bytes, as strcmp sees it) and its index as one number:
// its first eight bytes big-endian, its next four, then the index, so that
// comparing keys is comparing the names byte by byte, equal names in order.
unsigned __int128 sortKeyOf(const char* name, uint32_t index) {
  const uint64_t lo = loadWord(name);
  const uint64_t loMarks = zeroBytes(lo);
  const uint64_t hi = loMarks == 0 ? loadWord<4>(name + 8) : 0;
  const uint64_t first = __builtin_bswap64(lo & bytesBefore(loMarks));
  const uint64_t next = __builtin_bswap64(hi & bytesBefore(zeroBytes(hi)));
  return static_cast<unsigned __int128>(first) << 64 | next | index;
}

bool hasSeparator(const char* name) {
  for (size_t i = 0; name[i] != 0; ++i) {
    if (isLeadByte(static_cast<uint8_t>(name[i])) && name[i + 1] != 0) {
      ++i;
    } else if (name[i] == '\\') {
      return true;
    }
  }
  return false;
}

// The subdirectory names of the directory being read, as DOS upper-cases
// them: open addressing over the names, kept in one array; the storage stays
// from one directory to the next unless a large one made it grow.
class NameSet {
 public:
  void clear() {
    names_.clear();
    if (cells_.size() > kSmall) {
      std::vector<int32_t>(kSmall, -1).swap(cells_);
    } else {
      cells_.assign(kSmall, -1);
    }
  }

  // False when `name` is there already.
  bool insert(const char (&name)[13]) {
    if ((names_.size() + 1) * 2 > cells_.size()) grow();
    const size_t mask = cells_.size() - 1;
    for (size_t i = hashOf(name) & mask;; i = (i + 1) & mask) {
      if (cells_[i] < 0) {
        cells_[i] = static_cast<int32_t>(names_.size());
        names_.push_back(Name{});
        std::memcpy(names_.back().text, name, sizeof name);
        return true;
      }
      if (std::memcmp(names_[static_cast<size_t>(cells_[i])].text, name, sizeof name) == 0) return false;
    }
  }

 private:
  static constexpr size_t kSmall = 64;
  struct Name {
    char text[13];
  };

  static size_t hashOf(const char (&name)[13]) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < sizeof name && name[i] != 0; ++i) h = (h ^ static_cast<uint8_t>(name[i])) * 16777619u;
    return h;
  }

  void grow() {
    std::vector<int32_t> cells(std::max(kSmall, cells_.size() * 2), -1);
    const size_t mask = cells.size() - 1;
    for (size_t n = 0; n < names_.size(); ++n) {
      size_t i = hashOf(names_[n].text) & mask;
      while (cells[i] >= 0) i = (i + 1) & mask;
      cells[i] = static_cast<int32_t>(n);
    }
    cells_.swap(cells);
  }

  std::vector<Name> names_;
  std::vector<int32_t> cells_;  // indexes into names_, -1 free; a power of two of them
};

// Directory cluster -> the path that named it first ("\SUB\DEEP"): open
// addressing over the clusters (0 marks a free cell: no directory starts
// there), the paths one after another in one pool.
class ClusterOwners {
 public:
  // True when `path` is the first to name `cluster`, or the one that did.
  bool claim(uint32_t cluster, const char* path, size_t length) {
    if ((used_ + 1) * 2 > cells_.size()) grow();
    const size_t mask = cells_.size() - 1;
    for (size_t i = hashOf(cluster) & mask;; i = (i + 1) & mask) {
      Cell& cell = cells_[i];
      if (cell.cluster == 0) {
        cell = Cell{cluster, static_cast<uint32_t>(length), paths_.size()};
        paths_.append(path, length);
        ++used_;
        return true;
      }
      if (cell.cluster == cluster) {
        return cell.length == length && paths_.compare(cell.at, length, path, length) == 0;
      }
    }
  }

 private:
  struct Cell {
    uint32_t cluster;
    uint32_t length;
    size_t at;  // in paths_
  };

  static size_t hashOf(uint32_t cluster) { return static_cast<size_t>((cluster * 0x9E3779B97F4A7C15u) >> 32); }

  void grow() {
    std::vector<Cell> cells(std::max<size_t>(64, cells_.size() * 2), Cell{0, 0, 0});
    const size_t mask = cells.size() - 1;
    for (const Cell& cell : cells_) {
      if (cell.cluster == 0) continue;
      size_t i = hashOf(cell.cluster) & mask;
      while (cells[i].cluster != 0) i = (i + 1) & mask;
      cells[i] = cell;
    }
    cells_.swap(cells);
  }

  std::vector<Cell> cells_;
  std::string paths_;
  size_t used_ = 0;
};

class ImageDrive final : public Drive {
 public:
  // Volume 0 is the default; a D88 set numbers its disks, a hard disk its
  // partitions.
  ImageRefusal mount(const char* path, uint32_t volume) {
    const ImageRefusal refused = mountVolume(path, volume);
    // A FAT32 volume where DOS looks for FAT12/16 is told as such.
    if (refused == ImageRefusal::kNoVolume || refused == ImageRefusal::kNotFatVolume) {
      bool fat32 = isFat32BootSector(disk_, 0);
      uint64_t starts[kMaxPartitions];
      const int n = partitionStarts(disk_, starts);
      for (int i = 0; i < n && !fat32; ++i) fat32 = isFat32BootSector(disk_, starts[i]);
      if (fat32) return ImageRefusal::kFat32;
    }
    return refused;
  }

  ImageRefusal mountVolume(const char* path, uint32_t volume) {
    ImageRefusal opened = disk_.open(path, volume == 0 ? 1 : volume);
    if (opened != ImageRefusal::kNone) return opened;
    const ImageRefusal lost = disk_.damage() != ImageRefusal::kNone ? disk_.damage() : ImageRefusal::kNoVolume;
    const bool disks = disk_.container() == Container::kD88;
    if (volume_.mount(&disk_, 0, true) == VolumeError::kNone) {
      return volume <= 1 || disks ? ImageRefusal::kNone : ImageRefusal::kNoSuchVolume;
    }
    if (disks && volume != 0) return ImageRefusal::kNotFatVolume;
    uint64_t starts[kMaxPartitions];
    int n = partitionStarts(disk_, starts);
    if (volume == 0) {
      for (int i = 0; i < n; ++i) {
        if (volume_.mount(&disk_, starts[i], false) == VolumeError::kNone) return ImageRefusal::kNone;
      }
      return lost;
    }
    if (volume > static_cast<uint32_t>(n)) return n == 0 ? lost : ImageRefusal::kNoSuchVolume;
    return volume_.mount(&disk_, starts[volume - 1], false) == VolumeError::kNone ? ImageRefusal::kNone
                                                                                    : ImageRefusal::kNotFatVolume;
  }

  Container container() const { return disk_.container(); }

  bool list(const char* dir, Listing* out) override {
    int slot = load(dir);
    if (slot < 0) return false;
    fill(slot, out);
    return true;
  }

  bool listByToken(uint32_t token, Listing* out) override {
    int slot = cache_.byToken(token);
    if (slot < 0) return false;
    fill(slot, out);
    return true;
  }

  bool openFile(uint32_t token, int index, FileState* file) override {
    int slot = cache_.byToken(token);
    if (slot < 0 || index < 0 || index >= cache_.count(slot)) return false;
    if (cache_.entries(slot)[index].attribute & (kAttrDirectory | kAttrVolume)) return false;
    openAt(slot, index, file);
    return true;
  }

  // Claims the chain of file `index` of the cached listing in `slot` as far
  // as its size needs: what was listed, as far as the file's own chain holds it.
  uint32_t claimFile(int slot, int index) {
    const DirEntry& e = cache_.entries(slot)[index];
    const uint64_t clusterBytes = volume_.clusterBytes();
    const uint64_t needed = (static_cast<uint64_t>(e.size) + clusterBytes - 1) >> std::countr_zero(clusterBytes);
    const uint32_t owner = ownerOf(dirClusters_[slot], index);
    const uint64_t held = volume_.claimChain(clustersOf(slot)[index], owner, static_cast<uint32_t>(needed)) * clusterBytes;
    return static_cast<uint32_t>(std::min<uint64_t>(e.size, held));
  }

  // Opens file `index` of the cached listing in `slot`.
  void openAt(int slot, int index, FileState* file) {
    const uint32_t first = clustersOf(slot)[index];
    *file = FileState{};
    file->size = claimFile(slot, index);
    file->aux = first;
    file->cluster = first;
    file->seekCluster = first;
  }

  long readFile(FileState* file, void* buffer, size_t count) override {
    auto* p = static_cast<char*>(buffer);
    const uint32_t clusterBytes = volume_.clusterBytes();
    size_t total = 0;
    while (total < count && file->position < file->size) {
      if (!volume_.isCluster(file->cluster)) return total > 0 ? static_cast<long>(total) : -1;
      const uint32_t within = file->position & (clusterBytes - 1);
      const size_t want = std::min<size_t>(count - total, file->size - file->position);
      // Clusters that lie one after another on the disk are read in one
      // piece; each link is followed once, as reading them one by one would.
      size_t n = std::min<size_t>(want, clusterBytes - within);
      uint32_t last = file->cluster;
      uint32_t after = 0;  // the cluster after `last`, once looked up
      bool afterKnown = false;
      while (n < want) {
        after = volume_.next(last);
        afterKnown = true;
        if (after != last + 1) break;
        last = after;
        afterKnown = false;
        n += std::min<size_t>(want - n, clusterBytes);
      }
      if (!volume_.read(volume_.clusterOffset(file->cluster) + within, p + total, n)) {
        // An image cut short: as much of the run as can be read, cluster by
        // cluster; the file stays at the first that fails.
        const size_t got = readPieces(file->cluster, within, p + total, n);
        if (got < n) {
          const uint32_t passed = static_cast<uint32_t>((within + got) / clusterBytes);
          file->position += static_cast<uint32_t>(got);
          file->cluster += passed;
          file->clusterIndex += passed;
          total += got;
          return total > 0 ? static_cast<long>(total) : -1;
        }
      }
      total += n;
      file->position += static_cast<uint32_t>(n);
      file->clusterIndex += last - file->cluster;
      file->cluster = last;
      if (((within + n) & (clusterBytes - 1)) == 0 && file->position < file->size) {
        file->cluster = afterKnown ? after : volume_.next(last);
        ++file->clusterIndex;
      }
    }
    return static_cast<long>(total);
  }

  bool seekFile(FileState* file, uint32_t offset) override {
    file->position = offset;
    if (offset >= file->size) return true;  // reads there give nothing
    // The chain was checked as far as the size reaches when it was opened.
    // From the nearest known cluster at or before the target: the version
    // search steps back a little before each window, so the last seek's
    // cluster is the one to start from then, the current one when reading
    // on, the first only when going back further.
    const uint32_t target = offset / volume_.clusterBytes();
    uint32_t c = file->aux;
    uint32_t at = 0;
    if (file->seekIndex <= target && file->seekIndex > at) {
      c = file->seekCluster;
      at = file->seekIndex;
    }
    if (file->clusterIndex <= target && file->clusterIndex > at) {
      c = file->cluster;
      at = file->clusterIndex;
    }
    for (; at < target; ++at) c = volume_.next(c);
    file->cluster = c;
    file->clusterIndex = target;
    file->seekCluster = c;
    file->seekIndex = target;
    return true;
  }

  void closeFile(FileState* file) override { *file = FileState{}; }

  // Open, read and close as the handle would, with one look-up of the
  // listing and without the calls through the drive's table.
  long readHead(uint32_t token, int index, const char* name, void* buffer, size_t count) override {
    int slot = cache_.byToken(token);
    if (slot < 0 || index < 0 || index >= cache_.count(slot)) return kHeadElsewhere;
    const DirEntry& e = cache_.entries(slot)[index];
    // All 13 bytes: a listed name and a find record's are both zero after
    // the name, so this is strncmp's answer; a record with other bytes there
    // is only read the longer way, by its path.
    if (std::memcmp(e.name, name, sizeof e.name) != 0) return kHeadElsewhere;
    if (e.attribute & (kAttrDirectory | kAttrVolume)) return kHeadNotAFile;
    // A head within the first cluster (most files, and every head of a
    // volume with clusters of 2 KiB or more) is one read from there: what
    // readFile would read, or nothing where that read fails. A size above
    // 0 means the chain holds the first cluster.
    const uint32_t size = claimFile(slot, index);
    const uint32_t first = clustersOf(slot)[index];
    const size_t want = std::min<size_t>(count, size);
    if (want <= volume_.clusterBytes()) {
      if (want == 0) return 0;
      return volume_.read(volume_.clusterOffset(first), buffer, want) ? static_cast<long>(want) : 0;
    }
    FileState file;
    file.size = size;
    file.aux = file.cluster = file.seekCluster = first;
    size_t total = 0;
    while (total < count) {
      long got = ImageDrive::readFile(&file, static_cast<char*>(buffer) + total, count - total);
      if (got <= 0) break;
      total += static_cast<size_t>(got);
    }
    return static_cast<long>(total);
  }

  // An image is never written.
  bool createFile(const char*, const char*, FileState*) override { return false; }
  long writeFile(FileState*, const void*, size_t) override { return -1; }
  bool removeFile(const char*, int) override { return false; }

  bool allocationInfo(AllocationInfo* info) override {
    const FatLayout& l = volume_.layout();
    info->sectorsPerCluster = static_cast<uint8_t>(l.sectorsPerCluster);
    info->mediaByte = l.media;
    info->clusters = static_cast<uint16_t>(l.clusters);
    info->bytesPerSector = static_cast<uint16_t>(l.bytesPerSector);
    return true;
  }

  bool readSector(uint32_t sector, void* buffer, size_t bufferSize) override {
    return volume_.readSector(sector, buffer, bufferSize);
  }

  ImageDriveStats stats() const {
    ImageDriveStats s;
    s.linksFollowed = volume_.linksFollowed();
    s.bytesRead = volume_.bytesRead();
    s.directoryReads = directoryReads_;
    return s;
  }

 private:
  // Bytes of the consecutive clusters from `first`, `within` into it, read
  // one cluster at a time up to the first that cannot be read: how many.
  size_t readPieces(uint32_t first, uint32_t within, char* p, size_t n) const {
    const uint32_t clusterBytes = volume_.clusterBytes();
    size_t done = 0;
    for (uint32_t c = first; done < n; ++c, within = 0) {
      const size_t piece = std::min<size_t>(n - done, clusterBytes - within);
      if (!volume_.read(volume_.clusterOffset(c) + within, p + done, piece)) break;
      done += piece;
    }
    return done;
  }

  uint32_t* clustersOf(int slot) const { return cache_.extras<uint32_t>(slot); }
  // The listing's entries by name, kept in its pool.
  uint32_t* byNameOf(int slot) const { return reinterpret_cast<uint32_t*>(cache_.pool(slot)); }

  void fill(int slot, Listing* out) const {
    cache_.fill(slot, out);
    // A small listing has no index: a lookup reads it through, which finds
    // the same entry (the first of equal names in search order).
    out->byName = byNameCounts_[slot] < 0 ? nullptr : byNameOf(slot);
    out->byNameCount = byNameCounts_[slot] < 0 ? 0 : byNameCounts_[slot];
  }

  // Entry `index` of the directory at `dirCluster` (0: the root) as the
  // owner of clusters. A directory has at most 65536 slots and a volume
  // fewer than 65536 clusters, so the two fit one word; the 1 keeps 0 for
  // "nobody".
  static uint32_t ownerOf(uint32_t dirCluster, int index) {
    return (dirCluster << 16 | static_cast<uint32_t>(index)) + 1;
  }

  int load(const char* dir) {
    int found = cache_.find(dir);
    if (found >= 0) {
      cache_.use(found);
      return found;
    }
    std::string dosDir(dir);
    if (dosDir.empty() || dosDir[0] != '\\' || dosDir.size() > static_cast<size_t>(kMaxDirText) + 1) {
      return -1;
    }
    uint32_t cluster = 0;  // 0: the root
    uint32_t owner = 0;
    if (dosDir.size() > 1) {
      size_t at = lastComponentAt(dosDir.data(), dosDir.size());
      std::string parentDir = at > 1 ? dosDir.substr(0, at - 1) : std::string("\\");
      int parent = load(parentDir.c_str());
      if (parent < 0) return -1;
      Listing listing;
      fill(parent, &listing);
      int index = findEntry(listing, dosDir.c_str() + at);
      if (index < 0 || !(listing.entries[index].attribute & kAttrDirectory)) return -1;
      cluster = clustersOf(parent)[index];
      if (!volume_.isCluster(cluster)) return -1;
      owner = ownerOf(dirClusters_[parent], index);
    }
    scan(cluster, owner, dosDir);
    // The order of the slots on the disk is the search order; a lookup by
    // name bisects an index sorted by name, so that entering each of many
    // subdirectories of one directory does not cost the square of them.
    // Sorted as keys of name and index: no string compared. A directory of
    // a few entries is read through instead: most are never looked up in
    // (a walk only lists the directories at its ends), and a lookup in one
    // compares at most kUnindexedEntries names.
    byName_.clear();
    const bool indexed = entries_.size() > kUnindexedEntries;
    if (indexed) {
      for (uint32_t i = 0; i < entries_.size(); ++i) {
        if (!(entries_[i].attribute & kAttrVolume)) byName_.push_back(sortKeyOf(entries_[i].name, i));
      }
      std::sort(byName_.begin(), byName_.end());
    }
    int slot = cache_.add(dosDir.c_str(), entries_.size(), byName_.size() * sizeof(uint32_t), -1);
    if (slot < 0) return -1;
    dirClusters_[slot] = cluster;
    byNameCounts_[slot] = indexed ? static_cast<int>(byName_.size()) : -1;
    std::copy(entries_.begin(), entries_.end(), cache_.entries(slot));
    std::copy(clusters_.begin(), clusters_.end(), clustersOf(slot));
    uint32_t* byName = byNameOf(slot);
    for (size_t k = 0; k < byName_.size(); ++k) byName[k] = static_cast<uint32_t>(byName_[k]);
    if (entries_.size() > kScratchKeep) {
      std::vector<DirEntry>().swap(entries_);
      std::vector<uint32_t>().swap(clusters_);
      std::vector<unsigned __int128>().swap(byName_);
    }
    return slot;
  }

  // Whether the subdirectory entry `e` of `dosDir` may be entered: it is
  // the first path to name its cluster, or the same path again.
  bool ownsCluster(const std::string& dosDir, const DirEntry& e, uint32_t first) {
    char path[kMaxDirText + 2 + sizeof e.name];
    size_t length = dosDir.size() > 1 ? dosDir.size() : 0;
    std::memcpy(path, dosDir.data(), length);
    path[length++] = '\\';
    const size_t name = strnlen(e.name, sizeof e.name);
    std::memcpy(path + length, e.name, name);
    return owners_.claim(first, path, length + name);
  }

  // Decodes the slots in `bytes`; false once the directory has ended.
  bool decode(const std::string& dosDir, const uint8_t* bytes, size_t length, bool root) {
    for (size_t at = 0; at + kSlotBytes <= length; at += kSlotBytes) {
      // Decoded in place: every slot of every directory listed passes here.
      DirEntry& e = entries_.emplace_back();
      uint32_t first = 0;
      SlotKind kind = decodeSlot(bytes + at, root, &e, &first);
      if (kind != SlotKind::kEntry) entries_.pop_back();
      if (kind == SlotKind::kEnd) return false;
      if (kind == SlotKind::kSkip) continue;
      if ((e.attribute & kAttrDirectory) && std::strcmp(e.name, ".") != 0 && std::strcmp(e.name, "..") != 0) {
        // A subdirectory whose name holds a separator, or repeats an earlier
        // one as DOS upper-cases it, is left out: its path names another.
        char key[sizeof e.name];
        std::memcpy(key, e.name, sizeof key);
        dosUpperCase(key);
        if (hasSeparator(key) || !scanNames_.insert(key)) {
          entries_.pop_back();
          continue;
        }
        // One whose cluster another path has is shown but cannot be entered.
        if (volume_.isCluster(first) && !ownsCluster(dosDir, e, first)) first = 0;
      }
      clusters_.push_back(first);
    }
    return true;
  }

  // Reads the directory at `cluster` (0 for the root; otherwise its chain
  // is claimed for `owner`) into entries_ and clusters_. A sector that
  // cannot be read ends it, as the end mark does.
  void scan(uint32_t cluster, uint32_t owner, const std::string& dosDir) {
    entries_.clear();
    clusters_.clear();
    scanNames_.clear();
    ++directoryReads_;
    const FatLayout& l = volume_.layout();
    if (cluster == 0) {
      buffer_.resize(l.bytesPerSector);
      uint64_t bytes = static_cast<uint64_t>(std::min(l.rootEntries, kMaxDirSlots)) * kSlotBytes;
      uint64_t at = static_cast<uint64_t>(l.rootSector) * l.bytesPerSector;
      for (uint64_t done = 0; done < bytes; done += buffer_.size()) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), bytes - done));
        if (!volume_.read(at + done, buffer_.data(), n) || !decode(dosDir, buffer_.data(), n, true)) return;
      }
      return;
    }
    uint32_t clusterBytes = volume_.clusterBytes();
    buffer_.resize(clusterBytes);
    uint32_t limit = std::max<uint32_t>(1, kMaxDirSlots * kSlotBytes / clusterBytes);
    uint32_t count = volume_.claimChain(cluster, owner, limit);
    for (uint32_t i = 0; i < count; ++i) {
      if (i > 0) cluster = volume_.next(cluster);
      if (!volume_.read(volume_.clusterOffset(cluster), buffer_.data(), clusterBytes) ||
          !decode(dosDir, buffer_.data(), clusterBytes, false)) {
        return;
      }
    }
  }

  DiskImage disk_;
  FatVolume volume_;
  // No byte budget: the slots alone bound what is held, and a directory of
  // an image has at most 65536 entries.
  ListingCache cache_{SIZE_MAX, sizeof(uint32_t)};
  std::vector<DirEntry> entries_;   // the directory being read
  std::vector<uint32_t> clusters_;  // parallel to entries_: each one's first cluster
  std::vector<uint8_t> buffer_;  // one sector of the root or one cluster
  ClusterOwners owners_;
  NameSet scanNames_;  // subdirectory names of the current scan
  std::vector<unsigned __int128> byName_;  // the sort keys of the directory being read
  uint32_t dirClusters_[ListingCache::kSlots] = {};  // each cached listing's first cluster, 0 the root
  int byNameCounts_[ListingCache::kSlots] = {};
  uint64_t directoryReads_ = 0;
};

}  // namespace

std::unique_ptr<Drive> makeImageDrive(const char* path, uint32_t volume, ImageRefusal* why, Container* container) {
  auto drive = std::make_unique<ImageDrive>();
  ImageRefusal refusal = path == nullptr ? ImageRefusal::kCannotOpen : drive->mount(path, volume);
  if (why != nullptr) *why = refusal;
  if (container != nullptr) *container = drive->container();
  if (refusal != ImageRefusal::kNone) return nullptr;
  return drive;
}

namespace {

void addVolume(ImageSummary* out, bool partition, uint64_t start, const FatVolume* fat) {
  if (out->count >= kMaxImageVolumes) return;
  ImageVolume& v = out->volumes[out->count++];
  v.number = static_cast<uint32_t>(out->count);
  v.partition = partition;
  v.start = start;
  v.bytes = fat != nullptr ? uint64_t{fat->layout().totalSectors} * fat->layout().bytesPerSector : 0;
  v.fat16 = fat != nullptr && fat->layout().fat16;
}

}  // namespace

ImageRefusal describeImage(const char* path, ImageSummary* out) {
  *out = ImageSummary{};
  DiskImage disk;
  ImageRefusal opened = disk.open(path);
  out->container = disk.container();
  if (opened != ImageRefusal::kNone) return opened;
  out->disks = disk.diskCount();
  FatVolume fat;
  if (disk.container() == Container::kD88) {
    for (uint32_t d = 1; d <= out->disks; ++d) {
      DiskImage other;
      const DiskImage* each = &disk;
      if (d > 1) {
        if (other.open(path, d) != ImageRefusal::kNone) break;
        each = &other;
      }
      addVolume(out, false, 0, fat.mount(each, 0, true) == VolumeError::kNone ? &fat : nullptr);
    }
    return ImageRefusal::kNone;
  }
  if (fat.mount(&disk, 0, true) == VolumeError::kNone) {
    addVolume(out, false, 0, &fat);
    return ImageRefusal::kNone;
  }
  uint64_t starts[kMaxPartitions];
  int n = partitionStarts(disk, starts);
  for (int i = 0; i < n; ++i) {
    addVolume(out, true, starts[i], fat.mount(&disk, starts[i], false) == VolumeError::kNone ? &fat : nullptr);
  }
  return ImageRefusal::kNone;
}

bool imageDriveStats(Drive* drive, ImageDriveStats* out) {
  auto* image = dynamic_cast<ImageDrive*>(drive);
  if (image == nullptr) return false;
  *out = image->stats();
  return true;
}

}  // namespace dos
