#include "dos/terminal.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "dos/console_io.h"
#include "dos/test_keys.h"

namespace dos {

namespace polling {
// A signal handler may store to a lock-free atomic.
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> breakFlag{false};
bool keysCanWait = false;
uint64_t lineEnds = 0;
}  // namespace polling

namespace {

using polling::breakFlag;

constexpr int kEsc = 0x1B;
constexpr int kCtrlC = 0x03;
constexpr int kBreakExitCode = 10;

volatile sig_atomic_t ending = 0;
volatile sig_atomic_t rawActive = 0;
termios savedModes{};
termios rawModes{};

bool inputIsTerminal = false;
bool inputExhausted = false;

// The terminal is polled again only after a line end, or after this many
// asks without one; a key seen stays seen until it is read.
constexpr int kAsksPerPoll = 256;
uint64_t polledAt = ~uint64_t{0};  // lineEnds at the last poll
int asksSincePoll = 0;
bool keySeen = false;

// The file being written, for the handlers: the path is complete before the
// flag says so, and the flag is cleared before the path changes.
char partialPath[PATH_MAX];
volatile sig_atomic_t partialNoted = 0;

// Signals whose default action ends the process. Faults come again when
// their handler returns, so they end through the action there was before.
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                 SIGPROF, SIGXCPU, SIGXFSZ,   SIGIO,   SIGPWR,  SIGSYS,  SIGTRAP,
                                 SIGABRT, SIGSEGV, SIGBUS,    SIGFPE,  SIGILL,  SIGSTKFLT};
struct sigaction previousActions[NSIG];
// Room to run the handler when the fault is the stack's own end.
alignas(16) char handlerStack[64 * 1024];

void removePartialFile() {
  if (partialNoted) {
    partialNoted = 0;
    unlink(partialPath);
  }
}

bool isFault(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

TestKeys testKeys;

void onInterrupt(int) {
  if (breakFlag || ending) {
    // The user insists while the run is already ending: no more waiting.
    removePartialFile();
    restoreTerminal();
    _exit(kBreakExitCode);
  }
  breakFlag.store(true, std::memory_order_relaxed);
}

void onFatal(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  restoreTerminal();
  removePartialFile();
  // The action there was before (the default one, or a sanitizer's) takes
  // the signal: a fault comes again as this handler returns, a sent signal
  // is sent again and delivered then.
  if (sig > 0 && sig < NSIG) sigaction(sig, &previousActions[sig], nullptr);
  if (!isFault(sig) || info == nullptr || info->si_code <= 0) raise(sig);
  errno = savedErrno;
}

void install(int sig, void (*handler)(int), int flags);

// Ctrl-Z: give the shell its terminal while we are stopped, take it back on
// continuing.
void onStop(int sig) {
  int savedErrno = errno;
  bool wasRaw = rawActive != 0;
  restoreTerminal();
  signal(sig, SIG_DFL);
  raise(sig);  // SA_NODEFER: stops here until SIGCONT
  install(sig, onStop, SA_NODEFER);
  if (wasRaw && tcsetattr(STDIN_FILENO, TCSANOW, &rawModes) == 0) rawActive = 1;
  errno = savedErrno;
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

// A terminal of which we are not the foreground would stop us on tcsetattr.
bool ownsTerminal() { return isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp(); }

}  // namespace

void startTerminal() {
  testKeys.clear();
  inputExhausted = false;
  if (!rawActive && ownsTerminal() && tcgetattr(STDIN_FILENO, &savedModes) == 0) {
    rawModes = savedModes;
    rawModes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));  // ISIG stays: Ctrl-C is a signal
    rawModes.c_cc[VMIN] = 1;
    rawModes.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &rawModes) == 0) rawActive = 1;
  }
  // No SA_RESTART: a read blocked in waitKey must return on Ctrl-C.
  install(SIGINT, onInterrupt, 0);
  static bool fatalInstalled = false;
  if (!fatalInstalled) {
    fatalInstalled = true;
    stack_t stack{};
    stack.ss_sp = handlerStack;
    stack.ss_size = sizeof handlerStack;
    sigaltstack(&stack, nullptr);
    auto installFatal = [](int sig) {
      // A signal the parent left ignored (nohup) stays ignored.
      if (sigaction(sig, nullptr, &previousActions[sig]) != 0 || previousActions[sig].sa_handler == SIG_IGN) return;
      struct sigaction action {};
      action.sa_sigaction = onFatal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_SIGINFO | SA_ONSTACK;
      sigaction(sig, &action, &previousActions[sig]);
    };
    for (int sig : kFatalSignals) installFatal(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) installFatal(sig);
  }
  if (rawActive) install(SIGTSTP, onStop, SA_NODEFER);
  // A closed pipe is found by the write that fails, which ends the run itself.
  install(SIGPIPE, SIG_IGN, 0);
  // Only a terminal in raw mode gives single keys; one that is not ours (we
  // run in the background) is read like a script.
  inputIsTerminal = rawActive != 0;
  polling::keysCanWait = inputIsTerminal;
}

void restoreTerminal() {
  if (rawActive) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    rawActive = 0;
  }
}

void markEnding() { ending = 1; }

void endBySignal(int sig) {
  removePartialFile();
  restoreTerminal();
  signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void notePartialFile(const char* hostPath) {
  partialNoted = 0;
  size_t n = strnlen(hostPath, sizeof partialPath);
  if (n == sizeof partialPath) return;
  std::memcpy(partialPath, hostPath, n + 1);
  partialNoted = 1;
}

void forgetPartialFile() { partialNoted = 0; }

void clearBreak() { breakFlag.store(false, std::memory_order_relaxed); }

bool keysFromTerminal() { return testKeys.on() || inputIsTerminal; }

void useTestKeys(std::string_view keys, std::string_view waitingKeys) {
  testKeys.set(keys, waitingKeys);
  polling::keysCanWait = true;
}

bool polling::pollKey() {
  if (testKeys.on()) return testKeys.waiting();
  if (!inputIsTerminal || inputExhausted) return false;
  if (!keySeen && polledAt == lineEnds && ++asksSincePoll < kAsksPerPoll) return false;
  polledAt = lineEnds;
  asksSincePoll = 0;
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  keySeen = poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) != 0;
  return keySeen;
}

int waitKey() {
  flushOutput();
  // What follows a key (the second byte of a two-byte one) is asked for at once.
  keySeen = false;
  polledAt = ~uint64_t{0};
  if (breakFlag) return kCtrlC;
  if (testKeys.on()) {
    const int key = testKeys.next();
    return key >= 0 ? key : kEsc;  // a script that ran out answers no
  }
  while (!inputExhausted) {
    unsigned char key = 0;
    ssize_t got = read(STDIN_FILENO, &key, 1);
    if (got == 1) return key;
    if (got < 0 && errno == EINTR) {
      if (breakFlag) return kCtrlC;
      continue;
    }
    inputExhausted = true;
    polling::keysCanWait = false;
  }
  return kEsc;
}

}  // namespace dos
