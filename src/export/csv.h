// The CSV form of the export file (every other extension).
//
//   writeCsv(Open, fileName)        creates the file; 0 when it cannot
//   writeCsv(Record, -, entry, head) one record
//   writeCsv(Close)                 finishes and closes the file
#pragma once

#include "export/export_mode.h"
#include "judge/file_entry.h"

int writeCsv(ExportMode mode, const char* fileName, const FileEntry* entry, const HeadBuffer* head);
