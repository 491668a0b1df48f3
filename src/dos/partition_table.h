// Where the volumes of a hard-disk image begin.
//
//   partitionStarts   the byte offsets of the partitions in table order: the
//                     FAT entries of a PC/AT master boot record, then the
//                     entries of a PC-98 partition table
#pragma once

#include <cstdint>

#include "dos/disk_image.h"

namespace dos {

inline constexpr int kMaxPartitions = 4 + 16;

// Writes at most kMaxPartitions offsets to `starts`; returns how many. The
// offsets are candidates: only a boot sector found there makes a volume.
int partitionStarts(const DiskImage& disk, uint64_t starts[kMaxPartitions]);

}  // namespace dos
