// An archive file of arbitrary content, recorded and then listed, the
// console answering yes to the offer.
#include "archive/archive_lister.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dos::MemoryDrive* drive = fuzz::freshDrive("\\", "y");
  drive->addDirectory("\\INST");
  drive->addFile("\\INST\\DISK1.ARC", fuzz::bytesOf(data, size));
  // The table of recorded paths lives for the process and has no reset:
  // once it is full the same path stands in it 64 times, and each listing
  // reads this input's archive that often.
  archiveLister("C:\\INST\\DISK1.ARC");
  archiveLister("prn");
  dos::flushOutput();
  return 0;
}
