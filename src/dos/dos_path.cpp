#include "dos/dos_path.h"

#include <cstring>

#include "dos/cp932.h"
#include "dos/drives.h"
#include "dos/short_names.h"

namespace dos {

bool canonicalName(const char* component, char out[13]) {
  size_t n = std::strlen(component);
  // A trailing dot only says "no extension".
  if (n > 0 && component[n - 1] == '.') --n;
  if (n == 0 || n > 12) return false;
  std::memcpy(out, component, n);
  out[n] = 0;
  return isValidShortName(out);
}

int findEntry(const Listing& listing, const char* name) {
  int linearEnd = listing.sortedFrom < 0 ? listing.count : listing.sortedFrom;
  for (int i = 0; i < linearEnd; ++i) {
    const DirEntry& e = listing.entries[i];
    if (!(e.attribute & kAttrVolume) && std::strcmp(e.name, name) == 0) return i;
  }
  if (listing.sortedFrom < 0) return -1;
  int lo = listing.sortedFrom, hi = listing.count;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    int c = std::strcmp(listing.entries[mid].name, name);
    if (c == 0) return (listing.entries[mid].attribute & kAttrVolume) ? -1 : mid;
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return -1;
}

namespace {

// Position of the last separator of a canonical directory (Shift-JIS aware).
size_t lastSeparator(const char* dir) {
  size_t last = 0;
  for (size_t i = 0; dir[i] != 0; ++i) {
    if (isLeadByte(static_cast<unsigned char>(dir[i])) && dir[i + 1] != 0) {
      ++i;
    } else if (dir[i] == '\\') {
      last = i;
    }
  }
  return last;
}

}  // namespace

bool enterDirectory(Drive* device, char* dir, const char* component) {
  if (std::strcmp(component, ".") == 0) return true;
  if (std::strcmp(component, "..") == 0) {
    if (std::strcmp(dir, "\\") == 0) return false;
    size_t cut = lastSeparator(dir);
    dir[cut == 0 ? 1 : cut] = 0;
    return true;
  }
  char name[13];
  if (!canonicalName(component, name)) return false;
  Listing listing;
  if (!device->list(dir, &listing)) return false;
  int index = findEntry(listing, name);
  if (index < 0 || !(listing.entries[index].attribute & kAttrDirectory)) return false;
  size_t length = std::strlen(dir);
  bool root = length == 1;
  size_t added = std::strlen(name) + (root ? 0 : 1);
  if (length + added > static_cast<size_t>(kMaxDirText) + 1) return false;
  if (!root) dir[length++] = '\\';
  std::memcpy(dir + length, name, std::strlen(name) + 1);
  return true;
}

bool resolvePath(const char* path, ResolvedPath* out) {
  size_t length = std::strlen(path);
  if (length > static_cast<size_t>(kMaxPath)) return false;
  char work[kMaxPath + 1];
  std::memcpy(work, path, length + 1);
  dosUpperCase(work);

  char* p = work;
  out->drive = currentDrive();
  if (p[0] != 0 && p[1] == ':') {
    if (p[0] < 'A' || p[0] > 'Z') return false;
    out->drive = p[0] - 'A';
    p += 2;
  }
  out->device = driveAt(out->drive);
  if (out->device == nullptr) return false;
  if (*p == '\\') {
    std::strcpy(out->dir, "\\");
    ++p;
  } else {
    std::strcpy(out->dir, driveDirectory(out->drive));
  }

  // Split at every backslash that is not the second byte of a pair.
  char* start = p;
  for (char* q = p;; ++q) {
    if (*q == 0) break;
    if (isLeadByte(static_cast<unsigned char>(*q)) && q[1] != 0) {
      ++q;
      continue;
    }
    if (*q != '\\') continue;
    *q = 0;
    if (*start == 0) return false;  // two backslashes in a row
    if (!enterDirectory(out->device, out->dir, start)) return false;
    start = q + 1;
  }
  std::strcpy(out->last, start);
  return true;
}

}  // namespace dos
