// The keyboard side of the console: standard input as a raw terminal or as a
// script of answers, and the signals that must give the terminal back.
// waitKey (console_io.h) and the state that keyWaiting and breakRequested
// read inline live here too.
//
//   startTerminal     raw mode on a terminal, signal handlers
//   restoreTerminal   gives the terminal its modes back (signal-safe)
//   markEnding        a second Ctrl-C from now on ends at once
//   useTestKeys       keys from strings instead of standard input
#pragma once

#include <string_view>

namespace dos {

void startTerminal();
void restoreTerminal();
void markEnding();
void useTestKeys(std::string_view keys, std::string_view waitingKeys);

}  // namespace dos
