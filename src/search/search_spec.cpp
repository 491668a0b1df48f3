#include "search/search_spec.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dos/byte_words.h"

#include "dos/cp932.h"
#include "dos/dos.h"
#include "dos/host_error.h"

namespace {

constexpr size_t kLookedAt = 80;
constexpr size_t kDriveChars = 2;
constexpr size_t kDirChars = 65;
constexpr size_t kNameChars = 8;
constexpr size_t kExtChars = 4;
constexpr size_t kPathChars = 79;
constexpr size_t kCurrentDirText = 3 + 64;  // "C:\" and the directory

// Length of the next character at text[i] within n bytes: 2 for a lead byte
// with its second byte, else 1.
size_t charLength(const char* text, size_t i, size_t n) {
  return dos::isLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < n && text[i + 1] != '\0' ? 2 : 1;
}

// True when a byte of text[0..n) is 0x80 or more: a text without one is
// one byte a character, and takes the paths below that need not step
// through it. A walk joins and splits a path per directory.
bool hasHighByte(const char* text, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, 8);
    if (word & 0x8080808080808080u) return true;
  }
  for (; i < n; ++i) {
    if (static_cast<uint8_t>(text[i]) >= 0x80) return true;
  }
  return false;
}

// Copies text[0..n) cut to `max` bytes, never splitting a double-byte pair.
void copyPart(char* dest, const char* text, size_t n, size_t max) {
  size_t used = 0;
  if (!hasHighByte(text, n)) {
    used = n < max ? n : max;
  } else {
    while (used < n) {
      size_t step = charLength(text, used, n);
      if (used + step > max) break;
      used += step;
    }
  }
  std::memcpy(dest, text, used);
  dest[used] = '\0';
}

bool endsWithSeparator(const char* text) {
  size_t n = std::strlen(text);
  if (!hasHighByte(text, n)) return n > 0 && text[n - 1] == '\\';
  bool last = false;
  for (size_t i = 0; i < n;) {
    size_t step = charLength(text, i, n);
    last = step == 1 && text[i] == '\\';
    i += step;
  }
  return last;
}

// Where the last byte `c` of text[0..n) stands, or -1; in a text with bytes
// from 0x80, only a `c` that is no second byte of a pair counts.
long lastSingle(const char* text, size_t n, char c, bool high) {
  if (!high) {
    for (size_t i = n; i > 0; --i) {
      if (text[i - 1] == c) return static_cast<long>(i - 1);
    }
    return -1;
  }
  long found = -1;
  for (size_t i = 0; i < n;) {
    size_t step = charLength(text, i, n);
    if (step == 1 && text[i] == c) found = static_cast<long>(i);
    i += step;
  }
  return found;
}

bool hasWildcard(const char* text) {
  return std::strpbrk(text, "*?") != nullptr;
}

bool hasDoubleBackslash(const char* text) {
  size_t n = std::strlen(text);
  bool previous = false;
  for (size_t i = 0; i < n;) {
    size_t step = charLength(text, i, n);
    bool separator = step == 1 && text[i] == '\\';
    if (separator && previous) return true;
    previous = separator;
    i += step;
  }
  return false;
}

bool append(char* out, size_t cap, const char* text) {
  size_t used = std::strlen(out);
  size_t n = std::strlen(text);
  if (used + n >= cap) return false;
  std::memcpy(out + used, text, n + 1);
  return true;
}

// "C:\" and the drive's current directory; false when the drive cannot be used.
bool rememberDirectory(int driveNumber, char (&out)[kCurrentDirText]) {
  char dir[64];
  if (!dos::currentDirectory(driveNumber, dir)) return false;
  out[0] = static_cast<char>('@' + driveNumber);
  out[1] = ':';
  out[2] = '\\';
  out[3] = '\0';
  return append(out, sizeof out, dir);
}

// "\" + the drive's current directory + "\", or "\" at its root.
bool currentDirPart(int driveNumber, char (&out)[66]) {
  char dir[64];
  if (!dos::currentDirectory(driveNumber, dir)) return false;
  out[0] = '\\';
  out[1] = '\0';
  if (dir[0] == '\0') return true;
  return append(out, sizeof out, dir) && append(out, sizeof out, "\\");
}

bool isEntryDirectory(const char* path) {
  dos::FindRecord record;
  return dos::findFirst(path, dos::kAttrAll, &record) && (record.attribute() & dos::kAttrDirectory);
}

}  // namespace

bool splitPath(const char* path, PathParts* parts) {
  while (*path == ' ') ++path;
  size_t n = strnlen(path, kLookedAt);
  size_t start = 0;
  parts->drive[0] = '\0';
  if (n >= 2 && path[1] == ':') {
    copyPart(parts->drive, path, 2, kDriveChars);
    start = 2;
  }
  // The directory runs to the last real separator; a 0x5C that is the second
  // byte of a pair is part of its character.
  const bool high = hasHighByte(path, n);
  const long separator = lastSingle(path + start, n - start, '\\', high);
  size_t dirEnd = separator >= 0 ? start + static_cast<size_t>(separator) + 1 : start;
  const char* last = path + dirEnd;
  size_t lastLength = n - dirEnd;
  bool dots = (lastLength == 1 && last[0] == '.') || (lastLength == 2 && last[0] == '.' && last[1] == '.');
  if (dots) dirEnd = n;
  size_t dirLength = dirEnd - start;
  copyPart(parts->dir, path + start, dirLength, kDirChars);
  parts->name[0] = '\0';
  parts->ext[0] = '\0';
  if (!dots) {
    const long dotAt = lastSingle(last, lastLength, '.', high);
    const char* dot = dotAt >= 0 ? last + dotAt : nullptr;
    size_t nameLength = dot ? static_cast<size_t>(dot - last) : lastLength;
    copyPart(parts->name, last, nameLength, kNameChars);
    if (dot) copyPart(parts->ext, dot, lastLength - nameLength, kExtChars);
  }
  return dirLength <= kDirChars;
}

