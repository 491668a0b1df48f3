#include "listing/rows.h"

#include <cstdint>
#include <cstring>

#include "judge/header_items.h"
#include "main/paged_console.h"
#include "main/texts.h"

namespace {

struct Layout {
  const char* key;
  const char* header;
  const char* rule;
};

const Layout kLayouts[] = {
    {"urav",
     "  Filename       Size     Dir-Date   Up-Date   Ver.  InnerVer.      Title",
     "------------  ----------  --------  --------  -----  --------  ---------------"},
    {"titl",
     "  Filename     Size     Date    Time                  Title",
     "------------ -------- -------- -----  ----------------------------------------"},
    {"dump",
     "  Filename   +0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F     < ASCII >",
     "-----------  -----------------------------------------------  ----------------"},
    {"jarc",
     "    Name      Original   Packed    Ratio    Date      Time    Type",
     "------------  --------  --------  ------  --------  --------  -----"},
};
constexpr char kShortJarcRule[] = "------------  --------  --------  ------  --------  --------";

const Layout* findLayout(const char* key) {
  for (const Layout& layout : kLayouts) {
    if (std::strcmp(layout.key, key) == 0) return &layout;
  }
  return nullptr;
}

void writeText(const char* text) { writeOut(text, std::strlen(text)); }

bool isLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The Up-Date column: none, a date stored as plain numbers, or one in BCD
// (whose hex digits are the date's digits).
void printUpdateDate(const uint8_t* header) {
  static constexpr uint8_t kNoDate[3] = {0, 0, 0};
  if (compareBytes(header + 21, kNoDate, 3) == 0) {
    writeText("    -  -    ");
  } else if (header[21] >= 0x50 && header[21] <= 0x63) {
    printOut(" (%02d-%02d-%02d) ", header[21], header[22], header[23]);
  } else {
    printOut("  %02X-%02X-%02X  ", header[21], header[22], header[23]);
  }
}

void printUnifiedColumns(const FileEntry& entry) {
  const uint8_t* header = entry.header;
  printOut("%-2.2s%8.8s  %-8.8s", entry.sizeVerdict, entry.sizeText, entry.dateText);
  printUpdateDate(header);
  if (header[28] == 0 && header[29] == 0) {
    writeText("  .   ");
  } else {
    printOut("%02X.%02X ", header[29], header[28]);
  }
  printOut(" %02X(%02X)%02X ", header[18], header[19], header[20]);
  writeText(entry.kind == kKindUnifiedOld ? text::kKindTwoMark : " ");
  printField(entry.title, 15, dos::Stream::Out);
}

bool isAtok7ASystem(int kind) { return kind >= 33 && kind <= 35; }
bool hasFoundTitle(int kind) { return kind == 17 || kind == 18; }

}  // namespace

void printListHeader(const char* key, int header, int ruleKind) {
  const Layout* layout = findLayout(key);
  if (header == 1) {
    if (layout != nullptr) writeText(layout->header);
    pagedNewline(1);
  }
  if (ruleKind == 1) {
    if (layout != nullptr) writeText(layout->rule);
    pagedNewline(1);
  } else if (ruleKind == 2 && std::strcmp(key, "jarc") == 0) {
    writeText(kShortJarcRule);
    pagedNewline(1);
  }
}

int printVersionRow(const FileEntry& entry) {
  printOut("%-8.8s%-4.4s  ", entry.name, entry.ext);
  if (entry.kind == kKindDirectory) {
    printOut("%-10.10s  %-8.8s", entry.sizeText, entry.dateText);
  } else if (entry.kind == kKindUnified || entry.kind == kKindUnifiedOld) {
    printUnifiedColumns(entry);
  } else if (isAtok7ASystem(entry.kind)) {
    printOut("%-2.2s%8.8s  %-8.8s  %-8.8s  %-5.5s  %-8.8s  %-.16s", entry.sizeVerdict,
             entry.sizeText, entry.dateText, entry.upDateText, entry.ver, entry.innerVer,
             entry.title);
  } else {
    printOut("%10.10s  %-8.8s  %-8.8s  %-5.5s  %-8.8s  ", entry.sizeText, entry.dateText,
             entry.upDateText, entry.ver, entry.innerVer);
    if (hasFoundTitle(entry.kind)) {
      printField(entry.title, 15, dos::Stream::Out);
    } else {
      printOut("%-.16s", entry.title);
    }
  }
  pagedNewline(1);
  return 1;
}

int printTitleRow(const FileEntry& entry) {
  printOut("%-8.8s%-4.4s %8.8s %-8.8s %-5.5s ", entry.name, entry.ext, entry.sizeText,
           entry.dateText, entry.timeText);
  writeText(entry.kind == kKindUnifiedOld ? text::kKindTwoMark : " ");
  printField(entry.title, 40, dos::Stream::Out);
  pagedNewline(1);
  return 1;
}

void printField(const char* text, size_t width, dos::Stream stream) {
  // The bytes written are always a prefix of the text: find where it ends.
  size_t n = 0;
  bool previousStarted = false;
  while (n < width && text[n] != '\0') {
    bool starts = !previousStarted && isLeadByte(static_cast<uint8_t>(text[n]));
    if (starts && n == width - 1) break;
    previousStarted = starts;
    ++n;
  }
  if (stream == dos::Stream::Out) {
    writeOut(text, n);
  } else {
    writeErr(text, n);
  }
}
