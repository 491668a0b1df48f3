#include "console/paged_console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "console/texts.h"
#include "dos/console_io.h"

namespace {

using dos::Stream;

const std::string kPausePrompt = "\x1b[33mPAUSED..push any key !!\x1b[m";
const std::string kPauseErase = "\x1b[2K\x1b[23D";

std::string out() { return dos::testOutput(Stream::Out); }
std::string err() { return dos::testOutput(Stream::Err); }

// Shows what reached standard error before a death test's child ends, so that
// the expected-output pattern can see it.
void dumpErrAtExit(int) {
  std::string text = err();
  fwrite(text.data(), 1, text.size(), stderr);
}

class PagedConsole : public ::testing::Test {
 protected:
  void SetUp() override { start("", ""); }
  void start(std::string_view keys, std::string_view waiting) {
    dos::useTestConsole(keys, {});
    setQuiet(false);
    dos::useTestConsole(keys, waiting);
  }
};

TEST_F(PagedConsole, LineEndsByCount) {
  const struct {
    int n;
    const char* expected;
  } cases[] = {{0, ""}, {1, "\n"}, {2, "\n\n"}, {3, "\n\n\n"}};
  for (const auto& c : cases) {
    start("", "");
    if (c.n == 0) {
      pollKeys();
    } else {
      endLines(c.n);
    }
    EXPECT_EQ(out(), c.expected) << c.n;
    EXPECT_EQ(err(), "") << c.n;
  }
}

TEST_F(PagedConsole, OtherKeyIsSwallowed) {
  start("", "x");
  endLines(1);
  EXPECT_EQ(out(), "\n");
  EXPECT_EQ(err(), "");
  EXPECT_FALSE(dos::keyWaiting());
}

TEST_F(PagedConsole, SpaceThenKeyPausesAndResumes) {
  start("a", " ");
  endLines(2);
  EXPECT_EQ(out(), "\n\n");
  EXPECT_EQ(err(), kPausePrompt + kPauseErase);
  EXPECT_EQ(dos::waitKey(), 0x1B) << "the key that resumed was taken";
}

TEST_F(PagedConsole, TwoByteKeyAtPauseIsNoEsc) {
  // ESC followed at once by "[" is a cursor key, not ESC.
  start("", " \x1b[");
  endLines(1);
  EXPECT_EQ(err(), kPausePrompt + kPauseErase);
  ASSERT_TRUE(dos::keyWaiting()) << "the second byte stays unread";
  EXPECT_EQ(dos::waitKey(), '[');
}

TEST_F(PagedConsole, EscOrCtrlCAtPauseEndsWithTen) {
  dos::setExitHook(dumpErrAtExit);
  for (const char* key : {"\x1b", "\x03"}) {
    EXPECT_EXIT(
        {
          start(key, " ");
          endLines(1);
        },
        ::testing::ExitedWithCode(10), "PAUSED.*\\[2K")
        << int(key[0]);
  }
  // Standard input used up: the wait gives ESC and the run ends too.
  EXPECT_EXIT(
      {
        start("", " ");
        pollKeys();
      },
      ::testing::ExitedWithCode(10), "");
  dos::setExitHook(nullptr);
}

TEST_F(PagedConsole, QuietWritesNothingAndIgnoresSpace) {
  setQuiet(true);
  ASSERT_TRUE(consoleQuiet());
  dos::useTestConsole("", " ");
  endLines(1);
  endLines(2);
  EXPECT_EQ(out(), "");
  EXPECT_EQ(err(), "");
  EXPECT_FALSE(dos::keyWaiting());
  setQuiet(false);
  EXPECT_FALSE(consoleQuiet());
}

TEST_F(PagedConsole, CtrlCWhileQuietEndsWithTen) {
  EXPECT_EXIT(
      {
        setQuiet(true);
        dos::useTestConsole("", "\x03");
        pollKeys();
      },
      ::testing::ExitedWithCode(10), "");
}

TEST_F(PagedConsole, InterruptSignalEndsWithTen) {
  EXPECT_EXIT(
      {
        dos::startConsole();
        raise(SIGINT);
        dos::useTestConsole("", "");
        endLines(1);
      },
      ::testing::ExitedWithCode(10), "");
}

// A listing line with its end in one write does what the line and
// endLines(1) do: quiet, with keys waiting or not.
TEST_F(PagedConsole, LineWithItsEndIsTheLineThenANewline) {
  for (const char* waiting : {"", "x", " ", " \x1b["}) {
    for (bool beQuiet : {false, true}) {
      SCOPED_TRACE(std::string("waiting '") + waiting + "' quiet " + std::to_string(beQuiet));
      std::string results[2];
      for (int way = 0; way < 2; ++way) {
        start("k", waiting);
        if (beQuiet) setQuiet(true);
        char line[8] = "row";
        if (way == 0) {
          writeOut(line, 3);
          endLines(1);
        } else {
          pagedLine(line, 3);
        }
        results[way] = out() + "|" + err() + "|" + std::to_string(dos::keyWaiting());
        if (beQuiet) setQuiet(false);
      }
      EXPECT_EQ(results[1], results[0]);
    }
  }
}

// Ctrl-C before the line end: the line is written, its end is not.
void dumpOutAtExit(int) {
  std::string text = out();
  fprintf(stderr, "[%s]", text.c_str());
}

TEST_F(PagedConsole, InterruptBeforeALineEndLeavesItOpen) {
  dos::setExitHook(dumpOutAtExit);
  EXPECT_EXIT(
      {
        dos::startConsole();
        raise(SIGINT);
        dos::useTestConsole("", "");
        char line[8] = "row";
        pagedLine(line, 3);
      },
      ::testing::ExitedWithCode(10), "\\[row\\]");
  dos::setExitHook(nullptr);
}

TEST_F(PagedConsole, MorePromptWaitsAndErases) {
  start("k", "");
  showMorePrompt();
  EXPECT_EQ(err(), std::string("\a\x1b[s\x1b[36m") + text::get(text::Msg::MorePrompt) + "\x1b[m\x1b[u\x1b[0J");
  EXPECT_EQ(dos::waitKey(), 0x1B) << "the key was taken";
}

TEST_F(PagedConsole, AskYesNoKeys) {
  const struct {
    const char* keys;
    const char* waiting;
    int answer;
  } cases[] = {
      {"y", "", 0},     {"Y", "", 0},     {"\xDD", "", 0},  {"\r", "", 0},   {"\n", "", 0},   {"n", "", 1},
      {"N", "", 1},     {"\xD0", "", 1},  {"\x1b", "", 1},  {"\x03", "", 1}, {"xq 1y", "", 0},
      {"", "", 1},      // nothing more to read: ESC, no
      {"y", "\x1b[", 0},  // a two-byte key is dropped whole, never counts as ESC
  };
  for (const auto& c : cases) {
    start(c.keys, c.waiting);
    EXPECT_EQ(askYesNo(), c.answer) << c.keys;
    EXPECT_EQ(err(), " <Y/N> Y\b") << c.keys;
  }
}

TEST_F(PagedConsole, PathLineDropsLastBackslash) {
  const struct {
    const char* dir;
    const char* expected;
  } cases[] = {
      {"\\", "PATH = C:\\\n"},
      {"\\JUST5\\", "PATH = C:\\JUST5\n"},
      {"\\JUST5\\SUB\\", "PATH = C:\\JUST5\\SUB\n"},
  };
  for (const auto& c : cases) {
    start("", "");
    printPathLine("PATH = ", "C:", c.dir, Stream::Out);
    EXPECT_EQ(out(), c.expected) << c.dir;
  }
  start("", "");
  printPathLine("PATH = ", "A:", "\\X\\", Stream::Err);
  EXPECT_EQ(err(), "PATH = A:\\X\n");
  // Past its buffer the line is cut at 511 bytes, line end and all.
  const std::string dir = "\\" + std::string(600, 'D') + "\\";
  start("", "");
  printPathLine("PATH = ", "C:", dir.c_str(), Stream::Out);
  EXPECT_EQ(out(), ("PATH = C:" + dir).substr(0, 511));
}

TEST_F(PagedConsole, Rule) {
  printRule('-', 79, 1, Stream::Err);
  EXPECT_EQ(err(), std::string(79, '-') + "\n");
  printRule('=', 300, 0, Stream::Out);
  EXPECT_EQ(out(), std::string(300, '='));
}

TEST_F(PagedConsole, PrintfWritersCutAt1024) {
  printOut("%s", std::string(2000, 'x').c_str());
  EXPECT_EQ(out(), std::string(1024, 'x'));
  printErr("%d-%s", 12, "ab");
  EXPECT_EQ(err(), "12-ab");
}

}  // namespace
