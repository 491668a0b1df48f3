// The host directory drive. Each listing is read by a HostScanner (one
// readdir pass, one fstatat per entry, short names, sorted by short name)
// and kept in the drive's ListingCache; while the walk works through a
// directory, the one it will read next is read ahead on another thread.
// The cache holds at most a byte budget: the least recently used listings
// that are not on the way to the one being read are dropped, their storage
// with them, so memory follows the budget and not the tree.
//
// The drive is a sandbox. A subdirectory is opened relative to its parent's
// descriptor, without following a link unless the parent's listing saw a
// link there and checked where it leads, and it must be the directory the
// listing saw (device and inode); files open relative to their directory
// the same way. A tree changed under a walk so lists what it now holds
// inside the drive, never what lies outside. Each cached listing keeps its
// directory's descriptor while the descriptor limit allows; one given back
// is opened again by path, and checked to be the same directory, when it is
// needed. An open that fails for want of descriptors gives the cached ones
// back and tries once more.
#include "dos/host_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include "dos/cp932.h"
#include "dos/dos_path.h"
#include "dos/dos_time.h"
#include "dos/host_error.h"
#include "dos/host_listing.h"
#include "dos/host_names.h"
#include "dos/host_scan.h"
#include "dos/listing_cache.h"
#include "dos/read_ahead.h"
#include "dos/terminal.h"

namespace dos {

namespace {

// A listing of more entries than this keeps the storage it was scanned
// into; a smaller one is copied into one block, and the scanner's storage
// serves the next directory.
constexpr size_t kCopiedMost = 4096;

// Up to this many host names of a short name, mayHold asks for each one
// (an lstat apiece); for more, it reads the directory's records once first.
constexpr int kFewVariants = 4;
// The records of one directory that mayHold reads through: a directory of
// one block of names, or near it.
constexpr size_t kFewRecordsBytes = 8192;

// Whether the host directory `dir` holds an entry named `name` (a short
// name, ASCII) in any case of its letters, from one read of its records: 1
// it does, 0 it does not, -1 when that cannot be told so (the directory
// does not open, or holds more than one read).
int holdsInAnyCase(const char* dir, const char* name) {
  const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  alignas(8) char records[kFewRecordsBytes];
  const ssize_t got = getdents64(fd, records, sizeof records);
  // The directory ends within the read only if the next read gives nothing.
  alignas(8) char more[512];  // room for a record of the longest name
  const bool whole = got == 0 || (got > 0 && getdents64(fd, more, sizeof more) == 0);
  close(fd);
  if (!whole) return -1;
  const size_t length = std::strlen(name);
  constexpr size_t kNameAt = offsetof(struct dirent64, d_name);
  for (size_t at = 0; at + kNameAt <= static_cast<size_t>(got);) {
    unsigned short reclen = 0;
    std::memcpy(&reclen, records + at + offsetof(struct dirent64, d_reclen), sizeof reclen);
    if (reclen <= kNameAt || reclen > static_cast<size_t>(got) - at) return -1;
    const char* host = records + at + kNameAt;
    at += reclen;
    if (reclen - kNameAt <= length || host[length] != '\0') continue;
    size_t i = 0;
    while (i < length && (host[i] == name[i] || (name[i] >= 'A' && name[i] <= 'Z' && host[i] == name[i] + 32))) ++i;
    if (i == length) return 1;
  }
  return 0;
}

// Listings whose directories keep their descriptors, at most: fewer under a
// low descriptor limit, which must leave room for the files the judge
// opens, the standard streams, images, the export and the read-ahead.
constexpr int kReservedDescriptors = 32;

// What the drive keeps of each entry in the cache is its host name's place
// in the listing's pool (empty for "." and ".."); what the listing saw of it
// (its kind, and for a directory or link its DirId) stands before the name
// there.

bool outOfDescriptors() { return errno == EMFILE || errno == ENFILE; }

bool sameObject(const struct stat& st, const DirId& id) { return st.st_dev == id.dev && st.st_ino == id.ino; }

int directoryBudget() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return ListingCache::kSlots;
  const long room = (static_cast<long>(limit.rlim_cur) - kReservedDescriptors) / 2;
  return static_cast<int>(std::clamp<long>(room, 1, ListingCache::kSlots));
}

// What the drive keeps of each cached directory beside its HostPlace.
struct HostDir {
  int fd = -1;  // the directory itself: files are opened relative to it
  DirId chain[kMaxHostDepth];  // the directories from the drive root to this one
  int depth = 0;
};

// A created file gets a UTF-8 host name when its Shift-JIS name converts
// there and back unchanged; otherwise its bytes as they are.
void hostNameFor(const char* shortName, std::string* out) {
  utf8Name(shortName, out);
  char back[16];
  if (!utf8ToCp932(out->data(), out->size(), back, sizeof back) || std::strcmp(back, shortName) != 0) {
    out->assign(shortName);
  }
}

class HostDrive final : public HostListingDrive {
 public:
  HostDrive(const char* root, std::string realRoot)
      : HostListingDrive(root, std::move(realRoot), kHostListingBudget, sizeof(HostNameRef), '/', HostJoin::kAlways, false,
                         &HostDrive::releaseDir, this),
        fdBudget_(directoryBudget()) {}
  ~HostDrive() override {
    for (HostDir& dir : dirs_) {
      if (dir.fd >= 0) close(dir.fd);
    }
  }

