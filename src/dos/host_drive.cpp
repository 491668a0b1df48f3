// The host directory drive. Each listing is read by a HostScanner (one
// readdir pass, one fstatat per entry, short names, sorted by short name)
// and kept in one of a fixed number of slots; while the walk works through a
// directory, the one it will read next is read ahead on another thread.
// The slots together hold at most a byte budget: the least recently used
// listings that are not on the way to the one being read are dropped, their
// storage with them, so memory follows the budget and not the tree.
#include "dos/host_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dos/cp932.h"
#include "dos/dos_path.h"
#include "dos/dos_time.h"
#include "dos/host_names.h"
#include "dos/host_scan.h"
#include "dos/read_ahead.h"

namespace dos {

namespace {

constexpr int kSlotCount = 64;
// Enough for the listings on a walk's path and a good number of finished
// ones; a single larger listing is still held, alone.
constexpr size_t kListingBudget = 512 * 1024;

struct Slot {
  bool used = false;
  int fd = -1;  // the directory itself: files are opened relative to it
  std::string dosDir;
  uint32_t hash = 0;
  std::string hostPath;
  std::vector<DirEntry> entries;
  std::vector<HostNameRef> hostNames;  // parallel to entries; empty for "." and ".."
  std::vector<uint8_t> kinds;          // parallel to entries: kEntryRegular, kEntryLink
  std::string pool;
  size_t bytes = 0;  // storage held, as counted against the budget
  uint32_t token = 0;
  uint64_t lastUse = 0;
  DirId chain[kMaxHostDepth];  // the directories from the drive root to this one
  int depth = 0;
  uint16_t date = 0;
  uint16_t time = 0;
};

template <typename T>
void release(std::vector<T>* v) {
  std::vector<T>().swap(*v);
}

DirEntry dotEntry(const char* name, uint16_t date, uint16_t time) {
  DirEntry e{};
  std::strcpy(e.name, name);
  e.attribute = kAttrDirectory;
  e.date = date;
  e.time = time;
  return e;
}

// Where the last component of a canonical directory starts (after its "\").
size_t lastComponentAt(const std::string& dir) {
  size_t at = 1;
  for (size_t i = 0; i < dir.size(); ++i) {
    if (isLeadByte(static_cast<unsigned char>(dir[i])) && i + 1 < dir.size()) {
      ++i;
    } else if (dir[i] == '\\') {
      at = i + 1;
    }
  }
  return at;
}

// A created file gets a UTF-8 host name when its Shift-JIS name converts
// there and back unchanged; otherwise its bytes as they are.
void hostNameFor(const char* shortName, std::string* out) {
  out->clear();
  const auto* p = reinterpret_cast<const uint8_t*>(shortName);
  size_t n = std::strlen(shortName);
  for (size_t i = 0; i < n;) {
    char utf8[4];
    size_t length = 0;
    i += cp932ToUtf8(p + i, n - i, utf8, &length);
    out->append(utf8, length);
  }
  char back[16];
  if (!utf8ToCp932(out->data(), out->size(), back, sizeof back) || std::strcmp(back, shortName) != 0) {
    out->assign(shortName);
  }
}


class HostDrive final : public Drive {
 public:
  HostDrive(const char* root, std::string realRoot) : root_(root), realRoot_(std::move(realRoot)) {}
  ~HostDrive() override {
    for (Slot& slot : slots_) {
      if (slot.fd >= 0) close(slot.fd);
    }
  }

  bool list(const char* dir, Listing* out) override {
    Slot* slot = load(dir);
    if (slot == nullptr) return false;
    fill(*slot, out);
    return true;
  }

  bool listByToken(uint32_t token, Listing* out) override {
    Slot* slot = slotByToken(token);
    if (slot == nullptr) return false;
    slot->lastUse = ++clock_;
    fill(*slot, out);
    return true;
  }

