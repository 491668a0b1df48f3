// Bounded little-endian reads from bytes that came from outside: a read that
// would pass the bytes actually read fails instead of looking past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteReader {
 public:
  ByteReader(const void* data, size_t length)
      : data_(static_cast<const uint8_t*>(data)), length_(length) {}

  size_t length() const { return length_; }
  const uint8_t* data() const { return data_; }

  // True when count bytes from offset lie inside what was read.
  bool has(size_t offset, size_t count) const {
    return offset <= length_ && count <= length_ - offset;
  }
  bool u8(size_t offset, uint8_t* out) const {
    if (!has(offset, 1)) return false;
    *out = data_[offset];
    return true;
  }
  bool u16(size_t offset, uint16_t* out) const {
    if (!has(offset, 2)) return false;
    *out = static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8);
    return true;
  }
  bool u32(size_t offset, uint32_t* out) const {
    if (!has(offset, 4)) return false;
    *out = static_cast<uint32_t>(data_[offset]) | static_cast<uint32_t>(data_[offset + 1]) << 8 |
           static_cast<uint32_t>(data_[offset + 2]) << 16 |
           static_cast<uint32_t>(data_[offset + 3]) << 24;
    return true;
  }
  // True when the bytes at offset equal `expected` (count of them), all read.
  bool equals(size_t offset, const void* expected, size_t count) const {
    return has(offset, count) && std::memcmp(data_ + offset, expected, count) == 0;
  }
  // A zero byte for a position outside what was read.
  uint8_t byteOr0(size_t offset) const { return offset < length_ ? data_[offset] : 0; }

 private:
  const uint8_t* data_;
  size_t length_;
};
