// The second half of the judge: the kinds told by extension, name and fixed
// head bytes, for files that are not in the unified format.
//
//   judgeSpecialKinds   sets kind and texts; kind -2 when nothing matches
#pragma once

#include "judge/file_entry.h"

// `entry` holds the judge's defaults; `head` the bytes read of the file.
void judgeSpecialKinds(FileEntry* entry, const HeadBuffer& head, const char* fullPath);
