// The version list: one byte image of the known releases, built in or read
// from MORUN.DAT, used where it lies.
//
//   loadVersionList      makes the built-in image current, then tries MORUN.DAT
#pragma once

// programPath: the program's own DOS path ("C:\BIN\TELVO"), or "" when the
// system gives none. Writes at most one message to standard error.
void loadVersionList(const char* programPath);
