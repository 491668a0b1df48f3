#include "dos/console_io.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dos/cp932.h"

namespace {

using dos::Encoding;
using dos::Stream;

TEST(ConsoleEncoding, ChosenFromVariableThenLocale) {
  const struct {
    const char* telvo;
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    Encoding expected;
  } cases[] = {
      {"cp932", "ja_JP.UTF-8", nullptr, nullptr, Encoding::Cp932},
      {"utf-8", "C", nullptr, nullptr, Encoding::Utf8},
      {"UTF8", nullptr, nullptr, nullptr, Encoding::Utf8},
      {"Utf-8", nullptr, nullptr, "C", Encoding::Utf8},
      {"CP932", nullptr, nullptr, "en_US.UTF-8", Encoding::Cp932},
      {nullptr, nullptr, nullptr, "en_US.UTF-8", Encoding::Utf8},
      {nullptr, nullptr, nullptr, "ja_JP.utf8", Encoding::Utf8},
      {nullptr, "", "C.UTF-8", "ja_JP.SJIS", Encoding::Utf8},   // empty LC_ALL does not count
      {nullptr, "C", "C.UTF-8", nullptr, Encoding::Cp932},      // the first non-empty decides
      {nullptr, nullptr, nullptr, "ja_JP.SJIS", Encoding::Cp932},
      {nullptr, nullptr, nullptr, nullptr, Encoding::Cp932},
      {"latin1", nullptr, nullptr, "C.UTF-8", Encoding::Utf8},  // an unknown name leaves it to the locale
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos::chooseEncoding(c.telvo, c.lcAll, c.lcCtype, c.lang), c.expected)
        << (c.telvo ? c.telvo : "-") << " " << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-")
        << " " << (c.lang ? c.lang : "-");
  }
}

TEST(ConsoleOutput, PairSplitAcrossWritesConvertsWhole) {
  dos::useTestConsole("", "", Encoding::Utf8);
  dos::writeBytes(Stream::Out, "\x83", 1);
  dos::writeBytes(Stream::Err, "\x83", 1);  // each stream keeps its own lead
  EXPECT_EQ(dos::testOutput(Stream::Out), "");
  dos::writeBytes(Stream::Out, "\x74", 1);
  dos::writeBytes(Stream::Err, " \xB1", 2);  // a lead before a non-trail byte stands alone
  EXPECT_EQ(dos::testOutput(Stream::Out), "フ");
  EXPECT_EQ(dos::testOutput(Stream::Err), "\xEF\xBF\xBD ｱ");
}

// Shift-JIS to UTF-8 one character at a time, a lead byte at the very end
// held back: what the console must write, however the bytes are split.
std::string utf8Of(const std::string& sjis) {
  std::string out;
  const auto* b = reinterpret_cast<const uint8_t*>(sjis.data());
  for (size_t i = 0; i < sjis.size();) {
    if (dos::isLeadByte(b[i]) && i + 1 == sjis.size()) break;
    char utf8[4];
    size_t length = 0;
    const bool pair = dos::isLeadByte(b[i]) && dos::isTrailByte(b[i + 1]);
    dos::cp932ToUtf8(b + i, pair ? 2 : 1, utf8, &length);
    out.append(utf8, length);
    i += pair ? 2 : 1;
  }
  return out;
}

