// The console as the program sees it: two output streams of Shift-JIS bytes,
// a keyboard read one byte at a time, and the end of the process.
//
//   writeBytes / flushOutput   standard output and standard error
//   keyWaiting / waitKey        input status (0Bh) and input without echo (07h)
//   breakRequested              Ctrl-C arrived as a signal
//   setExitHook / endProcess    process end (4Ch), with one hook run first
//   startConsole                encoding, terminal mode and signal handlers
#pragma once

#include <cstddef>

namespace dos {

enum class Stream { Out, Err };

enum class Encoding { Cp932, Utf8 };

// Writes Shift-JIS bytes; they reach the host converted to the console
// encoding. On a terminal, control bytes other than the line end never reach
// standard output raw.
void writeBytes(Stream stream, const char* bytes, size_t count);
// Pushes buffered output to the host.
void flushOutput();

// True when a key is waiting. Never true when standard input is not a terminal.
bool keyWaiting();
// Waits for a key and returns its byte. When standard input is not a
// terminal, each call takes its next byte; once it is exhausted (or closed),
// every call returns ESC (0x1B) at once.
int waitKey();

// True once Ctrl-C arrived as an interrupt signal.
bool breakRequested();

// The hook runs once, before the process ends through endProcess.
void setExitHook(void (*hook)(int code));
// Flushes the streams, restores the terminal, runs the exit hook and ends
// the process with `code`.
[[noreturn]] void endProcess(int code);

// Picks the encoding (TELVO_ENCODING, else the locale), makes sure the
// descriptors 0 to 2 are open, puts a terminal on standard input into raw
// mode without echo and installs the handlers that restore it.
void startConsole();

Encoding consoleEncoding();

}  // namespace dos
