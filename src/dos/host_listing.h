// What the two host drives (POSIX and Windows) share: the cached listings of
// host directories, each with its host path, and what is done with them
// without asking the host. The platform drive reads directories, opens and
// closes files; this module makes no host call, so it builds on both.
//
//   HostListingDrive::fill            a cached slot's listing for the DOS services
//   HostListingDrive::listByToken     a listing by its token
//   HostListingDrive::cachedSlot      the slot of a cached directory, now used
//   HostListingDrive::locate          a directory's parent, its entry there and its host path
//   HostListingDrive::cachedParent    the cached parent of a directory and its entry there
//   HostListingDrive::entrySlot       the slot of a token's listing that holds an entry
//   HostListingDrive::childHostPath   the host path of an entry of a cached directory
//   HostListingDrive::openedAs / created   a file just opened, or just created
//   HostListingDrive::dosDirBelow     the DOS directory of a real host directory in the root
//   HostListingDrive::entryByHostName the entry of a directory by its host name
//   HostListingDrive::dirToDos / fileToDos   a real host directory's or file's DOS path
//   HostListingDrive::listingStats    what the cache has read and holds
//   readCapped                        a file's read loop, never past its listed size
//   closeHostFile                     a file's close, a written one's error noted
//   dotEntry                          "." or ".." of a directory
//   utf8Name                          the UTF-8 form of a Shift-JIS name
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "dos/dos_path.h"
#include "dos/drive.h"
#include "dos/host_drive.h"
#include "dos/host_error.h"
#include "dos/host_names.h"
#include "dos/listing_cache.h"
#include "dos/terminal.h"

namespace dos {

// What a host drive's listings may hold: enough for the listings on a walk's
// path and a good number of finished ones; a single larger listing is
// still held, alone.
inline constexpr size_t kHostListingBudget = 512 * 1024;

// What a host drive keeps of each cached directory beside the cache's slot.
struct HostPlace {
  size_t hostPathAt = 0;  // the host path, in the pool after the names
  size_t hostPathLength = 0;
  uint16_t date = 0;  // for its "."
  uint16_t time = 0;
};

// How a host name is joined to its directory's host path: after the
// separator always, or only where the path does not end in one already.
enum class HostJoin : uint8_t { kAlways, kOnce };

// The part of a host drive that lives on its cache. The drive's record per
// entry begins with the entry's HostNameRef (empty for "." and "..").
class HostListingDrive : public Drive {
 public:
  bool listByToken(uint32_t token, Listing* out) override { return fill(cache_.byToken(token), out); }
  bool allocationInfo(AllocationInfo* info) override;
  bool readSector(uint32_t, void*, size_t) override { return false; }

  // The entry of `dosDir` whose host name is `hostName`, or -1. Where names
  // are caseless, the first entry that matches but for the case of ASCII
  // letters when none matches exactly.
  int entryByHostName(const std::string& dosDir, const std::string& hostName, bool wantDir);

  // The canonical DOS directory of the real host directory `realDir`;
  // false when it does not lie in the root.
  virtual bool dosDirOf(const std::string& realDir, std::string* out) = 0;
  // The same written to `out` (`cap` bytes), as hostDirToDos gives it.
  bool dirToDos(const std::string& realDir, char* out, size_t cap);
  // The canonical DOS path of the file `base` in the real host directory
  // `realDir`, as hostFileToDos gives it.
  bool fileToDos(const std::string& realDir, const std::string& base, char* out, size_t cap);

  virtual HostDriveStats stats() const = 0;

 protected:
  // `root` as the user named it, `realRoot` resolved; `extraBytes` the size
  // of the record per entry; `separator` what splits a host path.
  HostListingDrive(const char* root, std::string realRoot, size_t budget, size_t extraBytes, char separator,
                   HostJoin join, bool caseless, ListingCache::Release release = nullptr, void* context = nullptr);

  // The slot listing the canonical directory `dir`, read from the host when
  // it is not cached; -1 when it cannot be had.
  virtual int load(const char* dir) = 0;

  bool fill(int slot, Listing* out) const {
    if (slot < 0) return false;
    cache_.fill(slot, out);
    return true;
  }

  const HostNameRef& nameRef(int slot, int index) const {
    return *reinterpret_cast<const HostNameRef*>(cache_.extras<unsigned char>(slot) + index * extraBytes_);
  }
  const char* hostPathOf(int slot) const { return cache_.pool(slot) + places_[slot].hostPathAt; }
  bool holdsEntry(int slot, int index) const { return slot >= 0 && index >= 0 && index < cache_.count(slot); }
  // The slot of the listing `token` names when it holds the entry `index`,
  // now used; else -1.
  int entrySlot(uint32_t token, int index) {
    const int slot = cache_.byToken(token);
    return holdsEntry(slot, index) ? slot : -1;
  }

