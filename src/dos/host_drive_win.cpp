// The host directory drive on Windows. Each listing is one pass of
// FindFirstFileExW/FindNextFileW, kept in the drive's ListingCache as on
// Linux; there is no read-ahead (the find calls give every entry's
// attributes, size and time with its name, so a directory costs one pass).
//
// Short names: a host name that is a valid short name in code page 932 is
// its own short name, as on Linux; for any other name the short name the
// volume keeps (cAlternateFileName) where it keeps one, else the mangling
// of Linux. Should a volume's short name clash with another entry's name,
// the whole directory takes the Linux names, which never clash.
//
// The sandbox: an entry that is a name surrogate (a symbolic link, a
// junction, a mount point) is left out of its listing, so a walk never
// leaves the drive through one. Files open without following a reparse
// point and must still be regular files. A directory replaced by a junction
// between its listing and its own read is the one gap left: Windows has no
// open relative to a directory handle for the find calls.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "dos/cp932.h"
#include "dos/dos_path.h"
#include "dos/dos_time.h"
#include "dos/host_drive.h"
#include "dos/host_error.h"
#include "dos/host_listing.h"
#include "dos/host_names.h"
#include "dos/listing_cache.h"
#include "dos/short_names.h"
#include "dos/terminal.h"
#include "dos/windows_host.h"

namespace dos {

namespace {

// As on Linux: the mangled numbers must fit their eight characters.
constexpr size_t kMaxEntries = 4000000;
constexpr uint8_t kEntryRegular = 1;

// The shared part reads an entry's host name at the start of its record.
struct HostExtra {
  HostNameRef name;  // empty for "." and ".."
  uint8_t kind;
};
static_assert(offsetof(HostExtra, name) == 0);

struct Scanned {
  DirEntry entry;
  HostNameRef name;
  uint8_t kind;
  char volumeShort[13];  // the volume's short name in code page 932, "" for none
};

int64_t unixSeconds(const FILETIME& ft) {
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<int64_t>(ticks / 10000000u) - 11644473600LL;
}

// The volume's short name as DOS shows it, or "".
void volumeShortName(const wchar_t* alternate, char out[13]) {
  out[0] = '\0';
  if (alternate[0] == L'\0') return;
  std::string utf8;
  char sjis[16];
  if (!win::toUtf8(alternate, &utf8) || !utf8ToCp932(utf8.data(), utf8.size(), sjis, sizeof sjis)) return;
  dosUpperCase(sjis);
  if (std::strlen(sjis) > 12 || !isValidShortName(sjis)) return;
  std::strcpy(out, sjis);
}

// Windows names are the same in any case of their letters.
class HostDrive final : public HostListingDrive {
 public:
  HostDrive(const char* root, std::string realRoot)
      : HostListingDrive(root, std::move(realRoot), kHostListingBudget, sizeof(HostExtra), '\\', HostJoin::kOnce, true) {
    while (root_.size() > 3 && (root_.back() == '\\' || root_.back() == '/')) root_.pop_back();
  }

  bool list(const char* dir, Listing* out) override { return fill(load(dir), out); }

  bool openFile(uint32_t token, int index, FileState* file) override {
    const int slot = entrySlot(token, index);
    if (slot < 0) return false;
    const HostExtra& extra = extras(slot)[index];
    if (extra.name.length == 0 || !(extra.kind & kEntryRegular)) return false;
    wchar_t path[win::kWidePath];
    if (!widePathOf(slot, extra.name, path)) return false;
    // A reparse point is opened as itself, never followed: what it leads to
    // may lie outside the drive. It then fails the test below.
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
      CloseHandle(h);
      return false;
    }
    const int fd = win::descriptorOf(h, false);
    if (fd < 0) return false;
    openedAs(slot, index, fd, file);
    return true;
  }

  long readFile(FileState* file, void* buffer, size_t count) override {
    return readCapped(file, buffer, count, &bytesRead_, [](int fd, char* to, size_t n) {
      return static_cast<long>(_read(fd, to, static_cast<unsigned>(n)));
    });
  }