TEST(ConsoleOutput, OutputDoesNotDependOnHowTheBytesAreSplit) {
  // Plain runs of every length around the 8- and 16-byte steps, kana,
  // pairs, leads without their trail and bytes without a character.
  std::mt19937 random(7);
  const char kHigh[] = "\xB1\xDF\xA1\x83\x74\x82\xA0\x81\x40\xE0\x9F\x80\xA0\xFD\xFF\x88";
  std::string text;
  for (int piece = 0; piece < 400; ++piece) {
    text.append(random() % 40, static_cast<char>('a' + piece % 26));
    for (size_t n = random() % 4; n > 0; --n) text += kHigh[random() % (sizeof kHigh - 1)];
  }
  // More than the 64 KiB buffer in one write.
  const std::string longText = std::string(70000, 'x') + "\x83\x74" + std::string(100, 'y') + text;
  const std::string* inputs[] = {&text, &longText};
  for (Encoding encoding : {Encoding::Utf8, Encoding::Cp932}) {
    for (const std::string* input : inputs) {
      SCOPED_TRACE(std::string(encoding == Encoding::Utf8 ? "utf-8 " : "cp932 ") + std::to_string(input->size()));
      const std::string expected = encoding == Encoding::Utf8 ? utf8Of(*input) : *input;
      dos::useTestConsole("", "", encoding);
      dos::writeBytes(Stream::Out, input->data(), input->size());
      EXPECT_EQ(dos::testOutput(Stream::Out), expected) << "one write";
      dos::useTestConsole("", "", encoding);
      for (size_t at = 0; at < input->size();) {
        const size_t n = std::min<size_t>(input->size() - at, random() % 40);
        dos::writeBytes(Stream::Out, input->data() + at, n);
        at += n;
      }
      EXPECT_EQ(dos::testOutput(Stream::Out), expected) << "pieces";
    }
  }
}

// Text from input on a terminal: every control, line ends included, and in
// Shift-JIS output a byte of 0x80-0x9F that starts no whole character; a
// whole character stays whatever its second byte. No terminal, no change.
TEST(ConsoleOutput, InputTextIsScreenedForATerminalOnly) {
  const struct {
    Encoding encoding;
    bool terminal;
    std::string in;
    std::string shown;
  } cases[] = {
      {Encoding::Cp932, true, "a\nb\rc\x1b]0;t\x07\x7F", "a?b?c?]0;t??"},
      {Encoding::Cp932, true, "\x9B" "1m \x81\x9B \x81 \x81", "?1m \x81\x9B ? ?"},
      {Encoding::Cp932, true, "\xE0\x40\xA5\xFD", "\xE0\x40\xA5\xFD"},
      {Encoding::Utf8, true, "a\nb\x9B\x81\x9B", "a?b\x9B\x81\x9B"},
      {Encoding::Cp932, false, "a\nb\x1b\x9B", "a\nb\x1b\x9B"},
  };
  for (const auto& c : cases) {
    for (Stream stream : {Stream::Out, Stream::Err}) {
      dos::useTestConsole("", "", c.encoding, c.terminal);
      std::string text = c.in;
      dos::screenInput(stream, text.data(), text.size());
      EXPECT_EQ(text, c.shown) << (c.encoding == Encoding::Utf8 ? "utf-8 " : "cp932 ") << c.terminal;
    }
  }
  dos::useTestConsole("", "");
}

// A row in one call against its screening and its write: rows with
// controls, kana, pairs and a lead at the end, after a write that left a
// lead waiting or none, on a terminal and not, in both encodings; the line
// ends counted the same.
TEST(ConsoleOutput, WriteLineAgreesWithScreenThenWrite) {
  const std::string rows[] = {"", "PLAIN    TXT         12  26-12-20", "a\nb\rc\x1b]0;t\x07\x7F",
                              "\x9B" "1m \x81\x9B \x81 \x81", "\xB1\xDF\x83\x74\x82\xA0 " + std::string(70, 'x') + "\x81"};
  for (Encoding encoding : {Encoding::Utf8, Encoding::Cp932}) {
    for (bool terminal : {false, true}) {
      for (const char* before : {"", "x\x82"}) {
        for (const std::string& row : rows) {
          SCOPED_TRACE(std::string(encoding == Encoding::Utf8 ? "utf-8 " : "cp932 ") + (terminal ? "terminal " : "") +
                       before + "|" + row);
          std::string outputs[2];
          uint64_t lineEnds[2] = {};
          for (int fast = 0; fast < 2; ++fast) {
            dos::useTestConsole("", "k", encoding, terminal);
            const uint64_t ends = dos::polling::lineEnds;
            dos::writeBytes(Stream::Out, before, std::strlen(before));
            char line[128];
            std::memcpy(line, row.data(), row.size());
            if (fast == 1) {
              dos::writeLine(line, row.size());
            } else {
              dos::screenInput(Stream::Out, line, row.size());
              line[row.size()] = '\n';
              dos::writeBytes(Stream::Out, line, row.size() + 1);
            }
            lineEnds[fast] = dos::polling::lineEnds - ends;
            outputs[fast] = dos::testOutput(Stream::Out);
          }
          EXPECT_EQ(outputs[1], outputs[0]);
          EXPECT_EQ(lineEnds[1], lineEnds[0]);
        }
      }
    }
  }
  dos::useTestConsole("", "");
}

