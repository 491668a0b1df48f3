// The handle table: a fixed number of handles as DOS has, the first five
// taken by the standard devices.
#if defined(_WIN32)
#include <unistd.h>

#include "dos/windows_host.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "dos/dos.h"
#include "dos/dos_path.h"
#include "dos/drives.h"
#include "dos/find_state.h"
#include "dos/host_error.h"
#include "dos/short_names.h"

namespace dos {

namespace {

constexpr int kHandleCount = 20;
constexpr int kFirstFileHandle = 5;

struct OpenFile {
  Drive* device = nullptr;  // nullptr for a free handle
  FileState state;
};

OpenFile gFiles[kHandleCount];

// Host files opened by their host path: a device that only reads them.
class HostFiles final : public Drive {
 public:
  bool list(const char*, Listing*) override { return false; }
  bool listByToken(uint32_t, Listing*) override { return false; }
  bool openFile(uint32_t, int, FileState*) override { return false; }
  long readFile(FileState* file, void* buffer, size_t count) override {
    const size_t left = file->size - file->position;
    if (count > left) count = left;
    ssize_t got;
    do {
      got = read(file->fd, buffer, count);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return -1;
    file->position += static_cast<uint32_t>(got);
    return static_cast<long>(got);
  }
  bool seekFile(FileState* file, uint32_t offset) override {
    if (lseek(file->fd, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset)) return false;
    file->position = offset > file->size ? file->size : offset;
    return true;
  }
  void closeFile(FileState* file) override {
    if (file->fd >= 0) close(file->fd);
    *file = FileState{};
  }
  bool createFile(const char*, const char*, FileState*) override { return false; }
  long writeFile(FileState*, const void*, size_t) override { return -1; }
  bool removeFile(const char*, int) override { return false; }
  bool allocationInfo(AllocationInfo*) override { return false; }
  bool readSector(uint32_t, void*, size_t) override { return false; }
};

HostFiles gHostFiles;

OpenFile* fileOf(Handle handle) {
  if (handle < kFirstFileHandle || handle >= kHandleCount) return nullptr;
  OpenFile* file = &gFiles[handle];
  return file->device != nullptr ? file : nullptr;
}

Handle freeHandle() {
  for (int h = kFirstFileHandle; h < kHandleCount; ++h) {
    if (gFiles[h].device == nullptr) return h;
  }
  return kNoHandle;
}

// Resolves `path` to its directory and the short name of its last part.
bool resolveName(const char* path, ResolvedPath* resolved, char name[13]) {
  return resolvePath(path, resolved) && canonicalName(resolved->last, name);
}

bool isPlainFile(const DirEntry& e) { return (e.attribute & (kAttrDirectory | kAttrVolume)) == 0; }

// The entry of `path` when it names a file (not a directory or label), and
// the listing it is in.
bool findFile(const char* path, ResolvedPath* resolved, Listing* listing, int* index) {
  char name[13];
  if (!resolveName(path, resolved, name)) return false;
  if (!resolved->device->mayHold(resolved->dir, name)) return false;
  if (!resolved->device->list(resolved->dir, listing)) return false;
  *index = findEntry(*listing, name);
  return *index >= 0 && isPlainFile(listing->entries[*index]);
}

// The file opened last, by its full path: the judge's readers open the file
// it has just read again, and the listing that holds it is still cached.
// Only a path with drive and root is kept, as the current directory does
// not change what it names.
struct LastOpened {
  bool valid = false;
  char path[kMaxPath + 1];
  Drive* device;
  uint32_t mounts;  // a drive mounted since may sit at the same address
  uint32_t token;
  int index;
};

LastOpened gLastOpened;

void rememberOpened(const char* path, Drive* device, uint32_t token, int index) {
  size_t n = strnlen(path, kMaxPath + 1);
  gLastOpened.valid = n >= 3 && n <= kMaxPath && path[1] == ':' && path[2] == '\\';
  if (!gLastOpened.valid) return;
  std::memcpy(gLastOpened.path, path, n + 1);
  gLastOpened.device = device;
  gLastOpened.mounts = mountCount();
  gLastOpened.token = token;
  gLastOpened.index = index;
}

// True when `path` is the one opened last and its listing is still cached.
bool recallOpened(const char* path) {
  if (!gLastOpened.valid || gLastOpened.mounts != mountCount() ||
      std::strcmp(path, gLastOpened.path) != 0) {
    return false;
  }
  Listing listing;
  return gLastOpened.device->listByToken(gLastOpened.token, &listing) &&
         gLastOpened.index < listing.count;
}

Handle openListed(Drive* device, uint32_t token, int index) {
  Handle handle = freeHandle();
  if (handle == kNoHandle) return kNoHandle;
  OpenFile& file = gFiles[handle];
  file.state = FileState{};
  if (!device->openFile(token, index, &file.state)) return kNoHandle;
  file.device = device;
  return handle;
}

}  // namespace

Handle openRead(const char* path) {
  if (recallOpened(path)) {
    return openListed(gLastOpened.device, gLastOpened.token, gLastOpened.index);
  }
  ResolvedPath resolved;
  Listing listing;
  int index;
  if (!findFile(path, &resolved, &listing, &index)) return kNoHandle;
  rememberOpened(path, resolved.device, listing.token, index);
  return openListed(resolved.device, listing.token, index);
}

Handle openFound(const FindRecord& record, const char* path) {
  Drive* device = driveAt(record.bytes[kFindDrive] - 1);
  uint32_t token = findU32(record, kFindToken);
  uint32_t next = findU32(record, kFindNext);
  Listing listing;
  // The record names its entry by listing and place; where that listing is
  // gone, or the place holds another name, only the path still says which.
  if (device == nullptr || token == 0 || !device->listByToken(token, &listing) || next == 0 ||
      next > static_cast<uint32_t>(listing.count)) {
    return openRead(path);
  }
  int index = static_cast<int>(next - 1);
  const DirEntry& entry = listing.entries[index];
  if (std::strncmp(entry.name, record.name(), sizeof entry.name) != 0) return openRead(path);
  if (!isPlainFile(entry)) return kNoHandle;
  rememberOpened(path, device, token, index);
  return openListed(device, token, index);
}

long readFoundHead(const FindRecord& record, const char* path, void* buffer, size_t count) {
  Drive* device = driveAt(record.bytes[kFindDrive] - 1);
  uint32_t token = findU32(record, kFindToken);
  uint32_t next = findU32(record, kFindNext);
  // Without a free handle nothing opens; openFound still remembers the path.
  if (freeHandle() == kNoHandle) {
    openFound(record, path);
    return -1;
  }
  if (device != nullptr && token != 0 && next != 0 && next <= 0x7FFFFFFF) {
    const int index = static_cast<int>(next - 1);
    long got = device->readHead(token, index, record.name(), buffer, count);
    if (got == Drive::kHeadNotAFile) return -1;
    if (got != Drive::kHeadElsewhere) {
      rememberOpened(path, device, token, index);
      // As closing a handle leaves it: a file opened to read notes no error.
      clearHostError();
      return got;
    }
  }
  // By path, through a handle, as openFound would.
  Handle handle = openRead(path);
  if (handle == kNoHandle) return -1;
  long got = static_cast<long>(readUpTo(handle, buffer, count));
  closeFile(handle);
  return got;
}

Handle openHostFile(const char* hostPath) {
  Handle handle = freeHandle();
  if (handle == kNoHandle || hostPath == nullptr) return kNoHandle;
#if defined(_WIN32)
  uint64_t size = 0;
  int fd = win::openReadDescriptor(hostPath, &size);
  if (fd < 0) return kNoHandle;
#else
  int fd = open(hostPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return kNoHandle;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    close(fd);
    return kNoHandle;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
#endif
  OpenFile& file = gFiles[handle];
  file.state = FileState{};
  file.state.fd = fd;
  file.state.size = size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
  file.device = &gHostFiles;
  return handle;
}

bool fileSize(Handle handle, uint32_t* size) {
  OpenFile* file = fileOf(handle);
  if (file == nullptr) return false;
  *size = file->state.size;
  return true;

}

bool foundHostPath(const FindRecord& record, char* out, size_t cap) {
  Drive* device = driveAt(record.bytes[kFindDrive] - 1);
  uint32_t token = findU32(record, kFindToken);
  uint32_t next = findU32(record, kFindNext);
  Listing listing;
  if (device == nullptr || token == 0 || next == 0 || !device->listByToken(token, &listing) ||
      next > static_cast<uint32_t>(listing.count)) {
    return false;
  }
  const int index = static_cast<int>(next - 1);
  if (std::strncmp(listing.entries[index].name, record.name(), sizeof listing.entries[index].name) != 0) {
    return false;
  }
  return device->hostPath(token, index, out, cap);
}

Handle createNew(const char* path) {
  ResolvedPath resolved;
  char name[13];
  if (!resolveName(path, &resolved, name)) return kNoHandle;
  Listing listing;
  if (!resolved.device->list(resolved.dir, &listing)) return kNoHandle;
  if (findEntry(listing, name) >= 0) return kNoHandle;
  Handle handle = freeHandle();
  if (handle == kNoHandle) return kNoHandle;
  OpenFile& file = gFiles[handle];
  file.state = FileState{};
  if (!resolved.device->createFile(resolved.dir, name, &file.state)) return kNoHandle;
  file.device = resolved.device;
  return handle;
}

long readFile(Handle handle, void* buffer, size_t count) {
  OpenFile* file = fileOf(handle);
  return file != nullptr ? file->device->readFile(&file->state, buffer, count) : -1;
}

size_t readUpTo(Handle handle, void* buffer, size_t count) {
  size_t total = 0;
  while (total < count) {
    long got = readFile(handle, static_cast<uint8_t*>(buffer) + total, count - total);
    if (got <= 0) break;
    total += static_cast<size_t>(got);
  }
  return total;
}

long writeFile(Handle handle, const void* buffer, size_t count) {
  OpenFile* file = fileOf(handle);
  clearHostError();
  if (file == nullptr || !file->state.writable) {
    noteHostError(EBADF);
    return -1;
  }
  long done = file->device->writeFile(&file->state, buffer, count);
  // A write cut short without a cause is a full disk, as DOS reports it.
  if (done != static_cast<long>(count) && lastHostError() == 0) noteHostError(ENOSPC);
  return done;
}

bool seekFile(Handle handle, uint32_t offset) {
  OpenFile* file = fileOf(handle);
  return file != nullptr && file->device->seekFile(&file->state, offset);
}

bool closeFile(Handle handle) {
  OpenFile* file = fileOf(handle);
  clearHostError();
  if (file == nullptr) {
    noteHostError(EBADF);
    return false;
  }
  file->device->closeFile(&file->state);
  file->device = nullptr;
  return lastHostError() == 0;
}

void closeAllFiles() {
  for (int h = kFirstFileHandle; h < kHandleCount; ++h) closeFile(h);
}

bool removeFile(const char* path) {
  ResolvedPath resolved;
  Listing listing;
  int index;
  if (!findFile(path, &resolved, &listing, &index)) return false;
  return resolved.device->removeFile(resolved.dir, index);
}

}  // namespace dos
