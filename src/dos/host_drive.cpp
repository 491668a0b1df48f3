// The host directory drive. Each listing is read with one readdir pass and
// one fstatat per entry (a second one for symbolic links), named by
// ShortNamer, sorted by short name and kept in one of a fixed number of
// slots; the least recently used slot is reused, its buffers with it.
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

namespace dos {

namespace {

constexpr int kSlotCount = 64;
// The root and 32 levels: the most that 63 characters of directory text hold.
constexpr int kMaxDepth = 34;

struct DirId {
  dev_t dev;
  ino_t ino;
};

struct Slot {
  bool used = false;
  int fd = -1;  // the directory itself: files are opened relative to it
  std::string dosDir;
  uint32_t hash = 0;
  std::string hostPath;
  std::vector<DirEntry> entries;
  std::vector<HostNameRef> hostNames;  // parallel to entries; empty for "." and ".."
  std::string pool;
  uint32_t token = 0;
  uint64_t lastUse = 0;
  DirId chain[kMaxDepth];  // the directories from the drive root to this one
  int depth = 0;
  uint16_t date = 0;
  uint16_t time = 0;
};

struct Scanned {
  DirEntry entry;
  HostNameRef name;
};

uint32_t cappedSize(const struct stat& st) {
  if (!S_ISREG(st.st_mode) || st.st_size < 0) return 0;
  return st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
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

bool realPath(const char* path, std::string* out) {
  char buffer[PATH_MAX];
  if (realpath(path, buffer) == nullptr) return false;
  out->assign(buffer);
  return true;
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
    for (Slot& slot : slots_) {
      if (slot.used && slot.token == token) {
        slot.lastUse = ++clock_;
        fill(slot, out);
        return true;
      }
    }
    return false;
  }

  bool openFile(const char* dir, int index, FileState* file) override {
    if (!entryPath(dir, index)) return false;
    // Nothing that could block: a FIFO or device opens at once and is refused.
    // Relative to the directory, so the kernel does not walk the path again.
    int fd = openat(entryDirFd_, path_.c_str() + entryNameAt_,
                    O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return false;
    }
    *file = FileState{};
    file->fd = fd;
    file->size = cappedSize(st);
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
    if (!entryPath(dir, index)) return false;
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

  // The host path of entry `index` of `dir`, in path_; false for no file.
  bool entryPath(const char* dir, int index) {
    Slot* slot = load(dir);
    if (slot == nullptr || index < 0 || index >= static_cast<int>(slot->entries.size())) {
      return false;
    }
    const HostNameRef& ref = slot->hostNames[static_cast<size_t>(index)];
    if (ref.length == 0 || (slot->entries[static_cast<size_t>(index)].attribute & kAttrDirectory)) {
      return false;
    }
    path_ = slot->hostPath;
    path_ += '/';
    entryNameAt_ = path_.size();
    entryDirFd_ = slot->fd >= 0 ? slot->fd : AT_FDCWD;
    if (slot->fd < 0) entryNameAt_ = 0;
    path_.append(slot->pool, ref.offset, ref.length);
    return true;
  }

  // Every path resolution asks for the chain of ancestors, so the slots are
  // told apart by a hash before their names are compared.
  static uint32_t hashOf(const char* dir) {
    uint32_t h = 2166136261u;
    for (const char* p = dir; *p != 0; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
    return h;
  }

  Slot* find(const char* dir) {
    uint32_t h = hashOf(dir);
    for (Slot& slot : slots_) {
      if (slot.used && slot.hash == h && slot.dosDir == dir) return &slot;
    }
    return nullptr;
  }

  Slot* victim() {
    Slot* best = &slots_[0];
    for (Slot& slot : slots_) {
      if (!slot.used) return &slot;
      if (slot.lastUse < best->lastUse) best = &slot;
    }
    return best;
  }

  // Drops the listings of `dir` and of every directory below it.
  void drop(const char* dir) {
    size_t n = std::strlen(dir);
    for (Slot& slot : slots_) {
      if (!slot.used) continue;
      bool below = n == 1 || (slot.dosDir.compare(0, n, dir) == 0 &&
                              (slot.dosDir.size() == n || slot.dosDir[n] == '\\'));
      if (below) {
        slot.used = false;
        slot.token = 0;
      }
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
      if (parent == nullptr || parent->depth >= kMaxDepth) return nullptr;
      Listing listing;
      fill(*parent, &listing);
      int index = findEntry(listing, dosDir.c_str() + at);
      if (index < 0 || !(listing.entries[index].attribute & kAttrDirectory)) return nullptr;
      const HostNameRef& ref = parent->hostNames[static_cast<size_t>(index)];
      hostPath = parent->hostPath;
      hostPath += '/';
      hostPath.append(parent->pool, ref.offset, ref.length);
    }
    Slot* slot = victim();
    slot->used = false;
    if (!scanInto(slot, parent, hostPath)) return nullptr;
    slot->dosDir = std::move(dosDir);
    slot->hash = hashOf(slot->dosDir.c_str());
    slot->hostPath = std::move(hostPath);
    slot->used = true;
    slot->token = nextToken_++;
    if (nextToken_ == 0) nextToken_ = 1;
    slot->lastUse = ++clock_;
    return slot;
  }

  // True when the link `name` in `dir` resolves to a place inside the drive.
  bool insideRoot(const std::string& dir, const char* name) {
    std::string link = dir + "/" + name;
    std::string real;
    if (!realPath(link.c_str(), &real)) return false;
    return real == realRoot_ || realRoot_ == "/" ||
           (real.compare(0, realRoot_.size(), realRoot_) == 0 && real[realRoot_.size()] == '/');
  }

  bool inChain(const Slot& slot, const struct stat& st) const {
    for (int i = 0; i < slot.depth; ++i) {
      if (slot.chain[i].dev == st.st_dev && slot.chain[i].ino == st.st_ino) return true;
    }
    return false;
  }

  bool scanInto(Slot* slot, const Slot* parent, const std::string& hostPath) {
    int fd = open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat own;
    DIR* d = nullptr;
    if (fstat(fd, &own) != 0 || (d = fdopendir(fd)) == nullptr) {
      close(fd);
      return false;
    }
    if (slot->fd >= 0) close(slot->fd);
    slot->fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    slot->depth = 0;
    if (parent != nullptr) {
      std::copy(parent->chain, parent->chain + parent->depth, slot->chain);
      slot->depth = parent->depth;
    }
    slot->chain[slot->depth++] = DirId{own.st_dev, own.st_ino};
    toDosDateTime(own.st_mtime, &slot->date, &slot->time);

    scanned_.clear();
    pool_.clear();
    while (const dirent* de = readdir(d)) {
      const char* name = de->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      struct stat st;
      if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISLNK(st.st_mode)) {
        struct stat target;
        if (fstatat(fd, name, &target, 0) == 0) {
          // A link back to a directory on the way here would loop, and one
          // to a directory outside the drive would walk the host's tree.
          if (S_ISDIR(target.st_mode) &&
              (inChain(*slot, target) || !insideRoot(hostPath, name))) {
            continue;
          }
          st = target;
        }
      }
      Scanned s{};
      s.entry.attribute = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
      if (!(st.st_mode & S_IWUSR)) s.entry.attribute |= kAttrReadOnly;
      if (name[0] == '.') s.entry.attribute |= kAttrHidden;
      s.entry.size = cappedSize(st);
      toDosDateTime(st.st_mtime, &s.entry.date, &s.entry.time);
      s.name.offset = static_cast<uint32_t>(pool_.size());
      s.name.length = static_cast<uint32_t>(std::strlen(name));
      pool_.append(name, s.name.length);
      scanned_.push_back(s);
    }
    closedir(d);

    size_t n = scanned_.size();
    refs_.resize(n);
    for (size_t i = 0; i < n; ++i) refs_[i] = scanned_[i].name;
    shorts_.resize(n);
    namer_.assign(pool_.data(), refs_.data(), static_cast<int>(n), shorts_.data());
    order_.resize(n);
    for (size_t i = 0; i < n; ++i) order_[i] = static_cast<int>(i);
    std::sort(order_.begin(), order_.end(), [&](int a, int b) {
      return std::strcmp(shorts_[static_cast<size_t>(a)].text, shorts_[static_cast<size_t>(b)].text) < 0;
    });

    slot->entries.clear();
    slot->hostNames.clear();
    if (parent != nullptr) {
      slot->entries.push_back(dotEntry(".", slot->date, slot->time));
      slot->entries.push_back(dotEntry("..", parent->date, parent->time));
      slot->hostNames.push_back(HostNameRef{0, 0});
      slot->hostNames.push_back(HostNameRef{0, 0});
    }
    for (int i : order_) {
      Scanned& s = scanned_[static_cast<size_t>(i)];
      std::memcpy(s.entry.name, shorts_[static_cast<size_t>(i)].text, sizeof s.entry.name);
      slot->entries.push_back(s.entry);
      slot->hostNames.push_back(s.name);
    }
    std::swap(slot->pool, pool_);
    return true;
  }

  std::string root_;
  std::string realRoot_;
  Slot slots_[kSlotCount];
  uint64_t clock_ = 0;
  uint32_t nextToken_ = 1;
  std::vector<Scanned> scanned_;
  std::vector<HostNameRef> refs_;
  std::vector<ShortName> shorts_;
  std::vector<int> order_;
  ShortNamer namer_;
  std::string pool_;
  std::string path_;
  size_t entryNameAt_ = 0;  // where the entry's own name begins in path_
  int entryDirFd_ = AT_FDCWD;
  std::string name_;
};

}  // namespace

std::unique_ptr<Drive> makeHostDrive(const char* root) {
  struct stat st;
  std::string real;
  if (root == nullptr || stat(root, &st) != 0 || !S_ISDIR(st.st_mode) || !realPath(root, &real)) {
    return nullptr;
  }
  tzset();  // localtime_r need not read TZ itself
  return std::make_unique<HostDrive>(root, std::move(real));
}

bool hostDirToDos(Drive* hostDrive, const char* hostDir, char* out, size_t cap) {
  auto* drive = dynamic_cast<HostDrive*>(hostDrive);
  std::string real, dos;
  if (drive == nullptr || !realPath(hostDir, &real) || !drive->dosDirOf(real, &dos) ||
      dos.size() >= cap) {
    return false;
  }
  std::memcpy(out, dos.c_str(), dos.size() + 1);
  return true;
}

bool hostFileToDos(Drive* hostDrive, const char* hostFile, char* out, size_t cap) {
  auto* drive = dynamic_cast<HostDrive*>(hostDrive);
  std::string real, dos;
  if (drive == nullptr || !realPath(hostFile, &real)) return false;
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
