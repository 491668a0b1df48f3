#include "masterdisk/master_disk.h"

void checkMasterDisk(int) {}
