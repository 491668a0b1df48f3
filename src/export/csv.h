// The CSV form of the export file (every other extension): a title line and
// one line of 26 fields per record, lines ended by CR LF.
//
//   writeCsv(Open, fileName)        creates the file, writes the title line; 0 when it cannot
//   writeCsv(Record, -, entry, head) one record line
//   writeCsv(Close)                 closes the file
#pragma once

#include "export/export_mode.h"
#include "judge/file_entry.h"

// The file is created only when no entry of that name exists. A double
// quote inside a quoted field is written twice.
int writeCsv(ExportMode mode, const char* fileName, const FileEntry* entry, const HeadBuffer* head);
