#include "dos/host_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/dos_time.h"
#include "dos/order_word.h"

namespace dos {

namespace {

// Scratch space of a directory this large is given back after it is stored.
constexpr size_t kScratchKeep = 4096;
// Past this many entries the rest of a directory is not read: the mangled
// numbers of its short names ("~1234567") must fit their 8 characters, and a
// number never passes twice the entries.
constexpr size_t kMaxEntries = 4000000;
// One getdents64(2) read: what readdir(3) would use.
constexpr size_t kDentsBytes = 32768;
// Up to this many entries a listing sorts keys of 16 bytes; past it, of 12.
constexpr size_t kKeyedSortMost = 65536;

// A short name and its index as one number: the name's first eight bytes
// big-endian, then its next four (a name has at most twelve), then the
// index. Comparing two is comparing the names byte by byte.
unsigned __int128 sortKeyOf(const char* text, uint32_t index) {
  uint8_t padded[16] = {};
  std::memcpy(padded, text, strnlen(text, 12));
  uint64_t low = orderWord(padded + 8) & 0xFFFFFFFF00000000u;
  return static_cast<unsigned __int128>(orderWord(padded)) << 64 | low | index;
}

template <typename T>
void release(std::vector<T>* v) {
  std::vector<T>().swap(*v);
}

}  // namespace

uint32_t cappedFileSize(const struct stat& st) {
  if (!S_ISREG(st.st_mode) || st.st_size < 0) return 0;
  return st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
}

bool hostRealPath(const char* path, std::string* out) {
  char buffer[PATH_MAX];
  if (realpath(path, buffer) == nullptr) return false;
  out->assign(buffer);
  return true;
}

// Where the link `name` of the directory `dirFd` (found at `dir`) leads,
// resolved through the descriptor where /proc shows it, so that a directory
// moved since it was opened still resolves as itself. The place counts only
// when what lies there is still `target`, the object the listing stated.
bool HostScanner::insideRoot(int dirFd, const std::string& dir, const char* name, const struct stat& target,
                             const std::string& realRoot) const {
  std::string link = "/proc/self/fd/" + std::to_string(dirFd);
  struct stat st;
  if (stat(link.c_str(), &st) != 0) link = dir;
  link += '/';
  link += name;
  std::string real;
  if (!hostRealPath(link.c_str(), &real) || stat(real.c_str(), &st) != 0 || st.st_dev != target.st_dev ||
      st.st_ino != target.st_ino) {
    return false;
  }
  return real == realRoot || realRoot == "/" ||
         (real.compare(0, realRoot.size(), realRoot) == 0 && real[realRoot.size()] == '/');
}

bool HostScanner::inChain(dev_t dev, ino_t ino) const {
  for (int i = 0; i < depth_; ++i) {
    if (chain_[i].dev == dev && chain_[i].ino == ino) return true;
  }
  return false;
}

// A conversion met before again, without asking the C library: the
// entries of a directory often share their time, and a tree's directories
// their few seconds of installation.
void HostScanner::dosTime(int64_t seconds, uint16_t* date, uint16_t* time) {
  const uint64_t mixed = static_cast<uint64_t>(seconds) * 0x9E3779B97F4A7C15u;
  TimeSlot& slot = times_[mixed >> (64 - kTimeSlotBits)];
  if (!slot.used || slot.seconds != seconds) {
    toDosDateTime(seconds, &slot.date, &slot.time);
    slot.seconds = seconds;
    slot.used = true;
  }
  *date = slot.date;
  *time = slot.time;
}

void HostScanner::addEntry(int dirFd, const std::string& hostPath, const char* name, const std::string& realRoot) {
  struct stat st;
  if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  uint8_t kind = 0;
  if (S_ISLNK(st.st_mode)) {
    kind = kEntryLink;
    struct stat target;
    if (fstatat(dirFd, name, &target, 0) == 0) {
      // A link back to a directory on the way here would loop; one to
      // anything outside the drive would reach past it, into the host's
      // tree or its files.
      if ((S_ISDIR(target.st_mode) && inChain(target.st_dev, target.st_ino)) ||
          !insideRoot(dirFd, hostPath, name, target, realRoot)) {
        return;
      }
      st = target;
    }
  }
  if (S_ISREG(st.st_mode)) kind |= kEntryRegular;
  if (S_ISDIR(st.st_mode) && st.st_size > kSmallDirectoryBytes) kind |= kEntryLarge;
  if (S_ISDIR(st.st_mode) || (kind & kEntryLink)) kind |= kEntryHasId;
  DirEntry entry;
  entry.name[0] = '\0';
  entry.attribute = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if (!(st.st_mode & S_IWUSR)) entry.attribute |= kAttrReadOnly;
  if (name[0] == '.') entry.attribute |= kAttrHidden;
  entry.size = cappedFileSize(st);
  dosTime(st.st_mtime, &entry.date, &entry.time);
  const size_t length = std::strlen(name);
  if (kind & kEntryHasId) {
    const DirId id{st.st_dev, st.st_ino};
    failed_ |= !pool_.append(reinterpret_cast<const char*>(&id), sizeof id);
  }
  failed_ |= !pool_.push(static_cast<char>(kind));
  const HostNameRef ref{static_cast<uint32_t>(pool_.size()), static_cast<uint32_t>(length)};
  failed_ |= !pool_.append(name, length);
  if (failed_ || !names_.push(ref) || !entries_.push(entry)) {
    failed_ = true;
    return;
  }
}

bool HostScanner::scan(int dirFd, const DirId* expected, const std::string& hostPath, const DirId* chain,
                       int depth, const std::string& realRoot, const std::atomic<bool>* cancel) {
  fd = -1;
  failed_ = false;
  // Below the root "." and ".." come first: their places are kept.
  lead_ = depth > 0 ? 2 : 0;
  entries_.clear();
  names_.clear();
  pool_.clear();
  if (!entries_.resize(lead_) || !names_.resize(lead_)) failed_ = true;
  for (size_t i = 0; i < names_.size(); ++i) names_[i] = HostNameRef{0, 0};
  struct stat own;
  if (depth < 0 || depth >= kMaxHostDepth || dirFd < 0 || fstat(dirFd, &own) != 0 || !S_ISDIR(own.st_mode) ||
      (expected != nullptr && (own.st_dev != expected->dev || own.st_ino != expected->ino))) {
    if (dirFd >= 0) close(dirFd);
    return false;
  }
  id = DirId{own.st_dev, own.st_ino};
  dosTime(own.st_mtime, &date, &time);
  // The chain as the new listing will have it, for the loop test.
  std::copy(chain, chain + depth, chain_);
  depth_ = depth;
  chain_[depth_++] = id;

  // The records are read straight from the descriptor the caller keeps:
  // readdir(3) would want a descriptor of its own, a copy and a stat more.
  if (dents_.empty()) dents_.resize(kDentsBytes);
  bool cancelled = false;
  bool more = true;
  while (more && !failed_ && count() < kMaxEntries) {
    const ssize_t got = getdents64(dirFd, dents_.data(), dents_.size());
    if (got <= 0) break;
    const size_t total = static_cast<size_t>(got);
    constexpr size_t kNameAt = offsetof(struct dirent64, d_name);
    for (size_t at = 0; at < total;) {
      if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
        cancelled = true;
        break;
      }
      if (failed_ || count() >= kMaxEntries) break;
      unsigned short reclen = 0;
      if (total - at < kNameAt) {
        more = false;
        break;
      }
      std::memcpy(&reclen, dents_.data() + at + offsetof(struct dirent64, d_reclen), sizeof reclen);
      if (reclen <= kNameAt || reclen > total - at) {
        more = false;
        break;
      }
      const char* name = dents_.data() + at + kNameAt;
      at += reclen;
      if (std::memchr(name, '\0', reclen - kNameAt) == nullptr) continue;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      addEntry(dirFd, hostPath, name, realRoot);
    }
    if (cancelled) break;
  }
  if (cancelled || failed_) {
    close(dirFd);
    entries_.clear();
    names_.clear();
    lead_ = 0;
    return false;
  }
  const size_t n = count();
  if (n > 0) namer_.assign(pool_.data(), names(), static_cast<int>(n), entries_.data()[lead_].name, sizeof(DirEntry));
  // A huge directory's naming scratch goes before its sort's comes.
  if (n > kScratchKeep) namer_.release();
  if (!sortByName()) {
    close(dirFd);
    return false;
  }
  fd = dirFd;
  return true;
}

