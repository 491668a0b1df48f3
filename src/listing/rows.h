// Column headers, rule lines and the rows of the version and title layouts.
//
//   printListHeader(key, header, ruleKind)   keys "urav", "titl", "dump", "jarc"
//   printVersionRow / printTitleRow          one row, ended; return 1
//   printField                               a text cut to a width, pairs kept whole
#pragma once

#include <cstddef>

#include "dos/console_io.h"
#include "judge/file_entry.h"

void printListHeader(const char* key, int header, int ruleKind);
int printVersionRow(const FileEntry& entry);
int printTitleRow(const FileEntry& entry);
void printField(const char* text, size_t width, dos::Stream stream);