TEST(ConsoleOutput, Cp932PassesBytesUnchanged) {
  dos::useTestConsole("", "", Encoding::Cp932);
  const std::string bytes = "\x83\x74\x01\x7F\xA5\x1b[m\n";
  dos::writeBytes(Stream::Out, bytes.data(), bytes.size());
  EXPECT_EQ(dos::testOutput(Stream::Out), bytes);
}

// UTF-8 of a form of its own (JSON Lines) goes out as it is in either
// encoding, on a terminal too, in order with the converted output.
TEST(ConsoleOutput, RawBytesPassUnconvertedInEitherEncoding) {
  const std::string utf8 = "{\"title\":\"\xE4\xBC\x9A\xE8\xAD\xB0\"}\n";
  for (Encoding encoding : {Encoding::Cp932, Encoding::Utf8}) {
    for (bool terminal : {false, true}) {
      dos::useTestConsole("", "", encoding, terminal);
      dos::writeBytes(Stream::Out, "\x95\x5C", 2);
      dos::writeRaw(Stream::Out, utf8.data(), utf8.size());
      const std::string table = encoding == Encoding::Utf8 ? "\xE8\xA1\xA8" : "\x95\x5C";
      EXPECT_EQ(dos::testOutput(Stream::Out), table + utf8) << terminal;
    }
  }
}

std::string hexOf(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    char cell[4];
    std::snprintf(cell, sizeof cell, "%02X ", static_cast<uint8_t>(c));
    out += cell;
  }
  return out;
}

// What the console must write for a stream of Shift-JIS bytes, one byte at
// a time: on a terminal a control byte other than the line end shows as
// "?"; in UTF-8 a lead byte and its trail byte are one character, a lead
// byte before anything else stands alone, and one at the very end waits.
std::string plainConsole(const std::string& sjis, Encoding encoding, bool terminal) {
  std::string out;
  auto single = [&](uint8_t b) {
    if (terminal && ((b < 0x20 && b != '\n') || b == 0x7F)) b = '?';
    if (encoding == Encoding::Cp932 || b < 0x80) {
      out += static_cast<char>(b);
      return;
    }
    char utf8[4];
    size_t length = 0;
    dos::cp932ToUtf8(&b, 1, utf8, &length);
    out.append(utf8, length);
  };
  int lead = -1;
  for (char c : sjis) {
    const auto b = static_cast<uint8_t>(c);
    if (encoding == Encoding::Utf8) {
      if (lead >= 0) {
        const uint8_t pair[2] = {static_cast<uint8_t>(lead), b};
        lead = -1;
        if (dos::isTrailByte(b)) {
          char utf8[4];
          size_t length = 0;
          dos::cp932ToUtf8(pair, 2, utf8, &length);
          out.append(utf8, length);
          continue;
        }
        single(pair[0]);
      }
      if (dos::isLeadByte(b)) {
        lead = b;
        continue;
      }
    }
    single(b);
  }
  return out;
}