  bool list(const char* dir, Listing* out) override { return fill(load(dir), out); }

  // Asks the host for every host name that would keep `name`, when those
  // are few and `dir`'s host path is known without reading it (the root,
  // or a directory whose parent is cached): in one read of the records of
  // a small directory, else by an lstat of each. Any of them there,
  // whatever it is, and the listing decides.
  bool mayHold(const char* dir, const char* name) override {
    if (cache_.find(dir) >= 0) return true;
    const int variants = keepingNames(name);
    if (variants == 0) return true;
    std::string hostPath;
    const size_t dirLength = std::strlen(dir);
    if (dirLength == 1) {
      hostPath = root_;
    } else {
      int index = -1;
      const int parent = cachedParent(dir, dirLength, &index);
      if (parent < 0 || index < 0) return true;
      childHostPath(parent, index, &hostPath);
    }
    // A small directory says so in one read of its records, which costs
    // less than asking for many cases of the name one by one.
    if (variants > kFewVariants) {
      const int held = holdsInAnyCase(hostPath.c_str(), name);
      if (held >= 0) return held != 0;
    }
    hostPath += '/';
    const size_t nameAt = hostPath.size();
    for (int n = 0; n < variants; ++n) {
      char variant[13];
      keepingName(name, n, variant);
      hostPath.resize(nameAt);
      hostPath += variant;
      struct stat st;
      // Anything but "not there" (a name too long, no permission) is left to the listing.
      if (lstat(hostPath.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) return true;
    }
    return false;
  }

  bool openFile(uint32_t token, int index, FileState* file) override {
    const int slot = entrySlot(token, index);
    if (slot < 0) return false;
    const HostNameRef& ref = extras(slot)[index];
    const uint8_t kind = entryKind(cache_.pool(slot), ref);
    if (ref.length == 0 || ref.length > NAME_MAX || (cache_.entries(slot)[index].attribute & kAttrDirectory)) {
      return false;
    }
    // What the listing saw as no regular file is never opened at all.
    if (!(kind & kEntryRegular)) return false;
    // Relative to the directory, so the kernel does not walk the path again.
    // Nothing that could block, should the entry have changed since it was
    // listed: a FIFO opens at once and reads end at once. An entry that was
    // no link must still be none, so it lies in its directory and the
    // listing's stat stands for it; a link, whose target may have moved, is
    // followed only to what the listing saw at its end.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (!(kind & kEntryLink)) flags |= O_NOFOLLOW;
    char name[NAME_MAX + 1];
    std::memcpy(name, cache_.pool(slot) + ref.offset, ref.length);
    name[ref.length] = '\0';
    int fd = openAt(slot, name, flags);
    if (fd < 0) return false;
    if (kind & kEntryLink) {
      struct stat st;
      if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !sameObject(st, entryId(cache_.pool(slot), ref))) {
        close(fd);
        return false;
      }
    }
    openedAs(slot, index, fd, file);
    return true;
  }

