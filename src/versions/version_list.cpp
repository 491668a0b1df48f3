#include "versions/version_list.h"

void loadVersionList(const char*) {}