  bool seekFile(FileState* file, uint32_t offset) override {
    if (_lseeki64(file->fd, static_cast<__int64>(offset), SEEK_SET) != static_cast<__int64>(offset)) return false;
    file->position = offset;
    return true;
  }

  void closeFile(FileState* file) override {
    closeHostFile(file, [](int fd) { return _close(fd); });
  }

  bool createFile(const char* dir, const char* name, FileState* file) override {
    int slot = load(dir);
    if (slot < 0) return false;
    // A created file gets the UTF-8 form of its Shift-JIS name.
    utf8Name(name, &name_);
    hostPathIn(slot, name_.data(), name_.size(), &path_);
    wchar_t wide[win::kWidePath];
    if (!win::toWide(path_.c_str(), wide, win::kWidePath)) return false;
    HANDLE h = CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      noteHostError(win::errnoOf(GetLastError()));
      return false;
    }
    const int fd = win::descriptorOf(h, true);
    if (fd < 0) return false;
    // Until it is closed, an end by Ctrl-Break or a closed console removes it.
    created(dir, path_, fd, file);
    return true;
  }

  long writeFile(FileState* file, const void* buffer, size_t count) override {
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(file->fd));
    const auto* p = static_cast<const char*>(buffer);
    size_t total = 0;
    while (total < count) {
      DWORD put = 0;
      const DWORD ask = static_cast<DWORD>(std::min<size_t>(count - total, 1u << 30));
      if (!WriteFile(h, p + total, ask, &put, nullptr) || put == 0) {
        noteHostError(put == 0 && GetLastError() == ERROR_SUCCESS ? ENOSPC : win::errnoOf(GetLastError()));
        return total > 0 ? static_cast<long>(total) : -1;
      }
      total += put;
    }
    file->position += static_cast<uint32_t>(total);
    return static_cast<long>(total);
  }

  bool removeFile(const char* dir, int index) override {
    const int slot = load(dir);
    if (!holdsEntry(slot, index)) return false;
    const HostExtra& extra = extras(slot)[index];
    if (extra.name.length == 0 || (cache_.entries(slot)[index].attribute & kAttrDirectory)) return false;
    wchar_t path[win::kWidePath];
    if (!widePathOf(slot, extra.name, path)) return false;
    // Only a regular file, never a link.
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) || !DeleteFileW(path)) {
      return false;
    }
    cache_.drop(dir);
    return true;
  }

  bool inside(const std::string& realDir) const { return prefixLength(realDir) != std::string::npos; }

  bool hostPath(uint32_t token, int index, char* out, size_t cap) override {
    const int slot = entrySlot(token, index);
    if (slot < 0) return false;
    const HostNameRef& ref = extras(slot)[index].name;
    if (ref.length == 0) return false;
    std::string path = realRoot_;
    path.append(hostPathOf(slot) + root_.size(), places_[slot].hostPathLength - root_.size());
    joinHostName(&path, cache_.pool(slot) + ref.offset, ref.length);
    if (path.size() >= cap) return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
  }

  bool dosDirOf(const std::string& realDir, std::string* out) override {
    const size_t at = prefixLength(realDir);
    return at != std::string::npos && dosDirBelow(realDir, at, out);
  }

  HostDriveStats stats() const override { return listingStats(); }

 private:
  HostExtra* extras(int slot) const { return cache_.extras<HostExtra>(slot); }

  // Where the part of `realDir` below the real root starts; npos when it
  // lies outside.
  size_t prefixLength(const std::string& realDir) const {
    const size_t n = realRoot_.size();
    if (realDir.size() < n || _strnicmp(realDir.data(), realRoot_.data(), n) != 0) return std::string::npos;
    if (realDir.size() == n) return n;
    if (realRoot_.back() == '\\') return n;
    return realDir[n] == '\\' ? n + 1 : std::string::npos;
  }

  bool widePathOf(int slot, const HostNameRef& ref, wchar_t (&out)[win::kWidePath]) {
    hostPathIn(slot, cache_.pool(slot) + ref.offset, ref.length, &pathBuffer_);
    return win::toWide(pathBuffer_.c_str(), out, win::kWidePath);
  }

  bool scan(const std::string& hostPath) {
    scanned_.clear();
    pool_.clear();
    std::string pattern = hostPath;
    joinHostName(&pattern, "*", 1);
    wchar_t wide[win::kWidePath];
    if (!win::toWide(pattern.c_str(), wide, win::kWidePath)) {
      errno = ENAMETOOLONG;
      return false;
    }
    WIN32_FIND_DATAW found;
    // FindExInfoStandard: the basic level leaves out the short names.
    HANDLE h = FindFirstFileExW(wide, FindExInfoStandard, &found, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) return true;  // the root of an empty drive
      errno = win::errnoOf(error);
      return false;
    }
    std::string name;
    do {
      const wchar_t* w = found.cFileName;
      if ((w[0] == L'.' && w[1] == L'\0') || (w[0] == L'.' && w[1] == L'.' && w[2] == L'\0')) continue;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(found.dwReserved0)) {
        continue;  // it leads elsewhere, maybe out of the drive
      }
      if (!win::toUtf8(w, &name) || name.empty()) continue;
      Scanned s{};
      const bool isDir = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      s.kind = isDir ? 0 : kEntryRegular;
      s.entry.attribute = static_cast<uint8_t>(
          found.dwFileAttributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive));
      if (!isDir) {
        const uint64_t size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        s.entry.size = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
      }
      toDosDateTime(unixSeconds(found.ftLastWriteTime), &s.entry.date, &s.entry.time);
      volumeShortName(found.cAlternateFileName, s.volumeShort);
      s.name.offset = static_cast<uint32_t>(pool_.size());
      s.name.length = static_cast<uint32_t>(name.size());
      pool_ += name;
      scanned_.push_back(s);
    } while (scanned_.size() < kMaxEntries && FindNextFileW(h, &found));
    FindClose(h);
    nameShort();
    return true;
  }

  // The short names and the order of the listing.
  void nameShort() {
    const size_t n = scanned_.size();
    refs_.resize(n);
    for (size_t i = 0; i < n; ++i) refs_[i] = scanned_[i].name;
    shorts_.resize(n);
    namer_.assign(pool_.data(), refs_.data(), static_cast<int>(n), shorts_.data());
    order_.resize(n);
    for (size_t i = 0; i < n; ++i) order_[i] = static_cast<int>(i);
    auto nameOf = [&](int i) { return scanned_[static_cast<size_t>(i)].entry.name; };
    auto byName = [&](int a, int b) {
      const int c = std::strncmp(nameOf(a), nameOf(b), sizeof(DirEntry::name));
      return c != 0 ? c < 0 : a < b;
    };
    for (int pass = 0; pass < 2; ++pass) {
      bool clash = false;
      for (size_t i = 0; i < n; ++i) {
        Scanned& s = scanned_[i];
        char kept[13];
        const bool own = keptShortName(pool_.data() + s.name.offset, s.name.length, kept);
        const char* text = pass == 0 && !own && s.volumeShort[0] != '\0' ? s.volumeShort : shorts_[i].text;
        std::memcpy(s.entry.name, text, sizeof s.entry.name);
      }
      std::sort(order_.begin(), order_.end(), byName);
      for (size_t i = 1; i < n && !clash; ++i) {
        clash = std::strncmp(nameOf(order_[i - 1]), nameOf(order_[i]), sizeof(DirEntry::name)) == 0;
      }
      if (!clash) break;
    }
  }

  int load(const char* dir) override {
    const int found = cachedSlot(dir);
    if (found >= 0) return found;
    Located located;
    if (!locate(dir, &located)) return -1;
    const int parent = located.parent;
    const std::string& hostPath = located.hostPath;
    uint16_t date = rootDate_;
    uint16_t time = rootTime_;
    if (parent >= 0) {
      date = cache_.entries(parent)[located.index].date;
      time = cache_.entries(parent)[located.index].time;
    }
    errno = 0;
    if (!scan(hostPath)) {
      if (errno != 0 && errno != ENOENT && errno != ENOTDIR) noteHostError(errno);
      return -1;
    }
    ++directoryReads_;
    const size_t count = scanned_.size() + (parent >= 0 ? 2 : 0);
    int slot = cache_.add(located.dosDir, count, pool_.size() + hostPath.size(), parent >= 0 ? 2 : 0);
    if (slot < 0) return -1;
    HostPlace& d = places_[slot];
    d.date = date;
    d.time = time;
    DirEntry* entries = cache_.entries(slot);
    HostExtra* extra = extras(slot);
    size_t at = 0;
    if (parent >= 0) {
      entries[0] = dotEntry(".", date, time);
      entries[1] = dotEntry("..", places_[parent].date, places_[parent].time);
      extra[0] = HostExtra{HostNameRef{0, 0}, 0};
      extra[1] = HostExtra{HostNameRef{0, 0}, 0};
      at = 2;
    }
    for (size_t i = 0; i < scanned_.size(); ++i, ++at) {
      const Scanned& s = scanned_[static_cast<size_t>(order_[i])];
      entries[at] = s.entry;
      extra[at] = HostExtra{s.name, s.kind};
    }
    char* pool = cache_.pool(slot);
    std::memcpy(pool, pool_.data(), pool_.size());
    std::memcpy(pool + pool_.size(), hostPath.data(), hostPath.size());
    d.hostPathAt = pool_.size();
    d.hostPathLength = hostPath.size();
    if (scanned_.size() > 4096) {
      std::vector<Scanned>().swap(scanned_);
      std::string().swap(pool_);
      namer_.release();
    }
    return slot;
  }

 public:
  uint16_t rootDate_ = 0;
  uint16_t rootTime_ = 0;

 private:
  std::vector<Scanned> scanned_;
  std::vector<HostNameRef> refs_;
  std::vector<ShortName> shorts_;
  std::vector<int> order_;
  ShortNamer namer_;
  std::string pool_;
  std::string name_;
  std::string path_;
  std::string pathBuffer_;
};

}  // namespace

