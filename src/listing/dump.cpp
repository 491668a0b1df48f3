#include "listing/dump.h"

int printDumpRows(const FileEntry&, const HeadBuffer&, int) { return 0; }
