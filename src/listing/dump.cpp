#include "listing/dump.h"

#include "listing/text_writer.h"
#include "main/paged_console.h"

namespace {

constexpr int kBytesPerLine = 16;
constexpr int kDefaultLength = 80;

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
  static const char kDigits[] = "0123456789ABCDEF";
  char cells[kBytesPerLine * 3];
  for (size_t i = 0; i < kBytesPerLine; ++i) {
    char* cell = cells + 3 * i;
    cell[0] = ' ';
    cell[1] = i < count ? kDigits[bytes[i] >> 4] : ' ';
    cell[2] = i < count ? kDigits[bytes[i] & 0x0F] : ' ';
  }
  writeOut(cells, sizeof cells);
}

int printDumpRows(const FileEntry& entry, const HeadBuffer& head, int requestedLength) {
  printOut("%-7.8s%-4.4s", entry.name, entry.ext);
  pagedNewline(1);
  if (entry.kind == kKindUnreadable) {
    printOut("      0000 : %s", entry.title);
    pagedNewline(1);
    return 1;
  }
  const int bytesRead = head.length < 0 ? 0 : head.length > kHeadBufferSize ? kHeadBufferSize : head.length;
  const int size = dumpSize(entry, bytesRead, requestedLength);
  const int lines = (size + kBytesPerLine - 1) / kBytesPerLine;
  const TextTarget out = consoleTarget(dos::Stream::Out);
  writeTextBytes(nullptr, 0, 0, '\0', out);
  char carried = ' ';
  for (int n = 0; n < lines; ++n) {
    const int offset = kBytesPerLine * n;
    const int count = size - offset < kBytesPerLine ? size - offset : kBytesPerLine;
    printOut("      %04X :", static_cast<unsigned>(offset));
    printHexCells(head.bytes + offset, static_cast<size_t>(count));
    const char lead[2] = {' ', carried};
    writeOut(lead, sizeof lead);
    // The byte after the line may be consulted only when the judge read it.
    const size_t readAhead = static_cast<size_t>(bytesRead - (offset + count));
    carried = writeTextBytes(head.bytes + offset, static_cast<size_t>(count), readAhead, '.', out);
    pagedNewline(1);
  }
  return 1;
}
