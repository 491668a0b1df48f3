// The worksheet form of the export file (extensions WJ2 and WJ1): records of
// opcode, body length and body in the Lotus worksheet layout.
//
//   writeWorksheet(Open, fileName)        creates the file; 0 when it cannot
//   writeWorksheet(Record, -, entry, head) one row; 0 when it was not written
//   writeWorksheet(Close)                 EOF, width of "Dir", closes the file
//   worksheetRowsLeftOut                  records refused for the row limit
//   doubleOfLong                          the IEEE 754 bytes of a count
#pragma once

#include <cstdint>

#include "export/export_mode.h"
#include "judge/file_entry.h"

// The file is created only when no entry of that name exists.
int writeWorksheet(ExportMode mode, const char* fileName, const FileEntry* entry, const HeadBuffer* head);

// Rows are signed 16-bit: records past row 32767 are refused, not wrapped.
inline constexpr int kLastWorksheetRow = 32767;
long worksheetRowsLeftOut();

struct DoubleBytes {
  uint8_t bytes[8];  // little-endian
};
// The double of `value` when it is above 0, else 0.0.
DoubleBytes doubleOfLong(int32_t value);
