// The version list: one byte image of the known releases, built in or read
// from MORUN.DAT, used where it lies.
//
//   loadVersionList      makes the built-in image current, then tries MORUN.DAT
//   versionRecord        one record of a table of the current image, bounded
//   versionTableCount / moduleRowBound / versionHeaderText
#pragma once

#include <cstdint>

// programPath: the program's own DOS path ("C:\BIN\TELVO"), or "" when the
// system gives none. Writes at most one message to standard error.
void loadVersionList(const char* programPath);

// Row `row` of table `table` (versions::Table) of the current image, or
// nullptr when the table has no such row.
const uint8_t* versionRecord(int table, int row);
int versionTableCount(int table);
// The larger of the counts of the keyed and the named modules.
int moduleRowBound();
// The current list's identification text, cut to 27 characters: out holds 28.
void versionHeaderText(char* out);