  long readFile(FileState* file, void* buffer, size_t count) override {
    return readCapped(file, buffer, count, &bytesRead_, [](int fd, char* to, size_t n) {
      ssize_t got;
      do {
        got = read(fd, to, n);
      } while (got < 0 && errno == EINTR);
      return static_cast<long>(got);
    });
  }

  bool seekFile(FileState* file, uint32_t offset) override {
    if (lseek(file->fd, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset)) {
      return false;
    }
    file->position = offset;
    return true;
  }

  void closeFile(FileState* file) override {
    closeHostFile(file, [](int fd) { return close(fd); });
  }

  bool createFile(const char* dir, const char* name, FileState* file) override {
    int slot = load(dir);
    if (slot < 0) return false;
    hostNameFor(name, &name_);
    int fd = openAt(slot, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    hostPathIn(slot, name_.data(), name_.size(), &path_);
    created(dir, path_, fd, file);
    return true;
  }

  long writeFile(FileState* file, const void* buffer, size_t count) override {
    const auto* p = static_cast<const char*>(buffer);
    size_t total = 0;
    while (total < count) {
      ssize_t put = write(file->fd, p + total, count - total);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        noteHostError(put < 0 ? errno : ENOSPC);
        return total > 0 ? static_cast<long>(total) : -1;
      }
      total += static_cast<size_t>(put);
    }
    file->position += static_cast<uint32_t>(total);
    return static_cast<long>(total);
  }

