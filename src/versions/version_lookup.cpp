#include "versions/version_lookup.h"

void lookUpVersion(const FileEntry&) {}
void reportUnknownVersions() {}
