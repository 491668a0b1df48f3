// The master-disk check: when the install master disk in the searched drive
// was made, from an INST file's header or from leftover directory entries in
// the free tails of the disk's sectors.
//
//   checkMasterDisk(driveNumber)   1 for A:; prints nothing on other disks
#pragma once

void checkMasterDisk(int driveNumber);
