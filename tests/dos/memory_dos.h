// A MemoryDrive mounted as the current drive C: for the tests of the DOS
// services.
#pragma once

#include <memory>

#include "dos/drives.h"
#include "dos/memory_drive.h"

inline dos::MemoryDrive* mountMemoryDrive(int letter = 2) {
  auto drive = std::make_unique<dos::MemoryDrive>();
  dos::MemoryDrive* raw = drive.get();
  dos::mountDrive(letter, std::move(drive));
  return raw;
}
