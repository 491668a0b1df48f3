// The export file of /F: its numbered name in the current directory, the
// writer chosen by its extension, and the messages around it.
//
//   exportFile("open" | "close", extension, counters)
#pragma once

#include "search/walker.h"

// "open" may end the process with exit code 11; "close" always returns.
void exportFile(const char* command, const char* extension, const RunCounters& counters);
