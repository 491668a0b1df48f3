// A disk image file as the bytes of the disk it holds, whatever its
// container, opened read-only and never written.
//
//   DiskImage::open   tells the container by the content: FDI/HDI header,
//                     D88 (first disk of the file) or a raw image
//   read              bytes of the disk by offset; false past what it holds
//   geometry          sector size, sectors a track and heads when the
//                     container states them (zero otherwise)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dos {

enum class ImageError { kNone, kCannotOpen, kEmpty };

enum class Container { kRaw, kFdi, kD88 };

struct DiskGeometry {
  uint32_t bytesPerSector = 0;
  uint32_t sectorsPerTrack = 0;
  uint32_t heads = 0;
};

class DiskImage {
 public:
  DiskImage() = default;
  ~DiskImage();
  DiskImage(const DiskImage&) = delete;
  DiskImage& operator=(const DiskImage&) = delete;

  // Opens `path`; once per object.
  ImageError open(const char* path);

  Container container() const { return container_; }
  const DiskGeometry& geometry() const { return geometry_; }
  // The bytes of the disk (for D88 the span of its cylinders).
  uint64_t size() const { return size_; }
  // Reads `count` bytes from `offset` of the disk; false unless all of them
  // are there.
  bool read(uint64_t offset, void* buffer, size_t count) const;

 private:
  bool readFile(uint64_t offset, void* buffer, size_t count) const;
  bool tryFdi();
  bool tryD88();

  int fd_ = -1;
  uint64_t fileSize_ = 0;
  Container container_ = Container::kRaw;
  DiskGeometry geometry_;
  uint64_t base_ = 0;  // where the disk's bytes begin in a raw or FDI file
  uint64_t size_ = 0;
  // D88: the file offset of every physical sector, by (track * sectors a
  // track + R - 1), track being C * heads + H; 0 where none was found.
  std::vector<uint32_t> d88Sectors_;
};

}  // namespace dos
