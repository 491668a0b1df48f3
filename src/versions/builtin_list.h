// The version list built into the program: the releases known when it was
// made, as the byte image that a MORUN.DAT replaces.
//
//   builtInVersionImage   the image, assembled at compile time
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kBuiltInVersionBytes = 2988;

const uint8_t* builtInVersionImage();
