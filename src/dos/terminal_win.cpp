// The keyboard side of the console on Windows. A console on standard input
// is read key by key with ReadConsoleInputW, without echo and without line
// input; its characters reach the program in code page 932, a two-byte one
// as two keys. Anything else on standard input (a pipe, a file, Wine's
// input when it is no console) is read byte by byte as a script of
// answers, as on Linux. Ctrl-C and Ctrl-Break arrive through the console
// control handler, which sets the break flag; a second one while the run
// ends ends it at once with code 10. A closed console, a logoff or a
// shutdown restore the console and remove the file being written before
// the process goes.
#include <signal.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>

#include "dos/console_io.h"
#include "dos/cp932.h"
#include "dos/terminal.h"
#include "dos/test_keys.h"
#include "dos/windows_host.h"

namespace dos {

namespace polling {
std::atomic<bool> breakFlag{false};
bool keysCanWait = false;
uint64_t lineEnds = 0;  // counted by the console; the console here is cheap to peek at every ask
}  // namespace polling

namespace {

using polling::breakFlag;

constexpr int kEsc = 0x1B;
constexpr int kCtrlC = 0x03;
constexpr int kBreakExitCode = 10;

std::atomic<bool> ending{false};
std::atomic<bool> inputModeSaved{false};
std::atomic<bool> outputModeSaved{false};
HANDLE input = INVALID_HANDLE_VALUE;
HANDLE output = INVALID_HANDLE_VALUE;
DWORD savedInputMode = 0;
DWORD savedOutputMode = 0;

bool inputIsConsole = false;
bool inputExhausted = false;

// The second byte of a two-byte key, for the next call.
int pendingTrail = -1;

// The file being written, for the control handler.
wchar_t partialPath[win::kWidePath];
std::atomic<bool> partialNoted{false};

TestKeys testKeys;

void removePartialFile() {
  if (partialNoted.exchange(false)) DeleteFileW(partialPath);
}

BOOL WINAPI onControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    if (breakFlag || ending) {
      removePartialFile();
      restoreTerminal();
      ExitProcess(kBreakExitCode);
    }
    breakFlag.store(true, std::memory_order_relaxed);
    return TRUE;
  }
  // The console goes away: nothing is left cut behind.
  removePartialFile();
  restoreTerminal();
  return FALSE;
}

// SIGINT of the C runtime (raise, or its own console handler): the same.
void onInterrupt(int) {
  signal(SIGINT, onInterrupt);  // the runtime resets it on delivery
  onControl(CTRL_C_EVENT);
}

// A key-down event of a character (not a shift or a function key).
bool isCharacterKey(const INPUT_RECORD& record) {
  return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
         record.Event.KeyEvent.uChar.UnicodeChar != 0;
}

// The character of a key in code page 932: its first byte returned, a
// second one kept for the next call; -1 for a character without a code.
int keyBytes(wchar_t c) {
  wchar_t text[2] = {c, 0};
  std::string utf8;
  char sjis[4];
  if (!win::toUtf8(text, 1, &utf8) || !utf8ToCp932(utf8.data(), utf8.size(), sjis, sizeof sjis)) return -1;
  if (sjis[1] != '\0') pendingTrail = static_cast<unsigned char>(sjis[1]);
  return static_cast<unsigned char>(sjis[0]);
}

}  // namespace

void startTerminal() {
  testKeys.clear();
  inputExhausted = false;
  pendingTrail = -1;
  input = GetStdHandle(STD_INPUT_HANDLE);
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!inputModeSaved && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) {
    savedInputMode = mode;
    inputModeSaved = true;
    // Processed input stays: Ctrl-C comes as a control event.
    SetConsoleMode(input, (mode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) | ENABLE_PROCESSED_INPUT);
  }
  if (!outputModeSaved && output != INVALID_HANDLE_VALUE && GetConsoleMode(output, &mode)) {
    savedOutputMode = mode;
    outputModeSaved = true;
    // The escape sequences of the prompts, on a console that knows them.
    SetConsoleMode(output, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  static bool handlerInstalled = false;
  if (!handlerInstalled) {
    handlerInstalled = true;
    SetConsoleCtrlHandler(onControl, TRUE);
  }
  signal(SIGINT, onInterrupt);
  inputIsConsole = inputModeSaved;
  polling::keysCanWait = inputIsConsole;
}

void restoreTerminal() {
  if (inputModeSaved.exchange(false)) SetConsoleMode(input, savedInputMode);
  if (outputModeSaved.exchange(false)) SetConsoleMode(output, savedOutputMode);
}

void markEnding() { ending = true; }

void endBySignal(int sig) {
  removePartialFile();
  restoreTerminal();
  ExitProcess(static_cast<UINT>(128 + sig));
}

void notePartialFile(const char* hostPath) {
  partialNoted = false;
  if (!win::toWide(hostPath, partialPath, win::kWidePath)) return;
  partialNoted = true;
}

void forgetPartialFile() { partialNoted = false; }

void clearBreak() { breakFlag.store(false, std::memory_order_relaxed); }

bool keysFromTerminal() { return testKeys.on() || inputIsConsole; }

void useTestKeys(std::string_view keys, std::string_view waitingKeys) {
  testKeys.set(keys, waitingKeys);
  polling::keysCanWait = true;
}

bool polling::pollKey() {
  if (testKeys.on()) return testKeys.waiting();
  if (!inputIsConsole || inputExhausted) return false;
  if (pendingTrail >= 0) return true;
  // Events that are no key are taken out of the way.
  for (;;) {
    INPUT_RECORD record;
    DWORD n = 0;
    if (!PeekConsoleInputW(input, &record, 1, &n) || n == 0) return false;
    if (isCharacterKey(record)) return true;
    ReadConsoleInputW(input, &record, 1, &n);
  }
}

int waitKey() {
  flushOutput();
  if (breakFlag) return kCtrlC;
  if (testKeys.on()) {
    const int key = testKeys.next();
    return key >= 0 ? key : kEsc;  // a script that ran out answers no
  }
  if (pendingTrail >= 0) {
    const int trail = pendingTrail;
    pendingTrail = -1;
    return trail;
  }
  while (!inputExhausted) {
    if (inputIsConsole) {
      // A short wait at a time, so that Ctrl-C, which never reaches the
      // input, ends the wait.
      if (WaitForSingleObject(input, 100) == WAIT_TIMEOUT) {
        if (breakFlag) return kCtrlC;
        continue;
      }
      INPUT_RECORD record;
      DWORD n = 0;
      if (!ReadConsoleInputW(input, &record, 1, &n)) {
        inputExhausted = true;
        break;
      }
      if (breakFlag) return kCtrlC;
      if (n == 1 && isCharacterKey(record)) {
        const int key = keyBytes(record.Event.KeyEvent.uChar.UnicodeChar);
        if (key >= 0) return key;
      }
      continue;
    }
    unsigned char key = 0;
    DWORD got = 0;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in != INVALID_HANDLE_VALUE && in != nullptr && ReadFile(in, &key, 1, &got, nullptr) && got == 1) {
      return key;
    }
    inputExhausted = true;
    polling::keysCanWait = false;
  }
  return kEsc;
}

}  // namespace dos
