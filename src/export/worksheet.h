// The worksheet form of the export file (extensions WJ2 and WJ1).
//
//   writeWorksheet(Open, fileName)        creates the file; 0 when it cannot
//   writeWorksheet(Record, -, entry, head) one record
//   writeWorksheet(Close)                 finishes and closes the file
#pragma once

#include "export/export_mode.h"
#include "judge/file_entry.h"

int writeWorksheet(ExportMode mode, const char* fileName, const FileEntry* entry, const HeadBuffer* head);
