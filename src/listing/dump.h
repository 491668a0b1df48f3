// The hex dump of the head of a file (/D).
//
//   printDumpRows    the name line and the lines of 16 bytes; returns 1
#pragma once

#include "judge/file_entry.h"

// requestedLength: 80 to 2048 bytes, from the switch's hexadecimal argument.
int printDumpRows(const FileEntry& entry, const HeadBuffer& head, int requestedLength);
