// A SearchSpec made straight from a full DOS path, without resolving it on a
// drive: for tests of the walkers and the pipeline.
#pragma once

#include <cstdint>
#include <cstdio>

#include "search/search_spec.h"

inline SearchSpec specOf(const char* fullPath) {
  SearchSpec spec{};
  spec.driveNumber = static_cast<int16_t>(fullPath[0] - '@');
  std::snprintf(spec.fullPath, sizeof spec.fullPath, "%s", fullPath);
  PathParts parts;
  splitPath(fullPath, &parts);
  std::snprintf(spec.drivePart, sizeof spec.drivePart, "%s", parts.drive);
  std::snprintf(spec.dirPart, sizeof spec.dirPart, "%s", parts.dir);
  std::snprintf(spec.namePart, sizeof spec.namePart, "%s", parts.name);
  std::snprintf(spec.extPart, sizeof spec.extPart, "%s", parts.ext);
  return spec;
}
