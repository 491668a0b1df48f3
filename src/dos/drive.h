// One kind of drive behind the DOS services: a host directory, a disk image,
// an in-memory drive for tests. The services in dos.cpp parse paths, match
// wildcards and keep the find and handle state; a drive only lists its
// directories in search order and moves file bytes.
//
// Directories are named by their canonical DOS path without drive: "\" for
// the root, "\SUB\DEEPER" below it (short names, upper case, no trailing
// backslash).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dos/dos.h"

namespace dos {

// A directory entry as DOS shows it.
struct DirEntry {
  char name[13];  // "NAME.EXT", "." or ".."; a volume label with a dot after its eighth character
  uint8_t attribute;
  uint16_t time;
  uint16_t date;
  uint32_t size;
};

// The entries of one directory in search order. `sortedFrom` is the index
// from which the entries are in ascending byte order of their names (-1 when
// they are not), so that a lookup by name can bisect. A listing kept in the
// order of the disk may instead give `byName`: the indexes of its entries
// but the volume labels in ascending byte order of their names, equal names
// in search order (`byNameCount` of them). `token` names this listing while
// it stays cached; a drive may drop a listing (and its token) after it has
// loaded many others.
struct Listing {
  const DirEntry* entries = nullptr;
  int count = 0;
  int sortedFrom = -1;
  const uint32_t* byName = nullptr;
  int byNameCount = 0;
  uint32_t token = 0;
};

// The drive's part of an open file.
struct FileState {
  int fd = -1;            // host descriptor, when the drive has one
  uint32_t position = 0;  // next byte to read or write
  uint32_t size = 0;
  // For drives that follow cluster chains: the cluster that holds
  // `position` and its place in the chain, and those of the last seek, so
  // that reading on and stepping back a little never walk the chain from
  // its start again.
  uint32_t cluster = 0;
  uint32_t clusterIndex = 0;
  uint32_t seekCluster = 0;
  uint32_t seekIndex = 0;
  uint32_t aux = 0;
  bool writable = false;
};

class Drive {
 public:
  virtual ~Drive() = default;

  // The listing of `dir`; false when it is not a directory of this drive.
  // The listing stays valid until the next call on this drive that loads
  // another directory or changes one.
  virtual bool list(const char* dir, Listing* out) = 0;
  // The listing that `token` named, if it is still cached.
  virtual bool listByToken(uint32_t token, Listing* out) = 0;

  // False when `dir` surely holds no entry whose short name is `name`
  // (valid, upper case), told without reading `dir`: a lookup of one name
  // need not list a large directory to miss. True when it may, or when the
  // drive cannot tell so cheaply; `list` then decides.
  virtual bool mayHold(const char* /*dir*/, const char* /*name*/) { return true; }

  // Opens entry `index` (a file) of the listing that `token` names, while
  // that listing is still cached, for reading.
  virtual bool openFile(uint32_t token, int index, FileState* file) = 0;
  virtual long readFile(FileState* file, void* buffer, size_t count) = 0;
  virtual bool seekFile(FileState* file, uint32_t offset) = 0;
  virtual void closeFile(FileState* file) = 0;
  // Opens entry `index` of the listing that `token` names as openFile
  // does, when that listing is still cached and the entry is named `name`
  // (the name a search gave: a find record's 13 bytes), reads up to `count`
  // bytes from its start and closes it: what was read; -1 when it did not open; kHeadNotAFile for a
  // directory or label; kHeadElsewhere when the listing is gone or the place
  // holds another name. A drive may read it without a file of its own (the
  // judge's head of every file).
  static constexpr long kHeadNotAFile = -2;
  static constexpr long kHeadElsewhere = -3;
  virtual long readHead(uint32_t token, int index, const char* name, void* buffer, size_t count) {
    Listing listing;
    if (!listByToken(token, &listing) || index < 0 || index >= listing.count) return kHeadElsewhere;
    const DirEntry& e = listing.entries[index];
    if (std::strncmp(e.name, name, sizeof e.name) != 0) return kHeadElsewhere;
    if (e.attribute & (kAttrDirectory | kAttrVolume)) return kHeadNotAFile;
    FileState file;
    if (!openFile(token, index, &file)) return -1;
    size_t total = 0;
    while (total < count) {
      long got = readFile(&file, static_cast<char*>(buffer) + total, count - total);
      if (got <= 0) break;
      total += static_cast<size_t>(got);
    }
    closeFile(&file);
    return static_cast<long>(total);
  }

  // Creates `name` (a valid short name) in `dir`, failing when it exists.
  virtual bool createFile(const char* dir, const char* name, FileState* file) = 0;
  virtual long writeFile(FileState* file, const void* buffer, size_t count) = 0;
  // Deletes entry `index` (a file) of `dir`.
  virtual bool removeFile(const char* dir, int index) = 0;

  virtual bool allocationInfo(AllocationInfo* info) = 0;
  virtual bool readSector(uint32_t sector, void* buffer, size_t bufferSize) = 0;

  // The host path of entry `index` of the listing that `token` names, as a
  // NUL-terminated text in `out`; false for a drive without host files, for
  // "." and "..", and when it does not fit.
  virtual bool hostPath(uint32_t /*token*/, int /*index*/, char* /*out*/, size_t /*cap*/) { return false; }
};

}  // namespace dos