  // The slot listing `dir` when it is cached, counted as used; else -1.
  int cachedSlot(const char* dir) {
    const int found = cache_.find(dir);
    if (found >= 0) cache_.use(found);
    return found;
  }
  // A directory about to be read: its canonical name, its parent's slot
  // and its entry there (-1 and -1 for the root), its host path.
  struct Located {
    char dosDir[kMaxDirText + 2];
    int parent = -1;
    int index = -1;
    std::string hostPath;
  };
  // The directory `dir` as a load begins it: below the root its parent
  // loaded, with its entry there (a directory), and its host path from
  // them. False when `dir` is no canonical directory, or its parent holds
  // no such directory.
  bool locate(const char* dir, Located* at);
  // The slot of the parent of the directory `dir` (`length` bytes, not the
  // root) when it is cached, else -1; `*index` its entry there, or -1.
  int cachedParent(const char* dir, size_t length, int* index);
  // The host path of the entry `index` of the cached directory `slot`.
  void childHostPath(int slot, int index, std::string* out) const {
    const HostNameRef& ref = nameRef(slot, index);
    hostPathIn(slot, cache_.pool(slot) + ref.offset, ref.length, out);
  }
  // The host path of the host name `name` (`length` bytes) in the cached
  // directory `slot`.
  void hostPathIn(int slot, const char* name, size_t length, std::string* out) const {
    const size_t dirLength = places_[slot].hostPathLength;
    out->reserve(dirLength + 1 + length);
    out->assign(hostPathOf(slot), dirLength);
    joinHostName(out, name, length);
  }
  // Appends the host name `name` (`length` bytes) to the host path `path`.
  void joinHostName(std::string* path, const char* name, size_t length) const {
    if (join_ == HostJoin::kAlways || path->empty() || (path->back() != separator_ && path->back() != '/')) {
      *path += separator_;
    }
    path->append(name, length);
  }
  // The canonical DOS directory of the real host directory `realDir` whose
  // part below the real root starts at `at`: its components looked up one
  // by one.
  bool dosDirBelow(const std::string& realDir, size_t at, std::string* out);

  // `file` is the descriptor `fd` of the entry `index` of `slot`, opened to
  // be read: DOS reads no further than the size the directory gave.
  void openedAs(int slot, int index, int fd, FileState* file) const {
    *file = FileState{};
    file->fd = fd;
    file->size = cache_.entries(slot)[index].size;
  }
  // `file` is the descriptor `fd` of the file at `hostPath` just created in
  // `dir`: until it is closed, an end of the run by a signal or the console
  // removes it, and `dir`'s listing is read again when next asked for.
  void created(const char* dir, const std::string& hostPath, int fd, FileState* file);

  HostDriveStats listingStats() const;

  std::string root_;
  std::string realRoot_;
  HostPlace places_[ListingCache::kSlots];
  ListingCache cache_;
  uint64_t directoryReads_ = 0;
  uint64_t bytesRead_ = 0;

 private:
  const size_t extraBytes_;
  const char separator_;
  const HostJoin join_;
  const bool caseless_;
};

// DOS reads no further than the size the directory gave. `read(fd, to,
// count)` reads once, as read(2) does (a negative count for an error).
template <typename Read>
[[gnu::always_inline]] inline long readCapped(FileState* file, void* buffer, size_t count, uint64_t* bytesRead, Read read) {
  auto* p = static_cast<char*>(buffer);
  if (!file->writable) {
    count = std::min<size_t>(count, file->position < file->size ? file->size - file->position : 0);
  }
  size_t total = 0;
  while (total < count) {
    const long got = read(file->fd, p + total, std::min<size_t>(count - total, 1u << 30));
    if (got < 0) return total > 0 ? static_cast<long>(total) : -1;
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  file->position += static_cast<uint32_t>(total);
  *bytesRead += total;
  return static_cast<long>(total);
}

// `close(fd)` as close(2). A written file that fails to close may not hold
// what was written: that is noted.
template <typename Close>
void closeHostFile(FileState* file, Close close) {
  if (file->writable) forgetPartialFile();
  if (file->fd >= 0 && close(file->fd) != 0 && file->writable) noteHostError(errno);
  *file = FileState{};
}

inline DirEntry dotEntry(const char* name, uint16_t date, uint16_t time) {
  DirEntry e{};
  std::strcpy(e.name, name);
  e.attribute = kAttrDirectory;
  e.date = date;
  e.time = time;
  return e;
}

// The UTF-8 form of the Shift-JIS name `sjis`.
void utf8Name(const char* sjis, std::string* out);

}  // namespace dos
