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

// Scans from the index held in `record`; fills the record with the first match.
bool scan(const Listing& listing, FindRecord* record) {
  uint8_t* state = record->bytes;
  const char* pattern = reinterpret_cast<const char*>(state + kFindPattern);
  uint8_t mask = state[kFindMask];
  // "*.*" matches every name: no need to take each one apart.
  bool anyName = std::memcmp(pattern, "???????????", 11) == 0;
  for (uint32_t i = findU32(*record, kFindNext); i < static_cast<uint32_t>(listing.count); ++i) {
    const DirEntry& e = listing.entries[i];
    if (mask == kDirectoriesOnly) {
      if (!(e.attribute & kAttrDirectory)) continue;
    } else if (!maskAdmits(mask, e.attribute)) {
      continue;
    }
    if (!anyName) {
      char fcb[11];
      toFcbPattern(e.name, fcb);
      if (!matchesFcb(pattern, fcb)) continue;
    }
    putFindU32(record, kFindNext, i + 1);
    putFindU32(record, kFindToken, listing.token);
    state[21] = e.attribute;
    state[22] = static_cast<uint8_t>(e.time);
    state[23] = static_cast<uint8_t>(e.time >> 8);
    state[24] = static_cast<uint8_t>(e.date);
    state[25] = static_cast<uint8_t>(e.date >> 8);
    putFindU32(record, 26, e.size);
    // The name up to its NUL (at most 12 bytes), zeros to the end of the
    // record: two words, as every entry a walk lists passes here.
    const uint64_t lo = loadWord(e.name);
    const uint64_t loMarks = zeroBytes(lo);
    const uint64_t hi = loMarks == 0 ? loadWord<4>(e.name + 8) : 0;
    storeWord(state + 30, lo & bytesBefore(loMarks));
    storeWord<5>(state + 38, hi & bytesBefore(zeroBytes(hi)));
    return true;
  }
  putFindU32(record, kFindNext, static_cast<uint32_t>(listing.count));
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
