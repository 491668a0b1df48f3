// The hex dump of the head of a file (/D).
//
//   printDumpRows    the name line and the lines of 16 bytes; returns 1
//   printHexCells    16 cells of " %02X", blanks past `count`
#pragma once

#include <cstddef>
#include <cstdint>

#include "judge/file_entry.h"

// requestedLength: 80 to 2048 bytes, from the switch's hexadecimal argument.
// Only the bytes the judge read are shown, at most the file's size.
int printDumpRows(const FileEntry& entry, const HeadBuffer& head, int requestedLength);

// On standard output; count from 0 to 16.
void printHexCells(const uint8_t* bytes, size_t count);
