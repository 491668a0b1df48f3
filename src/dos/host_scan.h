// One host directory read into scratch space, before the host drive caches
// it: one pass of getdents64(2), one fstatat per entry (more for a link), the short
// names and the order of those names.
//
//   HostScanner::scan      reads a directory; the result stays until the next scan
//   HostScanner::entries / names   the entries in the order of the short names
//   HostScanner::take      hands the storage of a scanned listing over
//   HostScanner::trim      gives back the scratch space of a huge directory
//   hostRealPath           realpath(3) into a string
//   cappedFileSize         a host size as a DOS size
//
// The host drive keeps one scanner for its own reads and one for the
// directory it reads ahead on another thread; a scanner holds no state that
// another one shares.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dos/drive.h"
#include "dos/grow_array.h"
#include "dos/host_names.h"

namespace dos {

// The root and 32 levels: the most that 63 characters of directory text hold.
inline constexpr int kMaxHostDepth = 34;

struct DirId {
  dev_t dev;
  ino_t ino;
};

// What the listing saw of an entry, so that opening it needs no second stat.
inline constexpr uint8_t kEntryRegular = 1;
inline constexpr uint8_t kEntryLink = 2;
// A directory of more than one block: one worth reading on another thread.
inline constexpr uint8_t kEntryLarge = 4;
// A link or a directory: its DirId is kept, to check what is opened there.
inline constexpr uint8_t kEntryHasId = 8;
inline constexpr off_t kSmallDirectoryBytes = 4096;

// Each entry's host name in the pool is preceded by its kind byte and, for
// those of kEntryHasId, by its DirId before that: the rest need none, and a
// huge directory is mostly the rest. A name of length 0 ("." and "..") has
// neither.
inline uint8_t entryKind(const char* pool, const HostNameRef& name) {
  return name.length == 0 ? 0 : static_cast<uint8_t>(pool[name.offset - 1]);
}
inline DirId entryId(const char* pool, const HostNameRef& name) {
  DirId id{};
  if (entryKind(pool, name) & kEntryHasId) std::memcpy(&id, pool + name.offset - 1 - sizeof id, sizeof id);
  return id;
}

// A scanned listing's storage, handed over: the entries and the host names
// (each `lead` places at the front for the caller, then count() of them),
// and the pool (poolBytes), each to be freed with free(3).
struct ScanStorage {
  DirEntry* entries = nullptr;
  HostNameRef* names = nullptr;
  char* pool = nullptr;
  size_t poolBytes = 0;
};

// realpath(3) into a string.
bool hostRealPath(const char* path, std::string* out);
// A regular file's size as DOS can hold it (larger ones show the largest);
// 0 for anything else.
uint32_t cappedFileSize(const struct stat& st);

class HostScanner {
 public:
  // Reads the directory open as `dirFd`, found at `hostPath`, below the
  // directories `chain` (from the drive root down to its parent, `depth` of
  // them; none for the root). Fails unless it is `expected`, when that is
  // given: what the parent's listing saw there. Links that lead back into
  // the chain, or to anything outside `realRoot`, are left out. A set
  // `cancel` ends the read early, as a failure. `dirFd` is the caller's
  // again as `fd` after a scan that succeeds, and closed after one that
  // fails.
  bool scan(int dirFd, const DirId* expected, const std::string& hostPath, const DirId* chain, int depth,
            const std::string& realRoot, const std::atomic<bool>* cancel = nullptr);

  // The directory as opened: a descriptor of its own (the caller takes it),
  // its identity and its DOS date and time.
  int fd = -1;
  DirId id{};
  uint16_t date = 0;
  uint16_t time = 0;
  // The chain with this directory added.
  const DirId* chain() const { return chain_; }
  int depth() const { return depth_; }

  // Below the root, the listing's first two places are left for "." and
  // ".."; the entries follow in the order of their short names.
  size_t lead() const { return lead_; }
  size_t count() const { return entries_.size() - lead_; }
  const DirEntry* entries() const { return entries_.data() + lead_; }
  const HostNameRef* names() const { return names_.data() + lead_; }
  const char* pool() const { return pool_.data(); }
  size_t poolBytes() const { return pool_.size(); }
  // The storage of the listing just scanned, with `tail` added to the pool,
  // given away, so that a huge directory is not held twice while it is
  // copied; false when the pool cannot grow (the scan stays).
  bool take(const std::string& tail, ScanStorage* out);

  void trim();

 private:
  bool insideRoot(int dirFd, const std::string& dir, const char* name, const struct stat& target,
                  const std::string& realRoot) const;
  bool inChain(dev_t dev, ino_t ino) const;
  void dosTime(int64_t seconds, uint16_t* date, uint16_t* time);
  void addEntry(int dirFd, const std::string& hostPath, const char* name, const std::string& realRoot);

  bool sortByName();

  DirId chain_[kMaxHostDepth];
  int depth_ = 0;
  size_t lead_ = 0;
  GrowArray<DirEntry> entries_;
  GrowArray<HostNameRef> names_;
  GrowArray<char> pool_;
  std::vector<unsigned __int128> keys_;
  std::vector<uint32_t> order_;
  struct PrefixKey {
    uint32_t high, low;  // the name's first eight bytes, big-endian
    uint32_t index;
  };
  std::vector<PrefixKey> prefixKeys_;  // for a huge directory only
  ShortNamer namer_;
  std::vector<char> dents_;  // the records of one getdents64 read
  bool failed_ = false;      // storage could not grow
  // The conversions met last, by second: the files of one installation
  // share a few seconds across many directories.
  struct TimeSlot {
    int64_t seconds;
    uint16_t date;
    uint16_t time;
    bool used;
  };
  static constexpr int kTimeSlotBits = 6;
  TimeSlot times_[1 << kTimeSlotBits] = {};
};

}  // namespace dos
