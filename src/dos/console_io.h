// The console as the program sees it: two output streams of Shift-JIS bytes,
// a keyboard read one byte at a time, and the end of the process.
//
//   writeBytes / flushOutput   standard output and standard error
//   screenInput                 text from input made safe for a terminal
//   writeLine                   a line of such text and its line end to standard output
//   writeRaw                    bytes that are no Shift-JIS (JSON Lines), unconverted
//   keyWaiting / waitKey        input status (0Bh) and input without echo (07h)
//   breakRequested / clearBreak Ctrl-C arrived as a signal, or taken as an answer
//   keysFromTerminal            a terminal's keys, or a script of answers
//   setExitHook / endProcess    process end (4Ch), with one hook run first
//   setOutputErrorHook          what tells of a refused write to standard output
//   startConsole                encoding, terminal mode and signal handlers
//   useTestConsole / testOutput keys from and output into strings, for tests
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

enum class Stream { Out, Err };

enum class Encoding { Cp932, Utf8 };

// Writes Shift-JIS bytes; they reach the host converted to the console
// encoding (a double-byte character split across two calls stays whole).
// Standard output is buffered; it is flushed before anything goes to standard
// error, before a key is awaited and at the end. On a terminal, control bytes
// other than the line end never reach standard output raw: they show as "?".
// A refused write to standard output ends the process: a closed pipe at
// once and quietly, by SIGPIPE, as a filter ends; any other error after the
// output error hook has told it, with kOutputFailedCode. A refused write to
// standard error drops the rest of it.
void writeBytes(Stream stream, const char* bytes, size_t count);
// Writes bytes as they are, in the order of the stream's other output:
// UTF-8 text of a form of its own, which no conversion may touch. They must
// hold no control bytes other than line ends, as none are screened.
void writeRaw(Stream stream, const char* bytes, size_t count);
// Pushes buffered output to the host.
void flushOutput();

// Text that came from input (names, titles, list headers, paths), before it
// goes to `stream`: when that is a terminal, every byte of it that the
// terminal would take as a control shows as "?": C0 controls (line ends
// included), DEL and, in Shift-JIS output, a byte of 0x80-0x9F that starts
// no whole character. Nothing changes where the stream is no terminal, so
// redirected output keeps the bytes. The program's own texts never pass
// here: its escape sequences on standard error are meant.
void screenInput(Stream stream, char* text, size_t length);
// A line of text from input and its line end to standard output, as
// screenInput of its `length` bytes, then writeBytes of them and the line
// end, which goes at line[length] (the buffer holds one byte more): a
// listing's row in one call.
void writeLine(char* line, size_t length);

// What keyWaiting and breakRequested look at first, read inline: a listing
// asks both at every line. Set only by the console.
namespace polling {
extern std::atomic<bool> breakFlag;  // set by the handler of Ctrl-C: lock-free
extern bool keysCanWait;             // test keys, or a terminal not at its end
extern uint64_t lineEnds;            // line ends written to standard output, while keys can wait
bool pollKey();
}  // namespace polling

// True when a key is waiting. Never true when standard input is not a
// terminal. The terminal is asked at most once per line written to standard
// output (and once per 256 calls while no line comes): a listing asks at
// every entry and line end. A key once seen stays seen until waitKey.
inline bool keyWaiting() { return polling::keysCanWait && polling::pollKey(); }
// Waits for a key and returns its byte. When standard input is not a
// terminal, each call takes its next byte; once it is exhausted (or closed),
// every call returns ESC (0x1B) at once. Once Ctrl-C arrived as a signal it
// returns Ctrl-C (0x03) at once, also when it was waiting.
int waitKey();

// True once Ctrl-C arrived as an interrupt signal.
inline bool breakRequested() { return polling::breakFlag.load(std::memory_order_relaxed); }
// Forgets a Ctrl-C that has been taken as an answer.
void clearBreak();
// True when the keys come from a terminal (or the test keys), false for a
// script of answers.
bool keysFromTerminal();

// The exit code of a run whose standard output the host refused.
inline constexpr int kOutputFailedCode = 12;

// The hook runs once, before the process ends through endProcess.
void setExitHook(void (*hook)(int code));
// Called with the host's errno when a write to standard output is refused
// (not for a closed pipe), before the process ends; it may write to
// standard error.
void setOutputErrorHook(void (*hook)(int hostError));
// Runs the exit hook, flushes the streams, restores the terminal and ends
// the process with `code` (or as an output error found by the last flush
// decides).
[[noreturn]] void endProcess(int code);

// Picks the encoding (TELVO_ENCODING, else the locale), makes sure the
// descriptors 0 to 2 are open, puts a terminal on standard input into raw
// mode without echo and installs the handlers that restore it. Without this
// call the streams still work, with the encoding of the environment.
void startConsole();

Encoding consoleEncoding();

// The encoding the variables name (each null when unset): TELVO_ENCODING
// "cp932" or "utf-8"/"utf8" in any case; otherwise the first non-empty of
// LC_ALL, LC_CTYPE and LANG decides: UTF-8 when it names it, else cp932.
Encoding chooseEncoding(const char* telvoEncoding, const char* lcAll, const char* lcCtype, const char* lang);

// Test seam: afterwards no host descriptor is touched. `waitingKeys` are
// typed ahead (keyWaiting sees them); once they are used up each waitKey
// takes the next byte of `keys`, and after those ESC. Output passes through
// `encoding` and, when `terminal`, the terminal filter of standard output
// (both streams count as terminals for screenInput), and collects per
// stream until the next useTestConsole. The break flag is left as it is.
void useTestConsole(std::string_view keys, std::string_view waitingKeys = {},
                    Encoding encoding = Encoding::Cp932, bool terminal = false);
// The bytes written to `stream` since useTestConsole (buffered ones included).
std::string testOutput(Stream stream);

}  // namespace dos
