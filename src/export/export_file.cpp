#include "export/export_file.h"

void exportFile(const char*, const char*, const RunCounters&) {}
