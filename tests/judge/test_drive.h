// A fresh in-memory C: for the judge's tests, and the bytes they put in it.
#pragma once

#include <cstdint>
#include <string>

#include "dos/drives.h"
#include "dos/memory_dos.h"

// Mounts an empty MemoryDrive as the current drive C: and returns it.
inline dos::MemoryDrive* mountTestDrive() {
  dos::unmountAllDrives();
  dos::MemoryDrive* drive = mountMemoryDrive(2);
  dos::setCurrentDrive(2);
  return drive;
}

inline void putU32(std::string* bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<char>(value >> (8 * i));
}

inline void putBytes(std::string* bytes, size_t offset, const std::string& what) {
  bytes->replace(offset, what.size(), what);
}