  bool removeFile(const char* dir, int index) override {
    const int slot = load(dir);
    if (!holdsEntry(slot, index)) return false;
    const HostNameRef& ref = extras(slot)[index];
    if (ref.length == 0 || ref.length > NAME_MAX || (cache_.entries(slot)[index].attribute & kAttrDirectory)) {
      return false;
    }
    char name[NAME_MAX + 1];
    std::memcpy(name, cache_.pool(slot) + ref.offset, ref.length);
    name[ref.length] = '\0';
    int fd = dirFd(slot);
    struct stat st;
    // Only a regular file, never what a link points to.
    if (fd < 0 || fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
    if (unlinkat(fd, name, 0) != 0) return false;
    cache_.drop(dir);
    return true;
  }

  bool inside(const std::string& realDir) const {
    return realDir == realRoot_ || realRoot_ == "/" ||
           (realDir.compare(0, realRoot_.size(), realRoot_) == 0 && realDir[realRoot_.size()] == '/');
  }

  bool hostPath(uint32_t token, int index, char* out, size_t cap) override {
    const int slot = entrySlot(token, index);
    if (slot < 0) return false;
    const HostNameRef& ref = extras(slot)[index];
    if (ref.length == 0) return false;
    // The real root in place of the root as the variable named it, so that
    // the path holds wherever it is read.
    const size_t dirLength = places_[slot].hostPathLength - root_.size();
    size_t rootLength = realRoot_.size();
    if (rootLength > 0 && realRoot_[rootLength - 1] == '/') --rootLength;
    const size_t length = rootLength + dirLength + 1 + ref.length;
    if (length >= cap) return false;
    char* p = out;
    std::memcpy(p, realRoot_.data(), rootLength);
    p += rootLength;
    std::memcpy(p, hostPathOf(slot) + root_.size(), dirLength);
    p += dirLength;
    *p++ = '/';
    std::memcpy(p, cache_.pool(slot) + ref.offset, ref.length);
    p[ref.length] = '\0';
    return true;
  }

  // The canonical DOS directory of a real host directory inside the root.
  bool dosDirOf(const std::string& realDir, std::string* out) override {
    out->assign("\\");
    if (realDir == realRoot_) return true;
    std::string prefix = realRoot_ == "/" ? realRoot_ : realRoot_ + "/";
    if (realDir.compare(0, prefix.size(), prefix) != 0) return false;
    return dosDirBelow(realDir, prefix.size(), out);
  }

  HostDriveStats stats() const override {
    HostDriveStats s = listingStats();
    s.readAhead = readAheadTaken_;
    s.directoryDescriptors = openDirFds_;
    s.descriptorBudget = fdBudget_;
    return s;
  }

 private:
  HostNameRef* extras(int slot) const { return cache_.extras<HostNameRef>(slot); }

  // The cache lets a slot go: so does the directory's descriptor.
  static void releaseDir(void* context, int slot) { static_cast<HostDrive*>(context)->closeDirFd(slot); }

  void closeDirFd(int slot) {
    HostDir& dir = dirs_[slot];
    if (dir.fd < 0) return;
    close(dir.fd);
    dir.fd = -1;
    --openDirFds_;
  }

  void setDirFd(int slot, int fd) {
    closeDirFd(slot);
    dirs_[slot].fd = fd;
    if (fd >= 0) ++openDirFds_;
  }

  // Gives back the descriptors of every cached directory but `keep`'s.
  void releaseDescriptors(int keep) {
    for (int i = 0; i < ListingCache::kSlots; ++i) {
      if (i != keep) closeDirFd(i);
    }
  }

  // Gives back the descriptors of the least recently used directories but
  // `keep` until the budget holds.
  void trimDescriptors(int keep) {
    while (openDirFds_ > fdBudget_) {
      int oldest = -1;
      for (int i = 0; i < ListingCache::kSlots; ++i) {
        if (i == keep || dirs_[i].fd < 0 || !cache_.used(i)) continue;
        if (oldest < 0 || cache_.lastUse(i) < cache_.lastUse(oldest)) oldest = i;
      }
      if (oldest < 0) return;
      closeDirFd(oldest);
    }
  }

  // `open` once more, after giving back the cached descriptors but
  // `keep`'s, when it failed for want of descriptors.
  template <typename Open>
  int retrying(int keep, Open open) {
    int fd = open();
    if (fd < 0 && outOfDescriptors()) {
      releaseDescriptors(keep);
      fd = open();
    }
    return fd;
  }

  // The descriptor of the cached directory `slot`, opened again by its path
  // when it was given back: then it must still be the directory that was
  // listed. -1 when it cannot be had.
  int dirFd(int slot) {
    HostDir& dir = dirs_[slot];
    if (dir.fd >= 0) return dir.fd;
    if (dir.depth <= 0) return -1;
    const std::string path(hostPathOf(slot), places_[slot].hostPathLength);
    int fd = retrying(slot, [&] { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !sameObject(st, dir.chain[dir.depth - 1]))) {
      close(fd);
      fd = -1;
    }
    if (fd < 0) return -1;
    setDirFd(slot, fd);
    trimDescriptors(slot);
    return fd;
  }

  // openat(2) in the cached directory `slot`.
  int openAt(int slot, const char* name, int flags, mode_t mode = 0) {
    int fd = dirs_[slot].fd >= 0 ? dirs_[slot].fd : dirFd(slot);
    if (fd < 0) return -1;
    int opened = openat(fd, name, flags, mode);
    if (opened < 0 && outOfDescriptors()) {
      releaseDescriptors(slot);
      opened = openat(fd, name, flags, mode);
    }
    return opened;
  }

  // A descriptor of the subdirectory entry `index` of the cached directory
  // `parent`: opened without following a link unless the listing saw one
  // there (and checked it). The scan checks that it is what the listing
  // saw. -1 when it cannot be opened.
  int openSubdirectory(int parent, int index) {
    const HostNameRef& ref = extras(parent)[index];
    if (ref.length == 0 || ref.length > NAME_MAX) return -1;
    char name[NAME_MAX + 1];
    std::memcpy(name, cache_.pool(parent) + ref.offset, ref.length);
    name[ref.length] = '\0';
    int flags = O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC;
    if (!(entryKind(cache_.pool(parent), ref) & kEntryLink)) flags |= O_NOFOLLOW;
    return openAt(parent, name, flags);
  }

  int load(const char* dir) override {
    const int found = cachedSlot(dir);
    if (found >= 0) return found;
    Located located;
    if (!locate(dir, &located)) return -1;
    const char* dosDir = located.dosDir;
    const int parent = located.parent;
    const int index = located.index;
    const std::string& hostPath = located.hostPath;
    if (parent >= 0 && dirs_[parent].depth >= kMaxHostDepth) return -1;
    // The directory may have been read ahead already, or be being read.
    HostScanner* scan = ahead_.take(hostPath);
    const bool readAhead = scan != nullptr;
    if (!readAhead) {
      if (scanner_ == nullptr) scanner_.reset(new (std::nothrow) HostScanner);
      if (scanner_ == nullptr) {
        noteHostError(ENOMEM);
        return -1;
      }
      scan = scanner_.get();
      int fd = -1;
      const DirId* expected = nullptr;
      DirId seen{};
      errno = 0;
      if (parent >= 0) {
        fd = openSubdirectory(parent, index);
        seen = entryId(cache_.pool(parent), extras(parent)[index]);
        expected = &seen;
      } else {
        // The root as the user named it, links and all; once seen, always
        // the same directory.
        fd = retrying(-1, [&] { return open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
        if (rootSeen_) expected = &rootId_;
      }
      if (fd < 0 || !scan->scan(fd, expected, hostPath, parent >= 0 ? dirs_[parent].chain : nullptr,
                                 parent >= 0 ? dirs_[parent].depth : 0, realRoot_)) {
        // A directory that is there but cannot be read is told apart from
        // one that has gone.
        if (errno != 0 && errno != ENOENT && errno != ENOTDIR) noteHostError(errno);
        return -1;
      }
      if (parent < 0) {
        rootId_ = scan->id;
        rootSeen_ = true;
      }
    }
    ++directoryReads_;
    if (readAhead) ++readAheadTaken_;
    // Below the root "." and ".." come first; the rest are sorted. The
    // parent is on the way, so it stays where it is. A huge listing keeps
    // the scanner's storage instead of a copy of it.
    const size_t lead = scan->lead();
    const size_t count = scan->count() + lead;
    int slot = -1;
    size_t hostPathAt = scan->poolBytes();
    ScanStorage taken;
    if (count > kCopiedMost && scan->take(hostPath, &taken)) {
      slot = cache_.adopt(dosDir, count, static_cast<int>(lead), taken.entries, taken.names, taken.pool,
                          taken.poolBytes);
    } else {
      slot = cache_.add(dosDir, count, scan->poolBytes() + hostPath.size(), static_cast<int>(lead));
      if (slot >= 0) store(slot, *scan, hostPath);
    }
    if (slot < 0) {
      if (scan->fd >= 0) close(scan->fd);
      if (readAhead) ahead_.done();
      return -1;
    }
    keep(slot, parent, *scan, hostPathAt, hostPath.size());
    if (readAhead) {
      ahead_.done();
    } else {
      scanner_->trim();
    }
    readAheadAfter(slot);
    return slot;
  }

  // The read ahead overlaps the walk's work on the directory just loaded;
  // below this many entries that work ends before the thread has read a
  // large directory, and the walk waits for it on another CPU's cache
  // instead of reading it itself (real-name trees: 5 % slower).
  static constexpr int kOverlapEntries = 256;
  // A walk lists a directory, then each of its subdirectories in turn, so
  // the directory it reads next is the first subdirectory of this one, or
  // else the next subdirectory after this one (or after an ancestor) in its
  // parent. That one is read ahead when it is large; a wrong guess is
  // dropped when another directory is asked for. A small one is read here
  // when it is asked for: handing it over would cost more than reading it.
  void readAheadAfter(int loaded) {
    if (!aheadPays_ || cache_.count(loaded) < kOverlapEntries) return;
    int dir = loaded;
    int from = cache_.dirLength(dir) > 1 ? 2 : 0;
    for (;;) {
      const DirEntry* entries = cache_.entries(dir);
      const HostNameRef* extra = extras(dir);
      const char* pool = cache_.pool(dir);
      for (int i = from; i < cache_.count(dir); ++i) {
        const HostNameRef& ref = extra[i];
        if (!(entries[i].attribute & kAttrDirectory) || ref.length == 0) continue;
        if (!(entryKind(pool, ref) & kEntryLarge)) return;  // read when asked for
        std::string dosDir(cache_.dir(dir), cache_.dirLength(dir));
        if (dosDir.size() > 1) dosDir += '\\';
        dosDir += entries[i].name;
        if (dosDir.size() > static_cast<size_t>(kMaxDirText) + 1) continue;  // never listed
        if (cache_.find(dosDir.c_str()) >= 0) return;  // held already: no read to come
        std::string hostPath;
        childHostPath(dir, i, &hostPath);
        const int fd = openSubdirectory(dir, i);
        if (fd < 0) return;
        ahead_.start(fd, entryId(pool, ref), hostPath, dirs_[dir].chain, dirs_[dir].depth);
        return;
      }
      const size_t length = cache_.dirLength(dir);
      if (length <= 1) return;  // past the root's last subdirectory
      int index = -1;
      const int parent = cachedParent(cache_.dir(dir), length, &index);
      if (parent < 0 || index < 0) return;
      from = index + 1;
      dir = parent;
    }
  }

  // Copies the scanned listing into the storage of `slot`: its entries and
  // names after the places of "." and "..", the pool and the host path.
  void store(int slot, const HostScanner& scan, const std::string& hostPath) {
    const size_t lead = scan.lead();
    std::copy(scan.entries(), scan.entries() + scan.count(), cache_.entries(slot) + lead);
    std::copy(scan.names(), scan.names() + scan.count(), extras(slot) + lead);
    char* pool = cache_.pool(slot);
    if (scan.poolBytes() > 0) std::memcpy(pool, scan.pool(), scan.poolBytes());  // none for an empty directory
    std::memcpy(pool + scan.poolBytes(), hostPath.data(), hostPath.size());
  }

  // What the drive keeps of the directory now in `slot`, and its "." and
  // "..", and where its host path lies in the pool.
  void keep(int slot, int parent, HostScanner& scan, size_t hostPathAt, size_t hostPathLength) {
    HostDir& dir = dirs_[slot];
    HostPlace& place = places_[slot];
    setDirFd(slot, scan.fd);
    scan.fd = -1;
    trimDescriptors(slot);
    std::copy(scan.chain(), scan.chain() + scan.depth(), dir.chain);
    dir.depth = scan.depth();
    place.date = scan.date;
    place.time = scan.time;
    if (parent >= 0) {
      DirEntry* entries = cache_.entries(slot);
      HostNameRef* names = extras(slot);
      entries[0] = dotEntry(".", place.date, place.time);
      entries[1] = dotEntry("..", places_[parent].date, places_[parent].time);
      names[0] = HostNameRef{0, 0};
      names[1] = HostNameRef{0, 0};
    }
    place.hostPathAt = hostPathAt;
    place.hostPathLength = hostPathLength;
  }

  DirId rootId_{};
  bool rootSeen_ = false;
  const int fdBudget_;  // directories that may keep their descriptors
  int openDirFds_ = 0;
  HostDir dirs_[ListingCache::kSlots];
  uint64_t readAheadTaken_ = 0;
  // For the directories read here, on the walk's own thread; made with the
  // first, so that a run that lists no host directory does not clear it.
  std::unique_ptr<HostScanner> scanner_;
  ReadAhead ahead_{realRoot_};
  const bool aheadPays_ = readAheadPays();
  std::string name_;
  std::string path_;  // a created file's host path, for its removal at a fatal signal
};

}  // namespace

std::unique_ptr<Drive> makeHostDrive(const char* root) {
  struct stat st;
  std::string real;
  if (root == nullptr || stat(root, &st) != 0 || !S_ISDIR(st.st_mode) || !hostRealPath(root, &real)) {
    return nullptr;
  }
  tzset();  // localtime_r need not read TZ itself
  return std::make_unique<HostDrive>(root, std::move(real));
}

bool hostDirToDos(Drive* hostDrive, const char* hostDir, char* out, size_t cap) {
  auto* drive = dynamic_cast<HostDrive*>(hostDrive);
  std::string real;
  return drive != nullptr && hostRealPath(hostDir, &real) && drive->dirToDos(real, out, cap);
}

bool hostDirInside(Drive* hostDrive, const char* hostDir) {
  auto* drive = dynamic_cast<HostDrive*>(hostDrive);
  std::string real;
  return drive != nullptr && hostRealPath(hostDir, &real) && drive->inside(real);
}

bool hostFileToDos(Drive* hostDrive, const char* hostFile, char* out, size_t cap) {
  auto* drive = dynamic_cast<HostDrive*>(hostDrive);
  std::string real;
  if (drive == nullptr || !hostRealPath(hostFile, &real)) return false;
  const size_t cut = real.rfind('/');
  if (cut == std::string::npos) return false;
  return drive->fileToDos(cut == 0 ? std::string("/") : real.substr(0, cut), real.substr(cut + 1), out, cap);
}

}  // namespace dos
