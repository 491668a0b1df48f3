#include "e2e/telvo_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kDeadlineMs = 30000;

long long nowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

void writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

TelvoRun runTelvo(const TelvoCall& call) {
  TelvoRun result;
  const bool outToTerminal = call.terminalInput && call.terminalOutput;
  const bool outToPipe = call.outputFile.empty() && !outToTerminal;
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1}, inPipe[2] = {-1, -1};
  if ((outToPipe && pipe(outPipe) != 0) || (!outToTerminal && pipe(errPipe) != 0)) return result;
  int master = -1, slave = -1;
  if (call.terminalInput) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return result;
  } else if (!call.closedInput && pipe(inPipe) != 0) {
    return result;
  }
  // A reader that has gone before anything was written.
  if (outToPipe && call.outputReaderLeaves && call.outputBytesRead == 0) {
    close(outPipe[0]);
    outPipe[0] = -1;
  }

  std::vector<std::string> envText = {"PATH=/usr/bin:/bin", "TZ=UTC", "TELVO_ENCODING=cp932"};
  for (const std::string& e : call.env) {
    std::string name = e.substr(0, e.find('='));
    std::erase_if(envText, [&](const std::string& x) { return x.rfind(name + "=", 0) == 0; });
    envText.push_back(e);
  }
  std::vector<char*> envp, argv;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string binary = call.binary.empty() ? std::string(TELVO_BINARY) : call.binary;
  std::vector<std::string> args = call.args;
  argv.push_back(binary.data());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    if (call.terminalInput) {
      setsid();
      dup2(slave, 0);
      ioctl(0, TIOCSCTTY, 0);
    } else if (call.closedInput) {
      close(0);
    } else {
      dup2(inPipe[0], 0);
    }
    if (outToTerminal) {
      dup2(slave, 1);
      dup2(slave, 2);
    } else {
      if (outToPipe) {
        dup2(outPipe[1], 1);
      } else {
        int fd = open(call.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) _exit(127);
        dup2(fd, 1);
      }
      dup2(errPipe[1], 2);
    }
    for (int fd = 3; fd < 256; ++fd) close(fd);
    if (call.asNobody && getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(126);
    // Another user may not reach the binary or the directory (a clone under
    // a private directory): that too is "cannot run as another user here".
    if (call.asNobody && (access(argv[0], X_OK) != 0 || (!call.cwd.empty() && access(call.cwd.c_str(), X_OK) != 0)))
      _exit(126);
    if (!call.cwd.empty() && chdir(call.cwd.c_str()) != 0) _exit(127);
    if (call.openFileLimit > 0) {
      struct rlimit limit = {static_cast<rlim_t>(call.openFileLimit), static_cast<rlim_t>(call.openFileLimit)};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(127);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (outPipe[1] >= 0) close(outPipe[1]);
  if (errPipe[1] >= 0) close(errPipe[1]);
  if (inPipe[0] >= 0) {
    close(inPipe[0]);
    signal(SIGPIPE, SIG_IGN);
    writeAll(inPipe[1], call.input);
    close(inPipe[1]);
  }
  if (master >= 0) writeAll(master, call.typedFirst);

  bool triggered = call.typeAfter.empty();
  size_t step = 0, seenUpTo = 0;
  if (triggered && master >= 0) writeAll(master, call.typedLater);
  long long deadline = nowMs() + kDeadlineMs;
  bool outOpen = outPipe[0] >= 0, errOpen = errPipe[0] >= 0;
  int status = 0;
  bool ended = false;
  // The terminal's other side stays open here (its modes are read at the
  // end), so what shows on it is read until the program has ended.
  while (outOpen || errOpen || (outToTerminal && !ended)) {
    long long left = deadline - nowMs();
    if (left <= 0) break;
    pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {master, POLLIN, 0}};
    if (!outOpen) fds[0].fd = -1;
    if (!errOpen) fds[1].fd = -1;
    int wait = outToTerminal ? 20 : static_cast<int>(left);
    if (poll(fds, master >= 0 ? 3 : 2, wait) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      std::string& into = i == 0 ? result.out : result.err;
      size_t room = sizeof buffer;
      if (i == 0 && call.outputReaderLeaves) room = std::min(room, call.outputBytesRead - into.size());
      ssize_t n = read(fds[i].fd, buffer, room);
      if (n <= 0) {
        (i == 0 ? outOpen : errOpen) = false;
        continue;
      }
      into.append(buffer, static_cast<size_t>(n));
      if (i == 0 && call.outputReaderLeaves && into.size() >= call.outputBytesRead) {
        close(outPipe[0]);
        outPipe[0] = -1;
        outOpen = false;
      }
    }
    if (master >= 0 && (fds[2].revents & POLLIN)) {
      ssize_t n = read(master, buffer, sizeof buffer);
      // Without terminal output only the echo of nothing comes here.
      if (n > 0 && outToTerminal) result.out.append(buffer, static_cast<size_t>(n));
    }
    const std::string& watched = outToTerminal ? result.out : result.err;
    if (!triggered && watched.find(call.typeAfter) != std::string::npos) {
      if (master >= 0) writeAll(master, call.typedLater);
      if (call.signalLater != 0) kill(pid, call.signalLater);
      triggered = true;
      seenUpTo = watched.find(call.typeAfter) + call.typeAfter.size();
    }
    if (triggered && step < call.thenTyped.size()) {
      size_t at = watched.find(call.thenTyped[step].after, seenUpTo);
      if (at != std::string::npos) {
        writeAll(master, call.thenTyped[step].typed);
        seenUpTo = at + call.thenTyped[step].after.size();
        ++step;
      }
    }
    if (outToTerminal && !ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
  }
  while (!ended && nowMs() < deadline) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      ended = true;
      break;
    }
    usleep(2000);
  }
  if (outToTerminal && ended) {
    // What the program wrote last, still on its way through the terminal.
    char buffer[65536];
    for (;;) {
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, 50) != 1) break;
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      result.out.append(buffer, static_cast<size_t>(n));
    }
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  if (slave >= 0) {
    termios modes{};
    if (tcgetattr(slave, &modes) == 0) result.localModes = modes.c_lflag;
    close(slave);
  }
  if (outPipe[0] >= 0) close(outPipe[0]);
  if (errPipe[0] >= 0) close(errPipe[0]);
  if (master >= 0) close(master);
  return result;
}
