#include "console/paged_console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/texts.h"

namespace {

constexpr int kSpace = 0x20;
constexpr int kEsc = 0x1B;
constexpr int kCtrlC = 0x03;
constexpr int kUserEnded = 10;
constexpr int kPauseWidth = 23;  // visible columns of the pause prompt

bool quiet = false;

void endOnBreak() {
  if (dos::breakRequested()) dos::endProcess(kUserEnded);
}

void err(const char* text) { writeErr(text, strlen(text)); }

void newlines(int count) {
  for (int i = 0; i < count; ++i) writeOut("\n", 1);
}

void vprint(dos::Stream stream, const char* format, va_list args) {
  char buffer[1025];
  int n = vsnprintf(buffer, sizeof buffer, format, args);
  if (n <= 0) return;
  size_t len = static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1;
  dos::writeBytes(stream, buffer, len);
}

void pauseListing() {
  err("\x1b[33mPAUSED..push any key !!\x1b[m");
  int key = dos::waitKey();
  if (dos::keyWaiting()) key = 0;  // a two-byte key is neither ESC nor Ctrl-C
  printErr("\x1b[2K\x1b[%dD", kPauseWidth);
  if (key == kCtrlC || key == kEsc) dos::endProcess(kUserEnded);
  endOnBreak();
}

void lineEnd(int n) {
  endOnBreak();
  if (n >= 1 && !quiet) newlines(1);
  if (n < 0) quiet = !quiet;
  if (!quiet && dos::keyWaiting() && dos::waitKey() == kSpace) pauseListing();
  if (n >= 2 && !quiet) newlines(n - 1);
  if (quiet && dos::keyWaiting() && dos::waitKey() == kCtrlC) dos::endProcess(kUserEnded);
  endOnBreak();
}

}  // namespace

void endLines(int count) { lineEnd(count); }

void pollKeys() {
  // The poll between entries, when nothing is waiting, without a call.
  if (!quiet && !dos::breakRequested() && !dos::keyWaiting() && !dos::breakRequested()) return;
  lineEnd(0);
}

void setQuiet(bool beQuiet) {
  // A switch polls the keys as a line end does.
  if (beQuiet != quiet) lineEnd(-1);
}

void pagedLine(char* line, size_t length) {
  // Only a line that pagedNewline would end at once goes out with its end;
  // quiet or breaking, it ends as pagedNewline decides.
  if (quiet || dos::breakRequested()) {
    // A row holds names and titles: a line end among them must not end it.
    dos::screenInput(dos::Stream::Out, line, length);
    writeOut(line, length);
    endLines(1);
    return;
  }
  dos::writeLine(line, length);
  if (dos::keyWaiting() && dos::waitKey() == kSpace) pauseListing();
  endOnBreak();
}

void showMorePrompt() {
  endOnBreak();
  printErr("\a\x1b[s\x1b[36m%s\x1b[m", text::get(text::Msg::MorePrompt));
  dos::waitKey();
  err("\x1b[u\x1b[0J");
  endOnBreak();
}

int askYesNo() {
  endOnBreak();
  err(" <Y/N> Y\b");
  for (;;) {
    int key = dos::waitKey();
    // Ctrl-C at the question answers it, as ESC does, and the run goes on.
    if (dos::breakRequested()) {
      dos::clearBreak();
      return 1;
    }
    if (dos::keyWaiting()) {
      dos::waitKey();  // the second byte of a two-byte key
      continue;
    }
    switch (key) {
      case 'Y': case 'y': case 0xDD: case 0x0D:
        return 0;
      case 0x0A:
        // Enter, as a terminal that turns CR into LF sends it; in a script
        // of answers a line end is no answer.
        if (dos::keysFromTerminal()) return 0;
        break;
      case 'N': case 'n': case 0xD0: case kEsc: case kCtrlC:
        return 1;
      default:
        break;
    }
  }
}

void printPathLine(const char* label, const char* drive, const char* dir, dos::Stream stream) {
  const size_t length = strlen(dir);
  const size_t shown = length > 1 ? length - 1 : length;
  char buffer[512];
  // Label, drive, the directory but its last byte, a line end; cut as
  // snprintf would cut it, to the buffer less its NUL. Once a directory.
  size_t used = 0;
  auto append = [&](const char* text, size_t n) {
    n = std::min(n, sizeof buffer - 1 - used);
    memcpy(buffer + used, text, n);
    used += n;
  };
  append(label, strlen(label));
  append(drive, strlen(drive));
  append(dir, shown);
  append("\n", 1);
  // The directory's names came from the disk; the line end is ours.
  dos::screenInput(stream, buffer, used - 1);
  dos::writeBytes(stream, buffer, used);
}

const char* shownText(dos::Stream stream, const char* text, char* buffer, size_t cap) {
  if (cap == 0) return "";
  size_t n = strnlen(text, cap - 1);
  memcpy(buffer, text, n);
  buffer[n] = '\0';
  dos::screenInput(stream, buffer, n);
  return buffer;
}

void printRule(char c, int count, int newline, dos::Stream stream) {
  char run[128];
  memset(run, c, sizeof run);
  for (int left = count; left > 0; left -= static_cast<int>(sizeof run)) {
    dos::writeBytes(stream, run, left < static_cast<int>(sizeof run) ? static_cast<size_t>(left) : sizeof run);
  }
  if (newline == 1) dos::writeBytes(stream, "\n", 1);
}

bool consoleQuiet() { return quiet; }

void printOut(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprint(dos::Stream::Out, format, args);
  va_end(args);
}

void printErr(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprint(dos::Stream::Err, format, args);
  va_end(args);
}

void writeOut(const char* bytes, size_t count) { dos::writeBytes(dos::Stream::Out, bytes, count); }

void writeErr(const char* bytes, size_t count) { dos::writeBytes(dos::Stream::Err, bytes, count); }
