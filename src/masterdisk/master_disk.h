// The master-disk check: when the install master disk in the searched drive
// was made, from an INST file or from the disk's sectors.
//
//   checkMasterDisk(driveNumber)   1 for A:; prints nothing on other disks
#pragma once

void checkMasterDisk(int driveNumber);
