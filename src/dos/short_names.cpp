#include "dos/short_names.h"

#include <cstdint>
#include <cstring>

#include "dos/cp932.h"

namespace dos {

namespace {

struct CharClass {
  bool shortName[256];
};

// Every name of every listing passes through here: a table, not a search.
constexpr CharClass makeCharClass() {
  CharClass table{};
  for (int c = 0; c < 256; ++c) {
    table.shortName[c] = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || isSingleKana(static_cast<uint8_t>(c));
  }
  for (const char* p = "!#$%&'()-@^_`{}~"; *p != '\0'; ++p) table.shortName[static_cast<unsigned char>(*p)] = true;
  return table;
}

constexpr CharClass kCharClass = makeCharClass();

}  // namespace

bool isShortNameChar(unsigned char c) { return kCharClass.shortName[c]; }

namespace {

// Length of the valid part starting at `p` and ending before '.' or NUL, or
// -1 when it holds a character DOS refuses or a broken double-byte pair.
int partLength(const unsigned char* p) {
  int n = 0;
  while (p[n] != 0 && p[n] != '.') {
    if (isLeadByte(p[n])) {
      if (!isTrailByte(p[n + 1])) return -1;
      n += 2;
    } else if (isShortNameChar(p[n])) {
      n += 1;
    } else {
      return -1;
    }
  }
  return n;
}

}  // namespace

bool isValidShortName(const char* name) {
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  int base = partLength(p);
  if (base < 1 || base > 8) return false;
  if (p[base] == 0) return true;
  int ext = partLength(p + base + 1);
  return ext >= 1 && ext <= 3 && p[base + 1 + ext] == 0;
}

void dosUpperCase(char* text) {
  auto* p = reinterpret_cast<unsigned char*>(text);
  const unsigned char* end = p + std::strlen(text);
  while (*p != 0) {
    // Eight ASCII bytes at a time, all inside the text: a byte of 0x61-0x7A
    // gets its 0x20 bit cleared (no carry crosses a byte below 0x80).
    while (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      constexpr uint64_t kHigh = 0x8080808080808080u;
      if (word & kHigh) break;
      const uint64_t atLeastA = word + 0x1F1F1F1F1F1F1F1Fu;   // 0x61 + 0x1F = 0x80
      const uint64_t pastZ = word + 0x0505050505050505u;      // 0x7B + 0x05 = 0x80
      const uint64_t lower = atLeastA & ~pastZ & kHigh;
      word -= lower >> 2;
      std::memcpy(p, &word, 8);
      p += 8;
    }
    if (*p == 0) break;
    if (*p < 0x80) {  // no ASCII byte begins a pair
      if (*p >= 'a' && *p <= 'z') *p = static_cast<unsigned char>(*p - 'a' + 'A');
      ++p;
      continue;
    }
    if (isLeadByte(p[0]) && isTrailByte(p[1])) {
      p += 2;
      continue;
    }
    if (*p >= 'a' && *p <= 'z') *p = static_cast<unsigned char>(*p - 'a' + 'A');
    ++p;
  }
}

namespace {

// Fills `field` (width bytes) from `p` up to '.' or NUL; returns the stop.
const unsigned char* fillField(const unsigned char* p, char* field, int width) {
  int i = 0;
  while (*p != 0 && *p != '.') {
    if (*p == '*') {
      while (i < width) field[i++] = '?';
      ++p;
      continue;
    }
    bool pair = isLeadByte(p[0]) && isTrailByte(p[1]);
    int n = pair ? 2 : 1;
    if (i + n <= width) {
      std::memcpy(field + i, p, static_cast<size_t>(n));
      i += n;
    } else {
      i = width;  // a pair that does not fit is dropped whole
    }
    p += n;
  }
  return p;
}

}  // namespace

void toFcbPattern(const char* name, char out[11]) {
  std::memset(out, ' ', 11);
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
    std::memcpy(out, name, std::strlen(name));
    return;
  }
  const auto* p = fillField(reinterpret_cast<const unsigned char*>(name), out, 8);
  if (*p == '.') fillField(p + 1, out + 8, 3);
}

bool matchesFcb(const char pattern[11], const char name[11]) {
  for (int i = 0; i < 11; ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

}  // namespace dos