  bool openFile(uint32_t token, int index, FileState* file) override {
    Slot* slot = slotByToken(token);
    if (slot == nullptr || index < 0 || index >= static_cast<int>(slot->entries.size())) return false;
    const HostNameRef& ref = slot->hostNames[static_cast<size_t>(index)];
    if (ref.length == 0 || ref.length > NAME_MAX ||
        (slot->entries[static_cast<size_t>(index)].attribute & kAttrDirectory)) {
      return false;
    }
    slot->lastUse = ++clock_;
    uint8_t kind = slot->kinds[static_cast<size_t>(index)];
    // What the listing saw as no regular file is never opened at all.
    if (!(kind & kEntryRegular)) return false;
    uint32_t listedSize = slot->entries[static_cast<size_t>(index)].size;
    // Relative to the directory, so the kernel does not walk the path again.
    // Nothing that could block, should the entry have changed since it was
    // listed: a FIFO opens at once and reads end at once. An entry that was
    // no link must still be none, so the listing's stat stands for it; only
    // a link, whose target may have moved, is stated again.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (!(kind & kEntryLink)) flags |= O_NOFOLLOW;
    int fd;
    if (slot->fd >= 0) {
      char name[NAME_MAX + 1];
      std::memcpy(name, slot->pool.data() + ref.offset, ref.length);
      name[ref.length] = '\0';
      fd = openat(slot->fd, name, flags);
    } else {
      path_ = slot->hostPath;
      path_ += '/';
      path_.append(slot->pool, ref.offset, ref.length);
      fd = open(path_.c_str(), flags);
    }
    if (fd < 0) return false;
    if (kind & kEntryLink) {
      struct stat st;
      if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
      }
      listedSize = cappedFileSize(st);
    }
    *file = FileState{};
    file->fd = fd;
    file->size = listedSize;
    return true;
  }

  long readFile(FileState* file, void* buffer, size_t count) override {
    auto* p = static_cast<char*>(buffer);
    size_t total = 0;
    while (total < count) {
      ssize_t got = read(file->fd, p + total, std::min<size_t>(count - total, 1u << 30));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return total > 0 ? static_cast<long>(total) : -1;
      if (got == 0) break;
      total += static_cast<size_t>(got);
    }
    file->position += static_cast<uint32_t>(total);
    return static_cast<long>(total);
  }

  bool seekFile(FileState* file, uint32_t offset) override {
    if (lseek(file->fd, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset)) {
      return false;
    }
    file->position = offset;
    return true;
  }

  void closeFile(FileState* file) override {
    if (file->fd >= 0) close(file->fd);
    *file = FileState{};
  }

  bool createFile(const char* dir, const char* name, FileState* file) override {
    Slot* slot = load(dir);
    if (slot == nullptr) return false;
    hostNameFor(name, &name_);
    path_ = slot->hostPath;
    path_ += '/';
    path_ += name_;
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    drop(dir);
    *file = FileState{};
    file->fd = fd;
    file->writable = true;
    return true;
  }

  long writeFile(FileState* file, const void* buffer, size_t count) override {
    const auto* p = static_cast<const char*>(buffer);
    size_t total = 0;
    while (total < count) {
      ssize_t put = write(file->fd, p + total, count - total);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return total > 0 ? static_cast<long>(total) : -1;
      total += static_cast<size_t>(put);
    }
    file->position += static_cast<uint32_t>(total);
    return static_cast<long>(total);
  }

