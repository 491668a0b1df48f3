#include "dos/windows_host.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

namespace dos::win {

bool toWide(const char* text, size_t length, wchar_t* out, size_t cap) {
  if (cap == 0 || length > static_cast<size_t>(INT32_MAX)) return false;
  if (length == 0) {
    out[0] = L'\0';
    return true;
  }
  const int n = static_cast<int>(length);
  int got = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, n, out, static_cast<int>(cap - 1));
  if (got <= 0 && GetLastError() == ERROR_NO_UNICODE_TRANSLATION) {
    got = MultiByteToWideChar(CP_ACP, 0, text, n, out, static_cast<int>(cap - 1));
  }
  if (got <= 0) return false;
  out[got] = L'\0';
  return true;
}

bool toUtf8(const wchar_t* text, size_t length, std::string* out) {
  out->clear();
  if (length == 0) return true;
  const int n = static_cast<int>(length);
  int need = WideCharToMultiByte(CP_UTF8, 0, text, n, nullptr, 0, nullptr, nullptr);
  if (need <= 0) return false;
  out->resize(static_cast<size_t>(need));
  return WideCharToMultiByte(CP_UTF8, 0, text, n, out->data(), need, nullptr, nullptr) == need;
}

bool toUtf8(const wchar_t* text, std::string* out) { return toUtf8(text, std::wcslen(text), out); }

int errnoOf(unsigned long winError) {
  switch (winError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_NOT_READY:
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    default:
      return EIO;
  }
}

int descriptorOf(void* handle, bool writable) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), (writable ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

int openReadDescriptor(const char* path, uint64_t* size) {
  wchar_t wide[kWidePath];
  if (!toWide(path, wide, kWidePath)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  HANDLE h = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    errno = errnoOf(GetLastError());
    return -1;
  }
  // Only a file on a disk: no device, pipe or console.
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(h);
    errno = EACCES;
    return -1;
  }
  if (size != nullptr) *size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return descriptorOf(h, false);
}

long readAt(int fd, void* buffer, size_t count, uint64_t offset) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) return -1;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const DWORD ask = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
  if (!ReadFile(h, buffer, ask, &got, &at)) return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  return static_cast<long>(got);
}

bool realPath(const char* path, std::string* out) {
  wchar_t wide[kWidePath];
  if (!toWide(path, wide, kWidePath)) return false;
  HANDLE h = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  wchar_t real[kWidePath];
  DWORD n = 0;
  if (h != INVALID_HANDLE_VALUE) {
    n = GetFinalPathNameByHandleW(h, real, kWidePath, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
  }
  if (n == 0 || n >= kWidePath) {
    if (h == INVALID_HANDLE_VALUE) return false;
    n = GetFullPathNameW(wide, kWidePath, real, nullptr);
    if (n == 0 || n >= kWidePath) return false;
  }
  const wchar_t* p = real;
  // "\\?\C:\DIR" is "C:\DIR"; "\\?\UNC\server\share" is "\\server\share".
  std::wstring text;
  if (std::wcsncmp(p, L"\\\\?\\UNC\\", 8) == 0) {
    text = L"\\\\";
    text += p + 8;
  } else if (std::wcsncmp(p, L"\\\\?\\", 4) == 0) {
    text = p + 4;
  } else {
    text = p;
  }
  // No separator at the end but the one of a drive's root.
  while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
  for (wchar_t& c : text) {
    if (c == L'/') c = L'\\';
  }
  return toUtf8(text.c_str(), text.size(), out);
}

bool isConsoleDescriptor(int fd) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

}  // namespace dos::win
