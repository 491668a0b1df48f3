#include "dos/dos_path.h"

#include <algorithm>
#include <cstdint>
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
  if (listing.byName != nullptr) {
    // The first of the equal names is the first in search order.
    int lo = 0, hi = listing.byNameCount;
    while (lo < hi) {
      int mid = lo + (hi - lo) / 2;
      if (std::strcmp(listing.entries[listing.byName[mid]].name, name) < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo == listing.byNameCount) return -1;
    const int index = static_cast<int>(listing.byName[lo]);
    return std::strcmp(listing.entries[index].name, name) == 0 ? index : -1;
  }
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

// Whether no byte from `p` to `end` is past 0x7F, eight at a time.
bool asciiOnly(const char* p, const char* end) {
  uint64_t high = 0;
  for (; end - p >= 8; p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    high |= word;
  }
  for (; p < end; ++p) high |= static_cast<unsigned char>(*p);
  return (high & 0x8080808080808080u) == 0;
}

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

namespace {

// One step of enterDirectory; `token` gets the listing it looked in, or
// stays 0 for "." and "..", which look in none.
bool enterNoting(Drive* device, char* dir, const char* component, uint32_t* token, bool* listed) {
  *token = 0;
  *listed = false;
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
  *token = listing.token;
  *listed = true;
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

// The directory part of the path resolved last and the listings it passed
// through: the files of one directory come one after another, and their
// directory stands as long as each of those listings is still the one
// cached (a listing read again gets a new token).
struct Memo {
  bool valid = false;
  bool usable = true;
  uint32_t mounts = 0;
  int drive = 0;
  Drive* device = nullptr;
  char start[kMaxDirText + 2];  // where the components were applied
  char prefix[kMaxPath + 1];    // the components, up to the last separator
  size_t prefixLength = 0;
  char dir[kMaxDirText + 2];
  uint32_t tokens[kMaxPath];
  int tokenCount = 0;
  // When every component was a name (no "." or ".."), the place in
  // `prefix` after the i-th one and the length of `dir` there: a path
  // beside this one goes on from the components the two share.
  bool descent = true;
  uint16_t prefixEnds[kMaxPath];
  uint8_t dirEnds[kMaxPath];
};
Memo gMemo;

// Whether the first `count` listings the memo passed are still cached.
bool tokensHeld(Drive* device, int count) {
  for (int i = 0; i < count; ++i) {
    Listing listing;
    if (!device->listByToken(gMemo.tokens[i], &listing)) return false;
  }
  return true;
}

// Whether the memo still stands for `prefix` applied at `start`: exactly
// that prefix, or (with `below`) a shorter one that `prefix` goes on from.
bool memoHolds(int drive, Drive* device, const char* start, const char* prefix, size_t length, bool below) {
  const Memo& m = gMemo;
  if (!m.valid || m.mounts != mountCount() || m.drive != drive || m.device != device ||
      (below ? m.prefixLength == 0 || m.prefixLength >= length : m.prefixLength != length) ||
      std::memcmp(m.prefix, prefix, m.prefixLength) != 0 || std::strcmp(m.start, start) != 0) {
    return false;
  }
  return tokensHeld(device, m.tokenCount);
}

// How many leading components `prefix` (applied at `start`) shares with
// the memo's, when the memo is of a descent and their listings are still
// cached; 0 when none.
int sharedComponents(int drive, Drive* device, const char* start, const char* prefix, size_t length) {
  const Memo& m = gMemo;
  if (!m.valid || !m.descent || m.mounts != mountCount() || m.drive != drive || m.device != device ||
      std::strcmp(m.start, start) != 0) {
    return 0;
  }
  int k = m.tokenCount;
  while (k > 0 && (m.prefixEnds[k - 1] > length || std::memcmp(m.prefix, prefix, m.prefixEnds[k - 1]) != 0)) --k;
  return k > 0 && tokensHeld(device, k) ? k : 0;
}

}  // namespace

bool enterDirectory(Drive* device, char* dir, const char* component) {
  uint32_t token;
  bool listed;
  return enterNoting(device, dir, component, &token, &listed);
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

  // The last backslash that is not the second byte of a pair ends the
  // directory part. Without a byte past 0x7F (most paths) no byte is a
  // pair's second, and the search goes back from the end.
  char* lastComponent = p;
  char* const end = work + length;
  if (asciiOnly(p, end)) {
    for (char* q = end; q > p; --q) {
      if (q[-1] == '\\') {
        lastComponent = q;
        break;
      }
    }
  } else {
    for (char* q = p; *q != 0; ++q) {
      if (isLeadByte(static_cast<unsigned char>(*q)) && q[1] != 0) {
        ++q;
      } else if (*q == '\\') {
        lastComponent = q + 1;
      }
    }
  }
  size_t prefixLength = static_cast<size_t>(lastComponent - p);
  if (memoHolds(out->drive, out->device, out->dir, p, prefixLength, false)) {
    std::strcpy(out->dir, gMemo.dir);
    std::strcpy(out->last, lastComponent);
    return true;
  }
  Memo memo;
  std::strcpy(memo.start, out->dir);
  std::memcpy(memo.prefix, p, prefixLength);
  memo.prefixLength = prefixLength;

  // A path below the one resolved last (a walk going down) goes on from
  // where that one ended: its components are the same bytes, split the
  // same way, and the listings they passed are still the ones cached.
  // A path beside it (a walk going on to the next subdirectory) goes on
  // from the components the two share, when the last one only went down.
  char* start = p;
  int shared = 0;
  if (memoHolds(out->drive, out->device, out->dir, p, prefixLength, true)) {
    std::strcpy(out->dir, gMemo.dir);
    shared = gMemo.tokenCount;
    memo.descent = gMemo.descent;
    start = p + gMemo.prefixLength;
  } else if ((shared = sharedComponents(out->drive, out->device, out->dir, p, prefixLength)) > 0) {
    std::memcpy(out->dir, gMemo.dir, gMemo.dirEnds[shared - 1]);
    out->dir[gMemo.dirEnds[shared - 1]] = 0;
    start = p + gMemo.prefixEnds[shared - 1];
  }
  std::copy(gMemo.tokens, gMemo.tokens + shared, memo.tokens);
  std::copy(gMemo.prefixEnds, gMemo.prefixEnds + shared, memo.prefixEnds);
  std::copy(gMemo.dirEnds, gMemo.dirEnds + shared, memo.dirEnds);
  memo.tokenCount = shared;

  // Split at every backslash that is not the second byte of a pair.
  for (char* q = start;; ++q) {
    if (*q == 0) break;
    if (isLeadByte(static_cast<unsigned char>(*q)) && q[1] != 0) {
      ++q;
      continue;
    }
    if (*q != '\\') continue;
    *q = 0;
    if (*start == 0) return false;  // two backslashes in a row
    uint32_t token;
    bool listed;
    if (!enterNoting(out->device, out->dir, start, &token, &listed)) return false;
    if (listed && token == 0) memo.usable = false;  // a listing that cannot be asked for again
    if (listed) {
      memo.prefixEnds[memo.tokenCount] = static_cast<uint16_t>(q + 1 - p);
      memo.dirEnds[memo.tokenCount] = static_cast<uint8_t>(std::strlen(out->dir));
      memo.tokens[memo.tokenCount++] = token;
    } else {
      memo.descent = false;
    }
    start = q + 1;
  }
  std::strcpy(out->last, start);
  memo.valid = memo.usable;
  memo.mounts = mountCount();
  memo.drive = out->drive;
  memo.device = out->device;
  std::strcpy(memo.dir, out->dir);
  gMemo = memo;
  return true;
}

}  // namespace dos
