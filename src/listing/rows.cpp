#include "listing/rows.h"

#include <cstdint>
#include <cstring>

#include "dos/cp932.h"
#include "judge/header_items.h"
#include "listing/row_buffer.h"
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

// How many bytes of `text` a field of `width` shows: never the first byte of
// a double-byte character without its second.
size_t fieldLength(const char* text, size_t width) {
  size_t n = 0;
  bool previousStarted = false;
  while (n < width && text[n] != '\0') {
    bool starts = !previousStarted && dos::isLeadByte(static_cast<uint8_t>(text[n]));
    if (starts && n == width - 1) break;
    previousStarted = starts;
    ++n;
  }
  return n;
}

void field(RowBuffer* row, const char* text, size_t width) { row->bytes(text, fieldLength(text, width)); }

// The Up-Date column: none, a date stored as plain numbers, or one in BCD
// (whose hex digits are the date's digits).
void printUpdateDate(RowBuffer* row, const uint8_t* header) {
  static constexpr uint8_t kNoDate[3] = {0, 0, 0};
  if (compareBytes(header + 21, kNoDate, 3) == 0) {
    row->text("    -  -    ");
  } else if (header[21] >= 0x50 && header[21] <= 0x63) {
    row->text(" (");
    row->decimal2(header[21]);
    row->text("-");
    row->decimal2(header[22]);
    row->text("-");
    row->decimal2(header[23]);
    row->text(") ");
  } else {
    row->text("  ");
    row->hex2(header[21]);
    row->text("-");
    row->hex2(header[22]);
    row->text("-");
    row->hex2(header[23]);
    row->text("  ");
  }
}

void printUnifiedColumns(RowBuffer* row, const FileEntry& entry) {
  const uint8_t* header = entry.header;
  row->padded(entry.sizeVerdict, 2, true);
  row->padded(entry.sizeText, 8, false);
  row->text("  ");
  row->padded(entry.dateText, 8, true);
  printUpdateDate(row, header);
  if (header[28] == 0 && header[29] == 0) {
    row->text("  .   ");
  } else {
    row->hex2(header[29]);
    row->text(".");
    row->hex2(header[28]);
    row->text(" ");
  }
  row->text(" ");
  row->hex2(header[18]);
  row->text("(");
  row->hex2(header[19]);
  row->text(")");
  row->hex2(header[20]);
  row->text(" ");
  row->text(entry.kind == kKindUnifiedOld ? text::kKindTwoMark : " ");
  field(row, entry.title, 15);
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
  RowBuffer row;
  row.padded(entry.name, 8, true);
  row.padded(entry.ext, 4, true);
  row.text("  ");
  if (entry.kind == kKindDirectory) {
    row.padded(entry.sizeText, 10, true);
    row.text("  ");
    row.padded(entry.dateText, 8, true);
  } else if (entry.kind == kKindUnified || entry.kind == kKindUnifiedOld) {
    printUnifiedColumns(&row, entry);
  } else {
    if (isAtok7ASystem(entry.kind)) {
      row.padded(entry.sizeVerdict, 2, true);
      row.padded(entry.sizeText, 8, false);
    } else {
      row.padded(entry.sizeText, 10, false);
    }
    row.text("  ");
    row.padded(entry.dateText, 8, true);
    row.text("  ");
    row.padded(entry.upDateText, 8, true);
    row.text("  ");
    row.padded(entry.ver, 5, true);
    row.text("  ");
    row.padded(entry.innerVer, 8, true);
    row.text("  ");
    if (hasFoundTitle(entry.kind)) {
      field(&row, entry.title, 15);
    } else {
      row.cut(entry.title, 16);
    }
  }
  row.flush();
  pagedNewline(1);
  return 1;
}

int printTitleRow(const FileEntry& entry) {
  RowBuffer row;
  row.padded(entry.name, 8, true);
  row.padded(entry.ext, 4, true);
  row.text(" ");
  row.padded(entry.sizeText, 8, false);
  row.text(" ");
  row.padded(entry.dateText, 8, true);
  row.text(" ");
  row.padded(entry.timeText, 5, true);
  row.text(" ");
  row.text(entry.kind == kKindUnifiedOld ? text::kKindTwoMark : " ");
  field(&row, entry.title, 40);
  row.flush();
  pagedNewline(1);
  return 1;
}

void printField(const char* text, size_t width, dos::Stream stream) {
  size_t n = fieldLength(text, width);
  if (stream == dos::Stream::Out) {
    writeOut(text, n);
  } else {
    writeErr(text, n);
  }
}