// The console's block copies (SSE2, or words) against the plain conversion,
// in both encodings, with the terminal filter and without: random texts of
// plain runs of every length, pairs, kana, control bytes and bytes without
// a character, written in random pieces, now and then past the 64 KiB
// buffer.
TEST(ConsoleOutput, BlockCopiesAgreeWithAPlainConversion) {
  std::mt19937 random(1985);
  const uint8_t kBytes[] = {0x00, 0x01, 0x09, 0x0A, 0x0D, 0x1B, 0x1F, 0x7F, 0x80, 0x81, 0x82, 0x83,
                            0x9F, 0xA0, 0xA1, 0xB1, 0xDF, 0xE0, 0xEF, 0xFC, 0xFD, 0xFF, 0x40, 0x5C, 0x74};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    for (size_t pieces = random() % 30; pieces > 0; --pieces) {
      const size_t run = random() % 50 == 0 ? 20000 + random() % 50000 : random() % 70;
      for (size_t n = 0; n < run; ++n) text += static_cast<char>(0x20 + random() % 0x5F);
      for (size_t n = random() % 4; n > 0; --n) text += static_cast<char>(kBytes[random() % sizeof kBytes]);
    }
    // The pieces the text is written in, the same for every way.
    std::vector<size_t> cuts;
    for (size_t at = 0; at < text.size();) {
      at += random() % 3 == 0 ? random() % 8 : random() % 300;
      cuts.push_back(std::min(at, text.size()));
    }
    for (Encoding encoding : {Encoding::Cp932, Encoding::Utf8}) {
      for (bool terminal : {false, true}) {
        dos::useTestConsole("", "", encoding, terminal);
        size_t from = 0;
        for (size_t cut : cuts) {
          dos::writeBytes(Stream::Out, text.data() + from, cut - from);
          from = cut;
        }
        const std::string got = dos::testOutput(Stream::Out);
        const std::string want = plainConsole(text, encoding, terminal);
        if (got == want) continue;
        size_t first = 0;
        while (first < got.size() && first < want.size() && got[first] == want[first]) ++first;
        const size_t shown = first > 16 ? first - 16 : 0;
        FAIL() << "round " << round << (encoding == Encoding::Utf8 ? " utf-8" : " cp932")
               << (terminal ? " terminal" : " pipe") << ": " << text.size() << " bytes in " << cuts.size()
               << " writes, output differs from byte " << first << ";\n  want " << hexOf(want.substr(shown, 48))
               << "\n  got  " << hexOf(got.substr(shown, 48))
               << "\n  input " << (text.size() <= 4096 ? hexOf(text) : "(long)");
      }
    }
  }
}

// --- Real descriptors: each case runs in a child process. ---

int waitStatus(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

template <class Body>
int inChild(Body body) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(10);  // a hang fails the test instead of stopping the run
    _exit(body());
  }
  return waitStatus(pid);
}

