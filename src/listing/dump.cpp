#include "listing/dump.h"

#include <cstring>

#include "listing/text_writer.h"
#include "main/paged_console.h"

namespace {

constexpr int kBytesPerLine = 16;
constexpr int kDefaultLength = 80;
constexpr size_t kOffsetLength = 12;  // "      0000 :"
constexpr size_t kCellsLength = kBytesPerLine * 3;
constexpr size_t kLineLength = kOffsetLength + kCellsLength + 2 + kBytesPerLine;

struct HexPairs {
  char pair[256][2];
};

constexpr HexPairs makeHexPairs() {
  constexpr char kDigits[] = "0123456789ABCDEF";
  HexPairs table{};
  for (int b = 0; b < 256; ++b) {
    table.pair[b][0] = kDigits[b >> 4];
    table.pair[b][1] = kDigits[b & 15];
  }
  return table;
}

constexpr HexPairs kHexPairs = makeHexPairs();

// 16 cells of " %02X", blanks past `count`.
void formatHexCells(char* cells, const uint8_t* bytes, size_t count) {
  if (count > kBytesPerLine) count = kBytesPerLine;
  std::memset(cells, ' ', kCellsLength);
  for (size_t i = 0; i < count; ++i) std::memcpy(cells + 3 * i + 1, kHexPairs.pair[bytes[i]], 2);
}

// The dump size: the request when it is above the default, never more than
// the file holds nor more than the judge read of it.
int dumpSize(const FileEntry& entry, int bytesRead, int requestedLength) {
  long size = requestedLength > kDefaultLength ? requestedLength : kDefaultLength;
  if (entry.findRecord.size() < static_cast<uint32_t>(size)) size = entry.findRecord.size();
  if (size > bytesRead) size = bytesRead;
  return static_cast<int>(size);
}

}  // namespace

void printHexCells(const uint8_t* bytes, size_t count) {
  char cells[kCellsLength];
  formatHexCells(cells, bytes, count);
  writeOut(cells, sizeof cells);
}

int printDumpRows(const FileEntry& entry, const HeadBuffer& head, int requestedLength) {
  char line[kLineLength];
  // "%-7.8s%-4.4s": the name may run one byte past its column.
  const size_t nameLength = strnlen(entry.name, 8);
  std::memcpy(line, entry.name, nameLength);
  const size_t used = nameLength < 7 ? 7 : nameLength;
  std::memset(line + nameLength, ' ', used - nameLength);
  const size_t extLength = strnlen(entry.ext, 4);
  std::memcpy(line + used, entry.ext, extLength);
  std::memset(line + used + extLength, ' ', 4 - extLength);
  writeOut(line, used + 4);
  pagedNewline(1);
  if (entry.kind == kKindUnreadable) {
    printOut("      0000 : %s", entry.title);
    pagedNewline(1);
    return 1;
  }
  const int bytesRead = head.length < 0 ? 0 : head.length > kHeadBufferSize ? kHeadBufferSize : head.length;
  const int size = dumpSize(entry, bytesRead, requestedLength);
  const int lines = (size + kBytesPerLine - 1) / kBytesPerLine;
  size_t none = 0;
  textBytesInto(nullptr, &none, nullptr, 0, 0, '\0');  // a new file starts with no character open
  char carried = ' ';
  static const char kDigits[] = "0123456789ABCDEF";
  std::memcpy(line, "      0000 :", kOffsetLength);
  for (int n = 0; n < lines; ++n) {
    const int offset = kBytesPerLine * n;
    const int count = size - offset < kBytesPerLine ? size - offset : kBytesPerLine;
    // "%04X": offsets stay below 0x10000 (the head holds 2,048 bytes).
    line[6] = kDigits[(offset >> 12) & 15];
    line[7] = kDigits[(offset >> 8) & 15];
    line[8] = kDigits[(offset >> 4) & 15];
    line[9] = kDigits[offset & 15];
    formatHexCells(line + kOffsetLength, head.bytes + offset, static_cast<size_t>(count));
    char* text = line + kOffsetLength + kCellsLength;
    text[0] = ' ';
    text[1] = carried;
    // The byte after the line may be consulted only when the judge read it.
    const size_t readAhead = static_cast<size_t>(bytesRead - (offset + count));
    size_t textLength = 0;
    carried = textBytesInto(text + 2, &textLength, head.bytes + offset, static_cast<size_t>(count), readAhead, '.');
    writeOut(line, kOffsetLength + kCellsLength + 2 + textLength);
    pagedNewline(1);
  }
  return 1;
}
