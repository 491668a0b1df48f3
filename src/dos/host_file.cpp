#include "dos/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dos {

const char* readWholeHostFile(const char* path, size_t limit, std::string* out) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return "not a regular file";
  }
  out->resize(limit + 1);
  size_t n = 0;
  while (n < out->size()) {
    ssize_t got = read(fd, out->data() + n, out->size() - n);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const char* why = std::strerror(errno);
      close(fd);
      return why;
    }
    if (got == 0) break;
    n += static_cast<size_t>(got);
  }
  close(fd);
  out->resize(n);
  return nullptr;
}

CreateResult createHostFile(const char* path, const void* bytes, size_t size, const char** why) {
  *why = nullptr;
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return CreateResult::kExists;
    *why = std::strerror(errno);
    return CreateResult::kFailed;
  }
  const auto* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = done == size && close(fd) == 0;
  if (!ok) {
    unlink(path);  // our own half-written file
    return CreateResult::kFailed;
  }
  return CreateResult::kWritten;
}

bool writeStandardOutput(const void* bytes, size_t size) {
  return std::fwrite(bytes, 1, size, stdout) == size && std::fflush(stdout) == 0;
}

}  // namespace dos
