// The export file of /F: its numbered name in the current directory, the
// writer chosen by its extension, and the messages around it.
//
//   exportFile("open" | "close", extension, counters)
#pragma once

#include "search/walker.h"

// "open" takes the first name TELVO000 to TELVO999 of which no entry of any
// extension exists and creates it; when that fails, or no name is free, it
// ends the process with exit code 11. Once open, an end of the process
// (Ctrl-C) finishes the file first. `counters` must stay alive until the
// close. "close" always returns.
void exportFile(const char* command, const char* extension, const RunCounters& counters);
