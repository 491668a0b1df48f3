#include "judge/special_kinds.h"

// No special kind is told apart yet: every such file keeps the defaults.
void judgeSpecialKinds(FileEntry* entry, const HeadBuffer& /*head*/, const char* /*fullPath*/) {
  entry->kind = kKindUnknown;
}