std::unique_ptr<Drive> makeHostDrive(const char* root) {
  if (root == nullptr) return nullptr;
  wchar_t wide[win::kWidePath];
  WIN32_FILE_ATTRIBUTE_DATA data;
  std::string real;
  if (!win::toWide(root, wide, win::kWidePath) || !GetFileAttributesExW(wide, GetFileExInfoStandard, &data) ||
      !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !win::realPath(root, &real)) {
    errno = win::errnoOf(GetLastError());
    return nullptr;
  }
  auto drive = std::make_unique<HostDrive>(root, std::move(real));
  toDosDateTime(unixSeconds(data.ftLastWriteTime), &drive->rootDate_, &drive->rootTime_);
  return drive;
}

bool hostDirToDos(Drive* hostDrive, const char* hostDir, char* out, size_t cap) {
  auto* drive = dynamic_cast<HostDrive*>(hostDrive);
  std::string real;
  return drive != nullptr && win::realPath(hostDir, &real) && drive->dirToDos(real, out, cap);
}

bool hostDirInside(Drive* hostDrive, const char* hostDir) {
  auto* drive = dynamic_cast<HostDrive*>(hostDrive);
  std::string real;
  return drive != nullptr && win::realPath(hostDir, &real) && drive->inside(real);
}

bool hostFileToDos(Drive* hostDrive, const char* hostFile, char* out, size_t cap) {
  auto* drive = dynamic_cast<HostDrive*>(hostDrive);
  std::string real;
  if (drive == nullptr || !win::realPath(hostFile, &real)) return false;
  const size_t cut = real.rfind('\\');
  if (cut == std::string::npos) return false;
  // A file in a drive's root keeps its directory's "\".
  return drive->fileToDos(cut <= 2 ? real.substr(0, cut + 1) : real.substr(0, cut), real.substr(cut + 1), out, cap);
}

}  // namespace dos
