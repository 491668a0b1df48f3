#include "export/csv.h"

int writeCsv(ExportMode, const char*, const FileEntry*, const HeadBuffer*) { return 0; }
