// What the Windows twins of the host modules share (Windows builds only):
// host paths stay UTF-8 inside the program, as on Linux, and become UTF-16
// at the call.
//
//   toWide / toUtf8      UTF-8 and UTF-16 texts, into fixed room
//   errnoOf              a Win32 error as the errno the messages know
//   openReadDescriptor   a regular file opened read-only as a C runtime descriptor
//   descriptorOf         a Win32 handle made a C runtime descriptor
//   readAt               a positioned read, as pread(2)
//   realPath             the final path of a file or directory, links resolved
//   isConsoleDescriptor  a descriptor that is a real console (not a pipe, a file or NUL)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dos::win {

// Room for the host paths the program handles, in UTF-16 units.
inline constexpr size_t kWidePath = 4096;

// UTF-8 to UTF-16, NUL-terminated; text that is no UTF-8 is taken in the
// ANSI code page. False when it does not fit.
bool toWide(const char* text, size_t length, wchar_t* out, size_t cap);
inline bool toWide(const char* text, wchar_t* out, size_t cap) {
  return toWide(text, std::char_traits<char>::length(text), out, cap);
}
// UTF-16 to UTF-8.
bool toUtf8(const wchar_t* text, size_t length, std::string* out);
bool toUtf8(const wchar_t* text, std::string* out);

int errnoOf(unsigned long winError);

// A regular file opened for reading, shared with other readers and writers;
// -1 (errno set) when it cannot be or is no regular file. `size` gets its
// size when it is not null.
int openReadDescriptor(const char* path, uint64_t* size = nullptr);
// The descriptor of `handle`, which it takes over; -1 when none is left.
int descriptorOf(void* handle, bool writable);

long readAt(int fd, void* buffer, size_t count, uint64_t offset);

bool realPath(const char* path, std::string* out);

bool isConsoleDescriptor(int fd);

}  // namespace dos::win