  bool removeFile(const char* dir, int index) override {
    if (entryPath(dir, index) == nullptr) return false;
    struct stat st;
    // Only a regular file, never what a link points to.
    if (lstat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (unlink(path_.c_str()) != 0) return false;
    drop(dir);
    return true;
  }

  bool allocationInfo(AllocationInfo* info) override {
    // Values no floppy has, so that nothing takes the drive for a disk.
    info->sectorsPerCluster = 8;
    info->mediaByte = 0xF8;
    info->clusters = 0xFFFF;
    info->bytesPerSector = 512;
    return true;
  }

  bool readSector(uint32_t, void*, size_t) override { return false; }

  // The canonical DOS directory of a real host directory inside the root.
  bool dosDirOf(const std::string& realDir, std::string* out) {
    out->clear();
    out->push_back('\\');
    if (realDir == realRoot_) return true;
    std::string prefix = realRoot_ == "/" ? realRoot_ : realRoot_ + "/";
    if (realDir.compare(0, prefix.size(), prefix) != 0) return false;
    size_t at = prefix.size();
    while (at < realDir.size()) {
      size_t end = realDir.find('/', at);
      if (end == std::string::npos) end = realDir.size();
      int index = entryByHostName(*out, realDir.substr(at, end - at), true);
      if (index < 0) return false;
      Slot* slot = load(out->c_str());
      if (out->size() > 1) *out += '\\';
      *out += slot->entries[static_cast<size_t>(index)].name;
      if (out->size() > static_cast<size_t>(kMaxDirText) + 1) return false;
      at = end + 1;
    }
    return true;
  }

  // The entry of `dosDir` whose host name is `hostName`, or -1.
  int entryByHostName(const std::string& dosDir, const std::string& hostName, bool wantDir) {
    Slot* slot = load(dosDir.c_str());
    if (slot == nullptr) return -1;
    for (size_t i = 0; i < slot->entries.size(); ++i) {
      const HostNameRef& ref = slot->hostNames[i];
      bool isDir = (slot->entries[i].attribute & kAttrDirectory) != 0;
      if (ref.length == hostName.size() && isDir == wantDir &&
          slot->pool.compare(ref.offset, ref.length, hostName) == 0) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

 private:
  void fill(const Slot& slot, Listing* out) const {
    out->entries = slot.entries.data();
    out->count = static_cast<int>(slot.entries.size());
    out->sortedFrom = slot.depth > 1 ? 2 : 0;
    out->token = slot.token;
  }

  // The cached listing that `token` names, or nullptr.
  Slot* slotByToken(uint32_t token) {
    if (token == 0) return nullptr;
    // A search resumes in the listing it used last, most of the time.
    if (tokens_[lastToken_] == token) return &slots_[lastToken_];
    for (int i = 0; i < kSlotCount; ++i) {
      if (tokens_[i] == token) {
        lastToken_ = i;
        return &slots_[i];
      }
    }
    return nullptr;
  }

  // The host path of entry `index` of `dir`, in path_; the listing, or
  // nullptr for no file.
  const Slot* entryPath(const char* dir, int index) {
    Slot* slot = load(dir);
    if (slot == nullptr || index < 0 || index >= static_cast<int>(slot->entries.size())) {
      return nullptr;
    }
    const HostNameRef& ref = slot->hostNames[static_cast<size_t>(index)];
    if (ref.length == 0 || (slot->entries[static_cast<size_t>(index)].attribute & kAttrDirectory)) {
      return nullptr;
    }
    path_ = slot->hostPath;
    path_ += '/';
    path_.append(slot->pool, ref.offset, ref.length);
    return slot;
  }

  // Every path resolution asks for the chain of ancestors, so the slots are
  // told apart by a hash (kept apart from the slots, in one short array)
  // before their names are compared.
  static uint32_t hashOf(const char* dir) {
    uint32_t h = 2166136261u;
    for (const char* p = dir; *p != 0; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
    return h | 1u;  // 0 marks a free slot
  }

  Slot* find(const char* dir) {
    // A file's path asks for the same few directories again and again.
    for (int i : recent_) {
      if (hashes_[i] != 0 && slots_[i].dosDir == dir) return &slots_[i];
    }
    uint32_t h = hashOf(dir);
    for (int i = 0; i < kSlotCount; ++i) {
      if (hashes_[i] == h && slots_[i].dosDir == dir) {
        std::copy_backward(recent_, recent_ + kRecent - 1, recent_ + kRecent);
        recent_[0] = i;
        return &slots_[i];
      }
    }
    return nullptr;
  }

  // True when `slot` lists `dir` or a directory on the way to it.
  static bool onTheWayTo(const Slot& slot, const std::string& dir) {
    const std::string& own = slot.dosDir;
    if (own.size() == 1) return true;  // the root
    return dir.compare(0, own.size(), own) == 0 && (dir.size() == own.size() || dir[own.size()] == '\\');
  }

  static size_t bytesOf(const Slot& slot) {
    return slot.entries.capacity() * sizeof(DirEntry) +
           slot.hostNames.capacity() * sizeof(HostNameRef) + slot.kinds.capacity() +
           slot.pool.capacity() + slot.dosDir.capacity() + slot.hostPath.capacity();
  }

  void forget(Slot& slot) {
    int i = static_cast<int>(&slot - slots_);
    slot.used = false;
    slot.token = 0;
    if (slot.fd >= 0) close(slot.fd);
    slot.fd = -1;
    hashes_[i] = 0;
    tokens_[i] = 0;
    held_ -= slot.bytes;
    slot.bytes = 0;
    release(&slot.entries);
    release(&slot.hostNames);
    release(&slot.kinds);
    std::string().swap(slot.pool);
  }

  // A slot for a listing of `need` bytes of `dir`: the least recently used
  // listings go until it fits the budget, but never one on the way to `dir`,
  // whose searches a walk is in the middle of. During a walk every file's
  // path passes through its ancestors, so they are always more recent than
  // the finished directories beside them.
  Slot* makeRoom(const std::string& dir, size_t need) {
    for (;;) {
      Slot* free = nullptr;
      Slot* oldest = nullptr;
      for (Slot& slot : slots_) {
        if (!slot.used) {
          if (free == nullptr) free = &slot;
        } else if (!onTheWayTo(slot, dir) && (oldest == nullptr || slot.lastUse < oldest->lastUse)) {
          oldest = &slot;
        }
      }
      bool fits = held_ + need <= kListingBudget;
      if (free != nullptr && (fits || oldest == nullptr)) return free;
      if (oldest == nullptr) return nullptr;  // cannot happen: the path is shorter than the slots
      forget(*oldest);
    }
  }

  // Drops the listings of `dir` and of every directory below it.
  void drop(const char* dir) {
    size_t n = std::strlen(dir);
    for (Slot& slot : slots_) {
      if (!slot.used) continue;
      bool below = n == 1 || (slot.dosDir.compare(0, n, dir) == 0 &&
                              (slot.dosDir.size() == n || slot.dosDir[n] == '\\'));
      if (below) forget(slot);
    }
  }

  Slot* load(const char* dir) {
    if (Slot* slot = find(dir)) {
      slot->lastUse = ++clock_;
      return slot;
    }
    std::string dosDir(dir);
    if (dosDir.empty() || dosDir[0] != '\\' || dosDir.size() > static_cast<size_t>(kMaxDirText) + 1) {
      return nullptr;
    }
    Slot* parent = nullptr;
    std::string hostPath = root_;
    if (dosDir.size() > 1) {
      size_t at = lastComponentAt(dosDir);
      char parentDir[kMaxDirText + 2] = "\\";
      if (at > 1) {
        std::memcpy(parentDir, dosDir.data(), at - 1);
        parentDir[at - 1] = '\0';
      }
      parent = load(parentDir);
      if (parent == nullptr || parent->depth >= kMaxHostDepth) return nullptr;
      Listing listing;
      fill(*parent, &listing);
      int index = findEntry(listing, dosDir.c_str() + at);
      if (index < 0 || !(listing.entries[index].attribute & kAttrDirectory)) return nullptr;
      const HostNameRef& ref = parent->hostNames[static_cast<size_t>(index)];
      hostPath = parent->hostPath;
      hostPath += '/';
      hostPath.append(parent->pool, ref.offset, ref.length);
    }
    // The directory may have been read ahead already, or be being read.
    HostScanner* scan = ahead_.take(hostPath);
    const bool readAhead = scan != nullptr;
    if (!readAhead) {
      scan = &scanner_;
      if (!scan->scan(hostPath, parent != nullptr ? parent->chain : nullptr,
                      parent != nullptr ? parent->depth : 0, realRoot_)) {
        return nullptr;
      }
    }
    ++directoryReads_;
    if (readAhead) ++readAheadTaken_;
    size_t n = scan->count() + (parent != nullptr ? 2 : 0);
    size_t need = n * (sizeof(DirEntry) + sizeof(HostNameRef) + 1) + scan->pool().size() +
                  dosDir.size() + hostPath.size() + 2;
    // The parent is on the way, so it stays where it is.
    Slot* slot = makeRoom(dosDir, need);
    if (slot == nullptr) {
      if (scan->fd >= 0) close(scan->fd);
      if (readAhead) ahead_.done();
      return nullptr;
    }
    store(slot, parent, *scan);
    if (readAhead) {
      ahead_.done();
    } else {
      scanner_.trim();
    }
    slot->dosDir = std::move(dosDir);
    slot->hostPath = std::move(hostPath);
    slot->used = true;
    slot->token = nextToken_++;
    if (nextToken_ == 0) nextToken_ = 1;
    slot->lastUse = ++clock_;
    slot->bytes = bytesOf(*slot);
    held_ += slot->bytes;
    peakHeld_ = std::max(peakHeld_, held_);
    int i = static_cast<int>(slot - slots_);
    hashes_[i] = hashOf(slot->dosDir.c_str());
    tokens_[i] = slot->token;
    readAheadAfter(*slot);
    return slot;
  }

  // A walk lists a directory, then each of its subdirectories in turn, so
  // the directory it reads next is the first subdirectory of this one, or
  // else the next subdirectory after this one (or after an ancestor) in its
  // parent. That one is read ahead; a wrong guess is dropped when another
  // directory is asked for.
  void readAheadAfter(const Slot& loaded) {
    const Slot* dir = &loaded;
    size_t from = dir->depth > 1 ? 2 : 0;
    for (;;) {
      for (size_t i = from; i < dir->entries.size(); ++i) {
        const HostNameRef& ref = dir->hostNames[i];
        if (!(dir->entries[i].attribute & kAttrDirectory) || ref.length == 0) continue;
        std::string dosDir = dir->dosDir;
        if (dosDir.size() > 1) dosDir += '\\';
        dosDir += dir->entries[i].name;
        if (dosDir.size() > static_cast<size_t>(kMaxDirText) + 1) continue;  // never listed
        if (find(dosDir.c_str()) != nullptr) return;  // held already: no read to come
        std::string hostPath = dir->hostPath;
        hostPath += '/';
        hostPath.append(dir->pool, ref.offset, ref.length);
        ahead_.start(hostPath, dir->chain, dir->depth);
        return;
      }
      if (dir->dosDir.size() <= 1) return;  // past the root's last subdirectory
      size_t at = lastComponentAt(dir->dosDir);
      std::string parentDir = at > 1 ? dir->dosDir.substr(0, at - 1) : std::string("\\");
      const Slot* parent = find(parentDir.c_str());
      if (parent == nullptr) return;
      Listing listing;
      fill(*parent, &listing);
      int index = findEntry(listing, dir->dosDir.c_str() + at);
      if (index < 0) return;
      from = static_cast<size_t>(index) + 1;
      dir = parent;
    }
  }

  // Moves the scanned listing into `slot`, in storage of its own size.
  void store(Slot* slot, const Slot* parent, const HostScanner& scan) {
    if (slot->fd >= 0) close(slot->fd);
    slot->fd = scan.fd;
    std::copy(scan.chain(), scan.chain() + scan.depth(), slot->chain);
    slot->depth = scan.depth();
    slot->date = scan.date;
    slot->time = scan.time;
    size_t n = scan.count() + (parent != nullptr ? 2 : 0);
    slot->entries.clear();
    slot->hostNames.clear();
    slot->kinds.clear();
    slot->entries.reserve(n);
    slot->hostNames.reserve(n);
    slot->kinds.reserve(n);
    if (parent != nullptr) {
      slot->entries.push_back(dotEntry(".", slot->date, slot->time));
      slot->entries.push_back(dotEntry("..", parent->date, parent->time));
      slot->hostNames.push_back(HostNameRef{0, 0});
      slot->hostNames.push_back(HostNameRef{0, 0});
      slot->kinds.push_back(0);
      slot->kinds.push_back(0);
    }
    for (size_t i = 0; i < scan.count(); ++i) {
      const ScannedEntry& s = scan.entry(i);
      slot->entries.push_back(s.entry);
      slot->hostNames.push_back(s.name);
      slot->kinds.push_back(s.kind);
    }
    slot->pool.assign(scan.pool());
  }

 public:
  HostDriveStats stats() const {
    HostDriveStats s;
    s.directoryReads = directoryReads_;
    s.readAhead = readAheadTaken_;
    s.bytesHeld = held_;
    s.peakBytesHeld = peakHeld_;
    s.budget = kListingBudget;
    return s;
  }

 private:
  std::string root_;
  std::string realRoot_;
  Slot slots_[kSlotCount];
  uint32_t hashes_[kSlotCount] = {};  // of each used slot's directory; 0 when free
  uint32_t tokens_[kSlotCount] = {};  // each used slot's token; 0 when free
  static constexpr int kRecent = 4;
  int recent_[kRecent] = {};  // the slots found last, newest first
  int lastToken_ = 0;         // the slot that listByToken found last
  uint64_t clock_ = 0;
  uint32_t nextToken_ = 1;
  size_t held_ = 0;
  size_t peakHeld_ = 0;
  uint64_t directoryReads_ = 0;
  uint64_t readAheadTaken_ = 0;
  HostScanner scanner_;  // for the directories read here, on the walk's own thread
  ReadAhead ahead_{realRoot_};
  std::string path_;
  std::string name_;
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
  std::string real, dos;
  if (drive == nullptr || !hostRealPath(hostDir, &real) || !drive->dosDirOf(real, &dos) ||
      dos.size() >= cap) {
    return false;
  }
  std::memcpy(out, dos.c_str(), dos.size() + 1);
  return true;
}

bool hostDriveStats(Drive* drive, HostDriveStats* out) {
  auto* host = dynamic_cast<HostDrive*>(drive);
  if (host == nullptr) return false;
  *out = host->stats();
  return true;
}

bool hostFileToDos(Drive* hostDrive, const char* hostFile, char* out, size_t cap) {
  auto* drive = dynamic_cast<HostDrive*>(hostDrive);
  std::string real, dos;
  if (drive == nullptr || !hostRealPath(hostFile, &real)) return false;
  size_t cut = real.rfind('/');
  std::string dir = cut == 0 ? std::string("/") : real.substr(0, cut);
  std::string base = real.substr(cut + 1);
  if (!drive->dosDirOf(dir, &dos)) return false;
  int index = drive->entryByHostName(dos, base, false);
  if (index < 0) return false;
  Listing listing;
  drive->list(dos.c_str(), &listing);
  if (dos.size() > 1) dos += '\\';
  dos += listing.entries[index].name;
  if (dos.size() >= cap) return false;
  std::memcpy(out, dos.c_str(), dos.size() + 1);
  return true;
}

}  // namespace dos
