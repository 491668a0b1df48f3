#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dos/host_file.h"
#include "dos/windows_host.h"

namespace dos {

const char* readWholeHostFile(const char* path, size_t limit, std::string* out) {
  int fd = win::openReadDescriptor(path);
  if (fd < 0) return errno == EACCES ? "not a regular file" : std::strerror(errno);
  out->resize(limit + 1);
  size_t n = 0;
  while (n < out->size()) {
    const int got = _read(fd, out->data() + n, static_cast<unsigned>(out->size() - n));
    if (got < 0) {
      const char* why = std::strerror(errno);
      _close(fd);
      return why;
    }
    if (got == 0) break;
    n += static_cast<size_t>(got);
  }
  _close(fd);
  out->resize(n);
  return nullptr;
}

CreateResult createHostFile(const char* path, const void* bytes, size_t size, const char** why) {
  *why = nullptr;
  wchar_t wide[win::kWidePath];
  if (!win::toWide(path, wide, win::kWidePath)) {
    *why = std::strerror(ENAMETOOLONG);
    return CreateResult::kFailed;
  }
  HANDLE h = CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const int error = win::errnoOf(GetLastError());
    if (error == EEXIST) return CreateResult::kExists;
    *why = std::strerror(error);
    return CreateResult::kFailed;
  }
  const auto* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < size) {
    DWORD put = 0;
    if (!WriteFile(h, p + done, static_cast<DWORD>(size - done), &put, nullptr) || put == 0) break;
    done += put;
  }
  const bool ok = CloseHandle(h) && done == size;
  if (!ok) {
    DeleteFileW(wide);  // our own half-written file
    return CreateResult::kFailed;
  }
  return CreateResult::kWritten;
}

bool writeStandardOutput(const void* bytes, size_t size) {
  std::fflush(stdout);
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  const auto* p = static_cast<const char*>(bytes);
  while (size > 0) {
    DWORD put = 0;
    const DWORD ask = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    if (h == INVALID_HANDLE_VALUE || !WriteFile(h, p, ask, &put, nullptr)) return false;
    p += put;
    size -= put;
  }
  return true;
}

}  // namespace dos
