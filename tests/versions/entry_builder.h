// FileEntry records as the judge leaves them, made directly for the tests
// of the lookup, and Shift-JIS texts to compare messages with.
#pragma once

#include <cstring>
#include <string>

#include "dos/cp932.h"
#include "judge/file_entry.h"

// An entry of `kind` for the directory entry `findName` ("HANA.JEX") of
// `size` bytes: name and extension split as the walker splits them.
inline FileEntry entryFor(int kind, const char* findName, uint32_t size = 0,
                          const char* innerVer = "") {
  FileEntry e;
  std::memset(&e, 0, sizeof e);
  e.kind = static_cast<int16_t>(kind);
  for (int i = 0; i < 4; ++i) e.findRecord.bytes[26 + i] = static_cast<uint8_t>(size >> (8 * i));
  auto copy = [](char* dest, const char* src, size_t count, size_t cap) {
    std::memcpy(dest, src, count < cap ? count : cap);
  };
  copy(reinterpret_cast<char*>(e.findRecord.bytes + 30), findName, std::strlen(findName), 12);
  const char* dot = std::strchr(findName, '.');
  size_t base = dot != nullptr ? static_cast<size_t>(dot - findName) : std::strlen(findName);
  copy(e.name, findName, base, 8);
  if (dot != nullptr) copy(e.ext, dot, std::strlen(dot), 4);
  copy(e.innerVer, innerVer, std::strlen(innerVer), 8);
  return e;
}

// The release mark: U-Date header bytes 21-23 and the Ver. byte 29.
inline void setMark(FileEntry* e, const std::string& mark) {
  std::memcpy(e->header + 21, mark.data(), 3);
  e->header[29] = static_cast<uint8_t>(mark[3]);
}

inline std::string sjis(const char* utf8) {
  char out[512];
  if (!dos::utf8ToCp932(utf8, std::strlen(utf8), out, sizeof out)) return "?";
  return out;
}
