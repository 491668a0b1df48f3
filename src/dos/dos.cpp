// Directory search, current directories and disk services over the drive
// table. The search state lives in the find record's reserved bytes
// (find_state.h).
#include "dos/dos.h"

#include <cstring>

#include "dos/byte_words.h"
#include "dos/dos_path.h"
#include "dos/drives.h"
#include "dos/find_state.h"
#include "dos/host_error.h"
#include "dos/short_names.h"

namespace dos {

namespace {

constexpr uint8_t kSpecialBits = kAttrHidden | kAttrSystem | kAttrVolume | kAttrDirectory;
// The mask byte of a findFirstDirectory search: no caller of findFirst
// passes it (they all pass kAttrAll), and no DOS mask means "only these".
constexpr uint8_t kDirectoriesOnly = 0x80 | kAttrDirectory;

bool maskAdmits(uint8_t mask, uint8_t attribute) {
  // A mask of the volume bit alone asks for the label only.
  if (mask == kAttrVolume) return (attribute & kAttrVolume) != 0;
  return (attribute & kSpecialBits & ~mask) == 0;
}

// Fills the record with entry `i` of `listing`, which the search found.
void putFound(const Listing& listing, uint32_t i, FindRecord* record) {
  uint8_t* state = record->bytes;
  const DirEntry& e = listing.entries[i];
  // Next index, token, attribute, time, date and size in five stores.
  storeWord<4>(state + kFindNext, i + 1);
  storeWord<4>(state + kFindToken, listing.token);
  state[21] = e.attribute;
  storeWord<4>(state + 22, e.time | static_cast<uint32_t>(e.date) << 16);
  storeWord<4>(state + 26, e.size);
  // The name up to its NUL (at most 12 bytes), zeros to the end of the
  // record: two words, as every entry a walk lists passes here.
  const uint64_t lo = loadWord(e.name);
  const uint64_t loMarks = zeroBytes(lo);
  const uint64_t hi = loMarks == 0 ? loadWord<4>(e.name + 8) : 0;
  storeWord(state + 30, lo & bytesBefore(loMarks));
  storeWord<5>(state + 38, hi & bytesBefore(zeroBytes(hi)));
}

// scan for a pattern that is not "*.*": each name taken apart.
[[gnu::noinline]] bool scanMatching(const Listing& listing, FindRecord* record) {
  const char* pattern = reinterpret_cast<const char*>(record->bytes + kFindPattern);
  const uint8_t mask = record->bytes[kFindMask];
  for (uint32_t i = findU32(*record, kFindNext); i < static_cast<uint32_t>(listing.count); ++i) {
    const DirEntry& e = listing.entries[i];
    if (mask == kDirectoriesOnly ? !(e.attribute & kAttrDirectory) : !maskAdmits(mask, e.attribute)) continue;
    char fcb[11];
    toFcbPattern(e.name, fcb);
    if (!matchesFcb(pattern, fcb)) continue;
    putFound(listing, i, record);
    return true;
  }
  putFindU32(record, kFindNext, static_cast<uint32_t>(listing.count));
  return false;
}

// Scans from the index held in `record`; fills the record with the first match.
bool scan(const Listing& listing, FindRecord* record) {
  uint8_t* state = record->bytes;
  // "*.*" matches every name: no need to take each one apart, and the
  // search of every walk's directory calls nothing on its way.
  if (loadWord(state + kFindPattern) != everyByte('?') || loadWord<3>(state + kFindPattern + 8) != 0x3F3F3F) {
    return scanMatching(listing, record);
  }
  const uint8_t mask = state[kFindMask];
  const uint32_t count = static_cast<uint32_t>(listing.count);
  for (uint32_t i = findU32(*record, kFindNext); i < count; ++i) {
    const uint8_t attribute = listing.entries[i].attribute;
    if (mask == kDirectoriesOnly ? !(attribute & kAttrDirectory) : !maskAdmits(mask, attribute)) continue;
    putFound(listing, i, record);
    return true;
  }
  putFindU32(record, kFindNext, count);
  return false;
}

int driveIndex(int drive) { return drive == 0 ? currentDrive() : drive - 1; }

}  // namespace

bool findFirst(const char* pattern, uint8_t attrMask, FindRecord* record) {
  std::memset(record->bytes, 0, sizeof record->bytes);
  clearHostError();
  ResolvedPath path;
  if (!resolvePath(pattern, &path) || path.last[0] == 0) return false;
  Listing listing;
  if (!path.device->list(path.dir, &listing)) return false;
  record->bytes[kFindDrive] = static_cast<uint8_t>(path.drive + 1);
  toFcbPattern(path.last, reinterpret_cast<char*>(record->bytes + kFindPattern));
  record->bytes[kFindMask] = attrMask;
  putFindU32(record, kFindNext, 0);
  return scan(listing, record);
}

bool findFirstDirectory(const char* pattern, FindRecord* record) {
  return findFirst(pattern, kDirectoriesOnly, record);
}

bool findNext(FindRecord* record) {
  Drive* device = driveAt(record->bytes[kFindDrive] - 1);
  uint32_t token = findU32(*record, kFindToken);
  Listing listing;
  if (device == nullptr || token == 0 || !device->listByToken(token, &listing)) return false;
  return scan(listing, record);
}

bool currentDirectory(int drive, char out[64]) {
  int letter = driveIndex(drive);
  if (driveAt(letter) == nullptr) return false;
  std::strcpy(out, driveDirectory(letter) + 1);
  return true;
}

bool setCurrentDirectory(const char* path) {
  ResolvedPath resolved;
  if (!resolvePath(path, &resolved)) return false;
  // A trailing backslash names the directory before it.
  if (resolved.last[0] != 0 && !enterDirectory(resolved.device, resolved.dir, resolved.last)) {
    return false;
  }
  setDriveDirectory(resolved.drive, resolved.dir);
  return true;
}

bool allocationInfo(int drive, AllocationInfo* info) {
  Drive* device = driveAt(driveIndex(drive));
  return device != nullptr && device->allocationInfo(info);
}

bool absoluteRead(int drive, uint32_t sector, void* buffer, size_t bufferSize) {
  Drive* device = driveAt(drive);
  return device != nullptr && device->readSector(sector, buffer, bufferSize);
}

}  // namespace dos
