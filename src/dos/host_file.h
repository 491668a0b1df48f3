// Whole host files for the tools beside the DOS program (telvo-morun),
// which work on host paths directly and never through a drive.
//
//   readWholeHostFile   at most `limit` bytes of a regular file
//   createHostFile      a new file of given bytes, never replacing one
//   writeStandardOutput bytes to standard output as they are
#pragma once

#include <cstddef>
#include <string>

namespace dos {

// Reads at most `limit` bytes of a regular file into `out`; a file longer
// than that shows as `limit` + 1 bytes. Nothing that could block is read:
// a FIFO or a device is refused. Null when it was read, else the reason.
const char* readWholeHostFile(const char* path, size_t limit, std::string* out);

enum class CreateResult { kWritten, kExists, kFailed };
// Creates `path` exclusively and writes `size` bytes into it; a file cut
// short by a failed write is removed. `why` gets the reason of kFailed
// when it is known (null otherwise).
CreateResult createHostFile(const char* path, const void* bytes, size_t size, const char** why);

// False when standard output refused the bytes. No line ends are changed.
bool writeStandardOutput(const void* bytes, size_t size);

}  // namespace dos
