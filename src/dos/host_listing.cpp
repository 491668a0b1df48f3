// The host drives' shared part, over their ListingCache: nothing here asks
// the host, so both platforms take this file as it is.
#include "dos/host_listing.h"

#include <cstring>

#include "dos/cp932.h"

namespace dos {

namespace {

// Whether `a` and `b` (`length` bytes each) differ in the case of ASCII
// letters at most: how Windows compares names.
bool sameButCase(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The parent of the canonical directory `dir` (`length` bytes, not the
// root), written to `out`; where the last component starts.
size_t parentOf(const char* dir, size_t length, char (&out)[kMaxDirText + 2]) {
  const size_t at = lastComponentAt(dir, length);
  if (at > 1) {
    std::memcpy(out, dir, at - 1);
    out[at - 1] = '\0';
  } else {
    out[0] = '\\';
    out[1] = '\0';
  }
  return at;
}

}  // namespace

HostListingDrive::HostListingDrive(const char* root, std::string realRoot, size_t budget, size_t extraBytes,
                                   char separator, HostJoin join, bool caseless, ListingCache::Release release,
                                   void* context)
    : root_(root),
      realRoot_(std::move(realRoot)),
      cache_(budget, extraBytes, release, context),
      extraBytes_(extraBytes),
      separator_(separator),
      join_(join),
      caseless_(caseless) {}

bool HostListingDrive::allocationInfo(AllocationInfo* info) {
  // Values no floppy has, so that nothing takes the drive for a disk.
  info->sectorsPerCluster = 8;
  info->mediaByte = 0xF8;
  info->clusters = 0xFFFF;
  info->bytesPerSector = 512;
  return true;
}

bool HostListingDrive::locate(const char* dir, Located* at) {
  const size_t dirLength = std::strlen(dir);
  if (dirLength == 0 || dir[0] != '\\' || dirLength > static_cast<size_t>(kMaxDirText) + 1) return false;
  std::memcpy(at->dosDir, dir, dirLength + 1);
  at->parent = -1;
  at->index = -1;
  if (dirLength == 1) {
    at->hostPath = root_;
    return true;
  }
  char parentDir[kMaxDirText + 2];
  const size_t nameAt = parentOf(at->dosDir, dirLength, parentDir);
  at->parent = load(parentDir);
  if (at->parent < 0) return false;
  Listing listing;
  cache_.fill(at->parent, &listing);
  at->index = findEntry(listing, at->dosDir + nameAt);
  if (at->index < 0 || !(listing.entries[at->index].attribute & kAttrDirectory)) return false;
  childHostPath(at->parent, at->index, &at->hostPath);
  return true;
}

int HostListingDrive::cachedParent(const char* dir, size_t length, int* index) {
  *index = -1;
  char parentDir[kMaxDirText + 2];
  if (length > static_cast<size_t>(kMaxDirText) + 1) return -1;
  const size_t at = parentOf(dir, length, parentDir);
  const int parent = cache_.find(parentDir);
  if (parent < 0) return -1;
  Listing listing;
  cache_.fill(parent, &listing);
  *index = findEntry(listing, dir + at);
  return parent;
}

bool HostListingDrive::dosDirBelow(const std::string& realDir, size_t at, std::string* out) {
  out->assign("\\");
  while (at < realDir.size()) {
    size_t end = realDir.find(separator_, at);
    if (end == std::string::npos) end = realDir.size();
    const int index = entryByHostName(*out, realDir.substr(at, end - at), true);
    if (index < 0) return false;
    const int slot = load(out->c_str());
    if (slot < 0) return false;
    if (out->size() > 1) *out += '\\';
    *out += cache_.entries(slot)[index].name;
    if (out->size() > static_cast<size_t>(kMaxDirText) + 1) return false;
    at = end + 1;
  }
  return true;
}

int HostListingDrive::entryByHostName(const std::string& dosDir, const std::string& hostName, bool wantDir) {
  const int slot = load(dosDir.c_str());
  if (slot < 0) return -1;
  const DirEntry* entries = cache_.entries(slot);
  int caseless = -1;
  for (int i = 0; i < cache_.count(slot); ++i) {
    const HostNameRef& ref = nameRef(slot, i);
    const bool isDir = (entries[i].attribute & kAttrDirectory) != 0;
    if (ref.length != hostName.size() || isDir != wantDir) continue;
    const char* name = cache_.pool(slot) + ref.offset;
    if (std::memcmp(name, hostName.data(), ref.length) == 0) return i;
    if (caseless_ && caseless < 0 && sameButCase(name, hostName.data(), ref.length)) caseless = i;
  }
  return caseless;
}

bool HostListingDrive::dirToDos(const std::string& realDir, char* out, size_t cap) {
  std::string dos;
  if (!dosDirOf(realDir, &dos) || dos.size() >= cap) return false;
  std::memcpy(out, dos.c_str(), dos.size() + 1);
  return true;
}

bool HostListingDrive::fileToDos(const std::string& realDir, const std::string& base, char* out, size_t cap) {
  std::string dos;
  if (!dosDirOf(realDir, &dos)) return false;
  const int index = entryByHostName(dos, base, false);
  if (index < 0) return false;
  // The lookup has just loaded the directory.
  const int slot = load(dos.c_str());
  if (slot < 0) return false;
  if (dos.size() > 1) dos += '\\';
  dos += cache_.entries(slot)[index].name;
  if (dos.size() >= cap) return false;
  std::memcpy(out, dos.c_str(), dos.size() + 1);
  return true;
}

void HostListingDrive::created(const char* dir, const std::string& hostPath, int fd, FileState* file) {
  notePartialFile(hostPath.c_str());
  cache_.drop(dir);
  *file = FileState{};
  file->fd = fd;
  file->writable = true;
}

HostDriveStats HostListingDrive::listingStats() const {
  HostDriveStats s;
  s.directoryReads = directoryReads_;
  s.bytesHeld = cache_.bytesHeld();
  s.peakBytesHeld = cache_.peakBytesHeld();
  s.budget = cache_.budget();
  s.bytesRead = bytesRead_;
  return s;
}

void utf8Name(const char* sjis, std::string* out) {
  out->clear();
  const auto* p = reinterpret_cast<const uint8_t*>(sjis);
  const size_t n = std::strlen(sjis);
  for (size_t i = 0; i < n;) {
    char utf8[4];
    size_t length = 0;
    i += cp932ToUtf8(p + i, n - i, utf8, &length);
    out->append(utf8, length);
  }
}

bool hostDriveStats(Drive* drive, HostDriveStats* out) {
  auto* host = dynamic_cast<HostListingDrive*>(drive);
  if (host == nullptr) return false;
  *out = host->stats();
  return true;
}

}  // namespace dos
