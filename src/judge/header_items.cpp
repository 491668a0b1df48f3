#include "judge/header_items.h"

#include <cstring>

#include "dos/dos.h"

namespace {

constexpr size_t kTailBlock = 2048;
constexpr size_t kWindowSize = 2064;
constexpr size_t kWindowOverlap = 16;  // a marker and its text need at most 8

void setText(char* dest, const char* text) { std::memcpy(dest, text, std::strlen(text) + 1); }

// True when every byte from the current position to the end of the file is
// zero. A read error counts as the end: the verdict then stays "Nu".
bool tailIsZero(dos::Handle handle) {
  uint8_t block[kTailBlock];
  for (;;) {
    long got = dos::readFile(handle, block, sizeof block);
    if (got <= 0) return true;
    for (long i = 0; i < got; ++i) {
      if (block[i] != 0) return false;
    }
  }
}

// A version of one digit before the point lines up with one of two digits.
// At most five characters are kept: the text is copied byte by byte, as a
// library call costs more than the few bytes.
void shapeVersion(char* ver, const char* text, size_t length) {
  size_t n = 0;
  if (length >= 2 && text[1] == '.') ver[n++] = ' ';
  for (size_t i = 0; i < length && n < 5; ++i) ver[n++] = text[i];
  if (n >= 1 && ver[0] == '.') ver[0] = ' ';
  ver[n] = '\0';
}

enum class WindowResult { Taken, Deferred, None };

// Looks for the marker in one window; on a match whose text lies inside the
// window (or that meets the end of the file) shapes it into `ver`.
WindowResult searchWindow(char* ver, const uint8_t* window, size_t length, bool full,
                          const char* marker, size_t markerLength, size_t chars) {
  if (markerLength > length) return WindowResult::None;
  const uint8_t first = static_cast<uint8_t>(marker[0]);
  const size_t lastStart = length - markerLength;
  // Only positions holding the marker's first byte can start a match; memchr
  // finds them far faster than a compare at every byte.
  for (size_t pos = 0; pos <= lastStart; ++pos) {
    const void* hit = std::memchr(window + pos, first, lastStart - pos + 1);
    if (hit == nullptr) break;
    pos = static_cast<size_t>(static_cast<const uint8_t*>(hit) - window);
    if (std::memcmp(window + pos + 1, marker + 1, markerLength - 1) != 0) continue;
    size_t textStart = pos + markerLength;
    if (full && textStart + chars > length) return WindowResult::Deferred;
    size_t take = 0;
    while (take < chars && textStart + take < length && window[textStart + take] != 0) ++take;
    shapeVersion(ver, reinterpret_cast<const char*>(window + textStart), take);
    return WindowResult::Taken;
  }
  return WindowResult::None;
}

}  // namespace

int compareBytes(const void* a, const void* b, size_t count) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < count; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

void copyBytes(void* dest, const void* src, size_t count) {
  if (count > 0) std::memcpy(dest, src, count);
}

void checkSize(char* verdict, const char* fullPath, uint32_t dirSize, uint32_t recorded) {
  setText(verdict, "  ");
  int32_t d = static_cast<int32_t>(dirSize);
  int32_t r = static_cast<int32_t>(recorded);
  if (r == 0) {
    setText(verdict, "no");
    return;
  }
  if (r == d) {
    setText(verdict, "OK");
    return;
  }
  if (r < 0 || r > d) {
    setText(verdict, "Er");
    return;
  }
  // The file is longer than its header says; only zero bytes may follow.
  setText(verdict, "Nu");
  dos::Handle handle = dos::openRead(fullPath);
  if (handle == dos::kNoHandle) return;
  if (dos::seekFile(handle, recorded) && !tailIsZero(handle)) setText(verdict, "Er");
  dos::closeFile(handle);
}

void searchVersion(char* ver, const char* fullPath, int64_t start, const char* marker,
                   int chars) {
  setText(ver, "*****");
  size_t markerLength = std::strlen(marker);
  size_t wanted = chars > 0 ? static_cast<size_t>(chars) : 0;
  // The overlap between windows must hold a marker with its whole text.
  if (markerLength == 0 || markerLength + wanted > kWindowOverlap) return;
  if (start < 0) start = 0;  // a file shorter than the distance from its end
  if (start > UINT32_MAX) return;
  dos::Handle handle = dos::openRead(fullPath);
  if (handle == dos::kNoHandle) return;
  uint32_t position = static_cast<uint32_t>(start);
  uint8_t window[kWindowSize];
  while (dos::seekFile(handle, position)) {
    long got = dos::readFile(handle, window, sizeof window);
    if (got <= 0) break;
    size_t length = static_cast<size_t>(got);
    bool full = length == kWindowSize;
    WindowResult result = searchWindow(ver, window, length, full, marker, markerLength, wanted);
    if (result == WindowResult::Taken || !full) break;
    uint32_t step = static_cast<uint32_t>(kWindowSize - kWindowOverlap);
    if (position > UINT32_MAX - step) break;
    position += step;
  }
  dos::closeFile(handle);
}

namespace {

// Printable: from 0x20 on, but not 0x7F to 0xA0 nor from 0xE0 on.
struct PrintableTable {
  bool printable[256];
};
constexpr PrintableTable printableTable() {
  PrintableTable table{};
  for (int b = 0; b < 256; ++b) table.printable[b] = b >= 0x20 && !(b >= 0x7F && b <= 0xA0) && b < 0xE0;
  return table;
}
constexpr PrintableTable kPrintable = printableTable();

}  // namespace

void printableCopy(char* dest, const uint8_t* src, size_t count, char fill) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t b = src[i];
    dest[i] = kPrintable.printable[b] ? static_cast<char>(b) : fill;
  }
  dest[count] = '\0';
}