namespace {

// Place k takes the entry at(k) names: each cycle of the permutation is
// followed once, the places done marked in the order itself.
template <typename At>
void permute(DirEntry* entries, HostNameRef* refs, size_t n, At at) {
  constexpr uint32_t kDone = 0x80000000u;  // no directory holds this many entries
  for (size_t start = 0; start < n; ++start) {
    if (at(start) & kDone) continue;
    const DirEntry entry = entries[start];
    const HostNameRef ref = refs[start];
    size_t place = start;
    for (;;) {
      const size_t from = at(place);
      at(place) |= kDone;
      if (from == start) {
        entries[place] = entry;
        refs[place] = ref;
        break;
      }
      entries[place] = entries[from];
      refs[place] = refs[from];
      place = from;
    }
  }
}

}  // namespace

// Puts the entries and their names in the order of the short names, in
// place. Most directories sort one number per entry, the name and its
// index; a huge one sorts 12 bytes an entry, the name's first eight and its
// index, the rest of two names compared only where those are equal.
bool HostScanner::sortByName() {
  const size_t n = count();
  DirEntry* entries = entries_.data() + lead_;
  HostNameRef* refs = names_.data() + lead_;
  if (n <= 1) return true;
  if (n <= kKeyedSortMost) {
    keys_.resize(n);
    order_.resize(n);
    for (size_t i = 0; i < n; ++i) keys_[i] = sortKeyOf(entries[i].name, static_cast<uint32_t>(i));
    std::sort(keys_.begin(), keys_.end());
    for (size_t i = 0; i < n; ++i) order_[i] = static_cast<uint32_t>(keys_[i]);
    permute(entries, refs, n, [this](size_t k) -> uint32_t& { return order_[k]; });
    return true;
  }
  release(&keys_);
  release(&order_);
  prefixKeys_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    uint8_t padded[8] = {};
    std::memcpy(padded, entries[i].name, strnlen(entries[i].name, 8));
    const uint64_t word = orderWord(padded);
    prefixKeys_[i] = PrefixKey{static_cast<uint32_t>(word >> 32), static_cast<uint32_t>(word), static_cast<uint32_t>(i)};
  }
  // Short names are unique in a directory: the order is strict.
  std::sort(prefixKeys_.begin(), prefixKeys_.end(), [entries](const PrefixKey& a, const PrefixKey& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    return std::strcmp(entries[a.index].name, entries[b.index].name) < 0;
  });
  permute(entries, refs, n, [this](size_t k) -> uint32_t& { return prefixKeys_[k].index; });
  release(&prefixKeys_);
  return true;
}

bool HostScanner::take(const std::string& tail, ScanStorage* out) {
  if (!pool_.append(tail.data(), tail.size())) return false;
  out->poolBytes = pool_.size();
  out->entries = entries_.take();
  out->names = names_.take();
  out->pool = pool_.take();
  lead_ = 0;
  release(&order_);
  namer_.release();
  return true;
}

void HostScanner::trim() {
  if (count() <= kScratchKeep) return;
  // One huge directory must not leave its scratch space behind.
  entries_.release();
  names_.release();
  pool_.release();
  lead_ = 0;
  release(&keys_);
  release(&order_);
  namer_.release();
}

}  // namespace dos
