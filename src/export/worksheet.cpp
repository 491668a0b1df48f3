#include "export/worksheet.h"

int writeWorksheet(ExportMode, const char*, const FileEntry*, const HeadBuffer*) { return 0; }
