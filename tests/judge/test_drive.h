// A fresh in-memory C: for the judge's tests, and the bytes they put in it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dos/drives.h"
#include "dos/memory_drive.h"

// Mounts an empty MemoryDrive as the current drive C: and returns it.
inline dos::MemoryDrive* mountTestDrive() {
  dos::unmountAllDrives();
  auto drive = std::make_unique<dos::MemoryDrive>();
  dos::MemoryDrive* raw = drive.get();
  dos::mountDrive(2, std::move(drive));
  dos::setCurrentDrive(2);
  return raw;
}

inline void putU32(std::string* bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<char>(value >> (8 * i));
}

inline void putBytes(std::string* bytes, size_t offset, const std::string& what) {
  bytes->replace(offset, what.size(), what);
}
