// What every fuzz target does before each input: a fresh in-memory C: as the
// current drive, no open files, and a console that keeps all output in
// memory, so one input never sees the state another left behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dos/console_io.h"
#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/memory_drive.h"

namespace fuzz {

// `currentDir` must be added to the drive by the caller when it is not "\".
inline dos::MemoryDrive* freshDrive(const char* currentDir = "\\", std::string_view keys = {}) {
  dos::closeAllFiles();
  dos::unmountAllDrives();
  auto drive = std::make_unique<dos::MemoryDrive>();
  dos::MemoryDrive* raw = drive.get();
  dos::mountDrive(2, std::move(drive), currentDir);
  dos::setCurrentDrive(2);
  dos::useTestConsole(keys);
  return raw;
}

inline std::string bytesOf(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
