#include "archive/archive_lister.h"

void archiveLister(const char*) {}