bool joinPath(const char* drive, const char* dir, const char* name, const char* ext, char* out) {
  char joined[2 * (kPathChars + 1)];
  joined[0] = '\0';
  bool fits = append(joined, sizeof joined, drive) && append(joined, sizeof joined, dir);
  if (fits && dir[0] != '\0' && !endsWithSeparator(dir)) fits = append(joined, sizeof joined, "\\");
  fits = fits && append(joined, sizeof joined, name) && append(joined, sizeof joined, ext);
  size_t n = std::strlen(joined);
  if (n > kPathChars) fits = false;
  copyPart(out, joined, n, kPathChars);
  return fits;
}

bool appendEntryName(char* path, size_t size, size_t prefixLength, const char (&name)[9], const char (&ext)[5]) {
  // The second word is stored at up to 8 bytes past the prefix.
  if (prefixLength + 16 > size) return false;
  const uint64_t nameWord = dos::loadWord<8>(name);
  // The extension's word has zeros past its 4 bytes: its store ends the path.
  const uint64_t extWord = dos::loadWord<4>(ext);
  const size_t nameLength = dos::countBefore(dos::zeroBytes(nameWord));
  dos::storeWord(path + prefixLength, nameWord);
  dos::storeWord(path + prefixLength + nameLength, extWord);
  return true;
}

int resolveSearchSpec(SearchSpec* spec, const char* pathText, SearchFailure* failure) {
  SearchFailure ignored;
  if (failure == nullptr) failure = &ignored;
  *failure = SearchFailure{0, 0};
  const char* work = pathText[0] != '\0' ? pathText : "*.*";
  if (std::strchr(work, '/') != nullptr) return 1;
  if (hasDoubleBackslash(work)) return 2;

  int currentNumber = dos::currentDrive() + 1;
  char currentSaved[kCurrentDirText];
  failure->driveNumber = static_cast<int16_t>(currentNumber);
  if (!rememberDirectory(currentNumber, currentSaved)) return 3;
  failure->driveNumber = 0;

  PathParts parts;
  if (!splitPath(work, &parts)) return 2;

  int driveNumber = currentNumber;
  if (parts.drive[0] != '\0') {
    char letter = parts.drive[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return 3;
    driveNumber = letter - '@';
  }
  char drive[3] = {static_cast<char>('@' + driveNumber), ':', '\0'};
  char driveSaved[kCurrentDirText];
  failure->driveNumber = static_cast<int16_t>(driveNumber);
  if (!rememberDirectory(driveNumber, driveSaved)) return 3;

  char dir[66];
  std::memcpy(dir, parts.dir, sizeof dir);
  if (dir[0] == '\0' && !currentDirPart(driveNumber, dir)) return 3;
  failure->driveNumber = 0;

  char path[80];
  if (parts.name[0] != '\0' && !hasWildcard(parts.name) && !hasWildcard(parts.ext)) {
    if (!joinPath(drive, dir, parts.name, parts.ext, path)) return 2;
    if (isEntryDirectory(path)) {
      // A name that names a directory lists that directory; the directory
      // here always ends with its separator.
      if (!append(dir, sizeof dir, parts.name) || !append(dir, sizeof dir, parts.ext) ||
          !append(dir, sizeof dir, "\\"))
        return 2;
      std::memcpy(parts.name, "*", 2);
      std::memcpy(parts.ext, ".*", 3);
    }
  }
  if (parts.name[0] == '\0') std::memcpy(parts.name, "*", 2);
  if (parts.ext[0] == '\0') std::memcpy(parts.ext, ".*", 3);

  if (!joinPath(drive, dir, "*", ".*", path)) return 2;
  dos::FindRecord record;
  if (!dos::findFirst(path, dos::kAttrAll, &record)) {
    failure->hostError = dos::lastHostError();
    return std::strcmp(dir, "\\") == 0 ? 5 : 4;
  }

  // DOS makes the directory absolute and canonical when it becomes current.
  char target[80];
  std::memcpy(target, drive, 3);
  if (!append(target, sizeof target, dir)) return 2;
  size_t targetLength = std::strlen(target);
  if (targetLength > 3 && endsWithSeparator(target)) target[targetLength - 1] = '\0';
  char canonical[66];
  bool changed = dos::setCurrentDirectory(target);
  bool read = changed && currentDirPart(driveNumber, canonical);
  dos::setCurrentDirectory(driveSaved);
  dos::setCurrentDirectory(currentSaved);
  if (!read) return 2;

  SearchSpec filled{};
  filled.driveNumber = static_cast<int16_t>(driveNumber);
  if (!joinPath(drive, canonical, parts.name, parts.ext, filled.fullPath)) return 2;
  PathParts split;
  splitPath(filled.fullPath, &split);
  std::memcpy(filled.drivePart, split.drive, sizeof filled.drivePart);
  std::memcpy(filled.dirPart, split.dir, sizeof filled.dirPart);
  std::memcpy(filled.namePart, split.name, sizeof filled.namePart);
  std::memcpy(filled.extPart, split.ext, sizeof filled.extPart);
  *spec = filled;
  return 0;
}