TEST(ConsoleKeys, PipedInputIsAScriptThenEsc) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "a ", 2), 2);
  close(fds[1]);
  int status = inChild([&] {
    dup2(fds[0], STDIN_FILENO);
    dos::startConsole();
    if (dos::keyWaiting()) return 1;
    if (dos::waitKey() != 'a' || dos::keyWaiting() || dos::waitKey() != ' ') return 2;
    if (dos::waitKey() != 0x1B || dos::waitKey() != 0x1B) return 3;
    return 0;
  });
  close(fds[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ConsoleKeys, ClosedDescriptorsBecomeNull) {
  int status = inChild([] {
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    dos::startConsole();
    if (fcntl(STDIN_FILENO, F_GETFD) < 0 || fcntl(STDOUT_FILENO, F_GETFD) < 0) return 1;
    if (dos::keyWaiting() || dos::waitKey() != 0x1B) return 2;
    int fd = open("/dev/null", O_RDONLY);
    return fd > 2 ? 0 : 3;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A reader that has gone ends the writer at once, as it ends a filter: the
// write that finds it never returns, and nothing is told.
TEST(ConsoleOutput, ClosedPipeOnStdoutEndsAtOnceBySigpipe) {
  int errPipe[2];
  ASSERT_EQ(pipe(errPipe), 0);
  int status = inChild([&] {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    dos::startConsole();
    dos::setOutputErrorHook([](int) { dos::writeBytes(Stream::Err, "TOLD", 4); });
    std::string line(100, 'x');
    line += '\n';
    for (int i = 0; i < 5000; ++i) dos::writeBytes(Stream::Out, line.data(), line.size());
    dos::writeBytes(Stream::Err, "WENT ON", 7);
    dos::endProcess(0);
  });
  close(errPipe[1]);
  char seen[16];
  EXPECT_EQ(read(errPipe[0], seen, sizeof seen), 0);
  close(errPipe[0]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
}

// Any other refusal is told through the hook, with the host's errno, and
// ends the run with its own code, also when only the last flush finds it.
TEST(ConsoleOutput, RefusedStdoutIsToldAndEndsWithItsCode) {
  for (bool atTheEnd : {false, true}) {
    int status = inChild([&] {
      int full = open("/dev/full", O_WRONLY);
      if (full < 0) return 1;
      dup2(full, STDOUT_FILENO);
      dos::startConsole();
      dos::setOutputErrorHook([](int error) { _exit(error == ENOSPC ? 40 : 41); });
      if (atTheEnd) {
        dos::writeBytes(Stream::Out, "short", 5);
        dos::endProcess(0);
      }
      std::string block(200000, 'x');
      dos::writeBytes(Stream::Out, block.data(), block.size());
      return 2;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 40) << status << (atTheEnd ? " at the end" : "");
    status = inChild([&] {
      int full = open("/dev/full", O_WRONLY);
      if (full < 0) return 1;
      dup2(full, STDOUT_FILENO);
      dos::startConsole();
      dos::writeBytes(Stream::Out, "short", 5);
      if (atTheEnd) dos::endProcess(0);
      dos::writeBytes(Stream::Err, "flushes stdout first", 20);
      return 2;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == dos::kOutputFailedCode)
        << status << (atTheEnd ? " at the end" : "");
  }
}

TEST(ConsoleProcess, ExitHookRunsOnceWithTheCode) {
  EXPECT_EXIT(
      {
        dos::useTestConsole("", "");
        dos::setExitHook([](int code) {
          fprintf(stderr, "hook %d\n", code);
          dos::endProcess(code + 1);  // ending again from the hook runs it no second time
        });
        dos::endProcess(11);
      },
      ::testing::ExitedWithCode(12), "^hook 11\n$");
}

// A child on its own pseudo-terminal, which is its controlling terminal.
struct Pty {
  int master = -1;
  int slave = -1;
  pid_t pid = -1;

  template <class Body>
  void start(Body body) {
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    pid = fork();
    if (pid == 0) {
      alarm(10);
      close(master);
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
      close(slave);
      body();
      _exit(99);
    }
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  // Output of the child until `marker` shows (or the child is quiet 2 s).
  std::string readUntil(const std::string& marker) {
    std::string seen;
    while (seen.find(marker) == std::string::npos) {
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, 2000) != 1) break;
      char buf[256];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, static_cast<size_t>(n));
    }
    return seen;
  }
  tcflag_t localModes() const {
    termios modes{};
    tcgetattr(slave, &modes);
    return modes.c_lflag;
  }
};

TEST(ConsoleTerminal, ControlBytesShowAsQuestionMarksInOrderWithStderr) {
  const struct {
    const char* encoding;
    std::string expected;
  } cases[] = {
      // cp932 passes the lead at once; UTF-8 holds it until its trail comes
      {"cp932", "a?b??\x83\x1b[7m\x07tc\r\nEND"},
      {"utf-8", "a?b??\x1b[7m\x07フc\r\nEND"},
  };
  for (const auto& c : cases) {
    Pty pty;
    pty.start([&] {
      setenv("TELVO_ENCODING", c.encoding, 1);
      dos::startConsole();
      dos::writeBytes(Stream::Out, "a\x01" "b\t\x7F\x83", 6);
      dos::writeBytes(Stream::Err, "\x1b[7m\x07", 5);  // stderr is not filtered
      dos::writeBytes(Stream::Out, "\x74" "c\n", 3);
      dos::writeBytes(Stream::Out, "END", 3);
      dos::endProcess(0);
    });
    EXPECT_EQ(pty.readUntil("END"), c.expected) << c.encoding;
    int status = waitStatus(pty.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

TEST(ConsoleTerminal, RawWithoutEchoThenRestoredByEndProcess) {
  Pty pty;
  pty.start([] {
    dos::startConsole();
    // Polled before READY goes out: once the parent sees it, the key may come.
    bool waiting = dos::keyWaiting();
    dos::writeBytes(Stream::Out, "READY\n", 6);
    int key = dos::waitKey();
    dos::endProcess(key == 'k' && !waiting ? 0 : 1);
  });
  ASSERT_NE(pty.readUntil("READY"), "");
  tcflag_t raw = pty.localModes();
  EXPECT_EQ(raw & (ICANON | ECHO), 0u);
  EXPECT_NE(raw & ISIG, 0u);
  ASSERT_EQ(write(pty.master, "k", 1), 1);  // one byte, no Enter: raw mode reads it
  int status = waitStatus(pty.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(pty.localModes() & (ICANON | ECHO), ICANON | ECHO);
}

TEST(ConsoleTerminal, CtrlCEndsWithTenThroughTheHook) {
  Pty pty;
  pty.start([] {
    dos::startConsole();
    dos::setExitHook([](int code) { dos::writeBytes(Stream::Out, code == 10 ? "HOOK\n" : "BAD\n", 5); });
    dos::writeBytes(Stream::Out, "READY\n", 6);
    dos::waitKey();  // blocked until Ctrl-C
    if (dos::breakRequested()) dos::endProcess(10);
    dos::endProcess(1);
  });
  ASSERT_NE(pty.readUntil("READY"), "");
  ASSERT_EQ(write(pty.master, "\x03", 1), 1);  // the line discipline sends SIGINT
  EXPECT_NE(pty.readUntil("HOOK").find("HOOK"), std::string::npos);
  int status = waitStatus(pty.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 10) << status;
  EXPECT_EQ(pty.localModes() & (ICANON | ECHO), ICANON | ECHO);
}

// Lines in quick succession reach a terminal in blocks, not one write
// each; whatever is held goes out, in order, before standard error.
TEST(ConsoleTerminal, LinesGoOutInBlocksAndAllBeforeStandardError) {
  Pty pty;
  pty.start([] {
    dos::startConsole();
    for (int i = 0; i < 100; ++i) {
      char row[16];
      int n = std::snprintf(row, sizeof row, "row %02d\n", i);
      dos::writeBytes(Stream::Out, row, static_cast<size_t>(n));
    }
    usleep(500 * 1000);  // time for the parent to see what went out so far
    dos::writeBytes(Stream::Err, "HELD", 4);
    dos::writeBytes(Stream::Out, "LAST\n", 5);
    dos::writeBytes(Stream::Err, "END", 3);
    dos::endProcess(0);
  });
  std::string early;
  for (pollfd fd{pty.master, POLLIN, 0}; poll(&fd, 1, 250) == 1;) {
    char buf[256];
    ssize_t n = read(pty.master, buf, sizeof buf);
    if (n <= 0) break;
    early.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ(early.find("row 99"), std::string::npos) << early;  // still held
  std::string seen = early + pty.readUntil("END");
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += "row " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
  EXPECT_EQ(seen, expected + "HELDLAST\r\nEND");
  int status = waitStatus(pty.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The terminal is asked for a key once per line written: a key that comes
// after the poll of a line is seen at the next line, not before; without
// lines it is still seen after a number of asks.
TEST(ConsoleTerminal, KeysArePolledOncePerLine) {
  Pty pty;
  pty.start([] {
    dos::startConsole();
    dos::writeBytes(Stream::Out, "A\n", 2);
    bool before = dos::keyWaiting();  // polled: nothing yet
    dos::writeBytes(Stream::Err, "ASK", 3);
    pollfd in{STDIN_FILENO, POLLIN, 0};
    poll(&in, 1, 5000);  // the key is there now
    bool sameLine = dos::keyWaiting();
    dos::writeBytes(Stream::Out, "B\n", 2);
    bool nextLine = dos::keyWaiting();
    bool stays = dos::keyWaiting();
    int key = dos::waitKey();
    dos::writeBytes(Stream::Err, "AGAIN", 5);
    poll(&in, 1, 5000);
    int asks = 1;
    while (!dos::keyWaiting() && asks < 10000) ++asks;
    bool ok = !before && !sameLine && nextLine && stays && key == 'x' && asks < 10000 && dos::waitKey() == 'y';
    dos::endProcess(ok ? 0 : 1);
  });
  ASSERT_NE(pty.readUntil("ASK").find("ASK"), std::string::npos);
  ASSERT_EQ(write(pty.master, "x", 1), 1);
  ASSERT_NE(pty.readUntil("AGAIN").find("AGAIN"), std::string::npos);
  ASSERT_EQ(write(pty.master, "y", 1), 1);
  int status = waitStatus(pty.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ConsoleTerminal, TerminationSignalRestoresThenKills) {
  Pty pty;
  pty.start([] {
    dos::startConsole();
    dos::writeBytes(Stream::Out, "READY\n", 6);
    dos::waitKey();
    dos::endProcess(1);
  });
  ASSERT_NE(pty.readUntil("READY"), "");
  kill(pty.pid, SIGTERM);
  int status = waitStatus(pty.pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(pty.localModes() & (ICANON | ECHO), ICANON | ECHO);
}

// A stop must not leave the shell a raw terminal. The stopping process
// needs a process group that is not orphaned (else the kernel ignores the
// stop), so the child on the terminal runs it in a group of its own and
// reports on it.
TEST(ConsoleTerminal, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  Pty pty;
  pty.start([] {
    pid_t runner = fork();
    if (runner == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(STDIN_FILENO, getpgrp());
      signal(SIGTTOU, SIG_DFL);
      dos::startConsole();
      dos::writeBytes(Stream::Out, "READY\n", 6);
      dos::endProcess(dos::waitKey() == 'k' ? 0 : 1);
    }
    char line[32];
    int n = snprintf(line, sizeof line, "PID %d\n", static_cast<int>(runner));
    if (write(STDOUT_FILENO, line, static_cast<size_t>(n)) != n) _exit(2);
    for (;;) {
      int status = 0;
      if (waitpid(runner, &status, WUNTRACED) < 0) _exit(3);
      if (WIFSTOPPED(status) && write(STDOUT_FILENO, "STOPPED\n", 8) != 8) _exit(4);
      if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
      if (WIFSIGNALED(status)) _exit(5);
    }
  });
  // The runner's READY and its parent's PID line race each other: read on
  // until both are whole.
  std::string seen = pty.readUntil("READY");
  while (seen.find("PID ") == std::string::npos || seen.find('\n', seen.find("PID ")) == std::string::npos) {
    std::string more = pty.readUntil("\n");
    if (more.empty()) break;
    seen += more;
  }
  size_t at = seen.find("PID ");
  ASSERT_NE(at, std::string::npos) << seen;
  pid_t runner = static_cast<pid_t>(atoi(seen.c_str() + at + 4));
  ASSERT_GT(runner, 0);
  if (seen.find("READY") == std::string::npos) {
    ASSERT_NE(pty.readUntil("READY"), "");
  }

  kill(runner, SIGTSTP);
  ASSERT_NE(pty.readUntil("STOPPED").find("STOPPED"), std::string::npos);
  EXPECT_EQ(pty.localModes() & (ICANON | ECHO), ICANON | ECHO);
  kill(runner, SIGCONT);
  for (int i = 0; i < 200 && (pty.localModes() & ICANON) != 0; ++i) usleep(5000);
  EXPECT_EQ(pty.localModes() & (ICANON | ECHO), 0u);

  ASSERT_EQ(write(pty.master, "k", 1), 1);
  int status = waitStatus(pty.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(pty.localModes() & (ICANON | ECHO), ICANON | ECHO);
}

}  // namespace
