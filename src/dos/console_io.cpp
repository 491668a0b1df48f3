#include "dos/console_io.h"

#if defined(_WIN32)
#include <io.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>
#include <windows.h>

#include "dos/windows_host.h"
// No signals end a Windows process: a closed pipe ends it with the code a
// shell gives for this one.
#define SIGPIPE 13
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>
#endif

// SSE2 where there is, unless the build asks for the portable path
// (TELVO_NO_SIMD), so that it can be tested on x86 too.
#if defined(__SSE2__) && !defined(TELVO_NO_SIMD)
#define TELVO_CONSOLE_SSE2 1
#include <emmintrin.h>
#endif

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dos/byte_words.h"
#include "dos/cp932.h"
#include "dos/terminal.h"

namespace dos {

namespace {

struct OutStream {
  int fd;
  char* buffer;
  size_t capacity;
  size_t length;
  bool terminal;        // filter control bytes (standard output only)
  bool tty;             // a terminal: text from input is screened for it
  bool failed;          // the host refused a write: drop the rest
  int error;            // the errno of that refusal
  uint8_t pendingLead;  // lead byte waiting for its trail (UTF-8 only)
  std::string* capture;
};

char outBuffer[64 * 1024];
char errBuffer[4 * 1024];
std::string outCapture;
std::string errCapture;

OutStream outStream{STDOUT_FILENO, outBuffer, sizeof outBuffer, 0, false, false, false, 0, 0, nullptr};
OutStream errStream{STDERR_FILENO, errBuffer, sizeof errBuffer, 0, false, false, false, 0, 0, nullptr};
Encoding encoding = Encoding::Cp932;
bool configured = false;
void (*exitHook)(int) = nullptr;
bool hookRan = false;
void (*outputErrorHook)(int) = nullptr;
// Set once the process is on its way out: an output error found by the last
// flush changes how it ends instead of starting another end.
bool ending = false;
bool endByPipe = false;  // the reader of standard output has gone
int endCode = -1;        // the code an output error gives instead

void outputFailed(int error);

OutStream& streamOf(Stream stream) { return stream == Stream::Out ? outStream : errStream; }

#if defined(_WIN32)
// A lead byte whose trail is still in the buffer, for each stream that is
// converted for the console.
uint8_t consoleLead[3] = {};

// Writes `count` bytes as they are, or, to a console whose code page is not
// 932, Shift-JIS turned into UTF-16, so that Japanese shows on any console.
bool sendAll(int fd, const char* bytes, size_t count) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  DWORD mode = 0;
  if (encoding == Encoding::Cp932 && fd >= 1 && fd <= 2 && GetConsoleMode(h, &mode) && GetConsoleOutputCP() != 932) {
    uint8_t in[4097];
    uint16_t wide[4097];
    while (count > 0 || consoleLead[fd] != 0) {
      size_t n = 0;
      if (consoleLead[fd] != 0) in[n++] = consoleLead[fd];
      consoleLead[fd] = 0;
      const size_t take = count < 4096 ? count : 4096;
      std::memcpy(in + n, bytes, take);
      n += take;
      bytes += take;
      count -= take;
      size_t used = 0;
      const size_t units = cp932ToUtf16(in, n, wide, &used);
      if (used < n) {
        if (count == 0) {
          consoleLead[fd] = in[used];  // its trail comes with the next flush
        } else {
          --bytes;  // the lead goes again with what follows
          ++count;
        }
      }
      DWORD put = 0;
      if (units > 0 && !WriteConsoleW(h, reinterpret_cast<const wchar_t*>(wide), static_cast<DWORD>(units), &put, nullptr)) {
        errno = win::errnoOf(GetLastError());
        return false;
      }
      if (count == 0) break;
    }
    return true;
  }
  while (count > 0) {
    DWORD put = 0;
    const DWORD ask = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
    if (!WriteFile(h, bytes, ask, &put, nullptr)) {
      errno = win::errnoOf(GetLastError());
      return false;
    }
    bytes += put;
    count -= put;
  }
  return true;
}
#else
bool sendAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t done = write(fd, bytes, count);
    if (done > 0) {
      bytes += done;
      count -= static_cast<size_t>(done);
    } else if (done < 0 && errno == EINTR) {
      continue;
    } else if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone left the descriptor non-blocking: wait until it drains.
      pollfd ready{fd, POLLOUT, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      return false;
    }
  }
  return true;
}
#endif

void flushStream(OutStream& s) {
  if (s.length == 0) return;
  if (s.capture != nullptr) {
    s.capture->append(s.buffer, s.length);
  } else if (!s.failed && !sendAll(s.fd, s.buffer, s.length)) {
    s.failed = true;
    s.error = errno;
    s.length = 0;
    // Nothing can tell of a refused standard error; the rest of it is dropped.
    if (&s == &outStream) outputFailed(s.error);
    return;
  }
  s.length = 0;
}

void emit(OutStream& s, const char* bytes, size_t count) {
  if (s.failed) return;
  if (s.length + count > s.capacity) flushStream(s);
  // More than the buffer holds goes in pieces of its size.
  while (count > s.capacity && !s.failed) {
    memcpy(s.buffer, bytes, s.capacity);
    s.length = s.capacity;
    flushStream(s);
    bytes += s.capacity;
    count -= s.capacity;
  }
  if (s.failed) return;
  memcpy(s.buffer + s.length, bytes, count);
  s.length += count;
}

// One character of at most four bytes, stored as four.
void emitCharacter(OutStream& s, const char (&utf8)[4], size_t length) {
  if (s.failed) return;
  if (s.length + 4 > s.capacity) flushStream(s);
  memcpy(s.buffer + s.length, utf8, 4);
  s.length += length;
}

// UTF-8 of each byte from 0x80 taken alone (a single-byte kana, or U+FFFD),
// from the converter itself, once.
struct HighBytes {
  char utf8[128][4];
  uint8_t length[128];
};
HighBytes highBytes;

void fillHighBytes() {
  for (int i = 0; i < 128; ++i) {
    const uint8_t b = static_cast<uint8_t>(0x80 + i);
    size_t length = 0;
    cp932ToUtf8(&b, 1, highBytes.utf8[i], &length);
    highBytes.length[i] = static_cast<uint8_t>(length);
  }
}

void emitSingle(OutStream& s, uint8_t b) {
  if (s.terminal && ((b < 0x20 && b != '\n') || b == 0x7F)) b = '?';
  if (encoding == Encoding::Cp932 || b < 0x80) {
    char c = static_cast<char>(b);
    emit(s, &c, 1);
    return;
  }
  emitCharacter(s, highBytes.utf8[b - 0x80], highBytes.length[b - 0x80]);
}

// True for a byte that reaches the host as it is.
bool passesUnchanged(const OutStream& s, uint8_t b) {
  if (s.terminal && ((b < 0x20 && b != '\n') || b == 0x7F)) return false;
  return encoding == Encoding::Cp932 || b < 0x80;
}

// Copies N bytes (16 or 32); returns how many of them come before the first
// byte from 0x80 (N for none).
template <size_t N>
size_t copyBlock(char* out, const uint8_t* bytes) {
#if defined(TELVO_CONSOLE_SSE2)
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
  uint32_t high = static_cast<uint32_t>(_mm_movemask_epi8(a));
  if constexpr (N == 32) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), b);
    high |= static_cast<uint32_t>(_mm_movemask_epi8(b)) << 16;
  }
  return high == 0 ? N : static_cast<size_t>(std::countr_zero(high));
#else
  uint64_t high = 0;
  for (size_t i = 0; i < N; i += 8) {
    const uint64_t word = loadWord(bytes + i);
    storeWord(out + i, word);
    high |= word;
  }
  if ((high & kHighBits) == 0) return N;
  for (size_t i = 0;; i += 8) {
    const uint64_t word = loadWord(bytes + i) & kHighBits;
    if (word != 0) return i + countBefore(word);
  }
#endif
}

// Copies `limit` bytes (at least N) in blocks of N, the last one over bytes
// already copied; returns how many come before the first byte from 0x80.
template <size_t N>
size_t copyBlocks(char* out, const uint8_t* bytes, size_t limit) {
  size_t n = 0;
  for (; n + N <= limit; n += N) {
    const size_t plain = copyBlock<N>(out + n, bytes + n);
    if (plain < N) return n + plain;
  }
  if (n == limit) return n;
  // Bytes before `n` are plain: the first high byte of the last block lies past them.
  const size_t from = limit - N;
  return from + copyBlock<N>(out + from, bytes + from);
}

// Bytes below 0x80 from the start, into the buffer until the first byte from
// 0x80 or the end of the buffer; returns how many. Bytes are copied before
// they are looked at: those past the run are overwritten later, the
// buffer's length does not take them.
[[gnu::always_inline]] inline size_t copyAscii(OutStream& s, const uint8_t* bytes, size_t count) {
  char* out = s.buffer + s.length;
  const size_t room = s.capacity - s.length;
  const size_t limit = count < room ? count : room;
  size_t n = 0;
  if (limit >= 32) {
    n = copyBlocks<32>(out, bytes, limit);
  } else if (limit >= 16) {
    n = copyBlocks<16>(out, bytes, limit);
  } else if (limit >= 8) {
    // Two words, the second over the first when the run is shorter than 16.
    const uint64_t a = loadWord(bytes);
    const uint64_t b = loadWord(bytes + limit - 8);
    storeWord(out, a);
    storeWord(out + limit - 8, b);
    n = (a & kHighBits) != 0 ? countBefore(a & kHighBits)
        : (b & kHighBits) != 0 ? limit - 8 + countBefore(b & kHighBits) : limit;
  } else {
    while (n < limit && bytes[n] < 0x80) {
      out[n] = static_cast<char>(bytes[n]);
      ++n;
    }
  }
  s.length += n;
  return n;
}

// The bytes from the start that reach the host as they are, put into the
// buffer; returns how many.
size_t emitPlainRun(OutStream& s, const uint8_t* bytes, size_t count) {
  if (s.terminal) {
    size_t end = 0;
    while (end < count && passesUnchanged(s, bytes[end])) ++end;
    emit(s, reinterpret_cast<const char*>(bytes), end);
    return end;
  }
  if (encoding == Encoding::Cp932) {
    emit(s, reinterpret_cast<const char*>(bytes), count);
    return count;
  }
  // Only bytes from 0x80 need converting: a listing is mostly plain ASCII.
  size_t done = 0;
  while (!s.failed) {
    const size_t n = copyAscii(s, bytes + done, count - done);
    done += n;
    if (done == count || s.length < s.capacity) return done;
    flushStream(s);
  }
  return count;  // the output is dropped
}

// From `i` on, outside the plain runs: pairs, single high bytes and, on a
// terminal, control bytes.
void convert(OutStream& s, const uint8_t* bytes, size_t count, size_t i) {
  for (; i < count; ++i) {
    if (s.pendingLead == 0 && passesUnchanged(s, bytes[i])) {
      i += emitPlainRun(s, bytes + i, count - i);
      if (i == count) break;
    }
    uint8_t b = bytes[i];
    if (encoding == Encoding::Utf8) {
      if (s.pendingLead != 0) {
        uint8_t pair[2] = {s.pendingLead, b};
        s.pendingLead = 0;
        if (isTrailByte(b)) {
          char utf8[4] = {};
          size_t len = 0;
          cp932ToUtf8(pair, 2, utf8, &len);
          emitCharacter(s, utf8, len);
          continue;
        }
        emitSingle(s, pair[0]);  // a lead without its trail
      }
      if (isLeadByte(b)) {
        s.pendingLead = b;
        continue;
      }
    }
    emitSingle(s, b);
  }
}

int64_t nowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Prompts and progress texts on standard error show at once. On a terminal
// the finished lines of the listing go out in blocks: at a line end once a
// block is buffered, or once the last block went out a while ago, so that a
// slow listing still shows each line as it comes. Before a key is awaited,
// before standard error and at the end everything goes, so a pause still
// stops at the row the key was seen.
constexpr size_t kTerminalBlock = 4096;
constexpr int64_t kTerminalDelayMs = 50;
int64_t lastBlockMs = 0;

void afterWrite(Stream stream, OutStream& s, const char* bytes, size_t count) {
  if (stream == Stream::Err) {
    flushStream(s);
    return;
  }
  const bool lineEnd = (s.terminal || polling::keysCanWait) && memchr(bytes, '\n', count) != nullptr;
  if (!lineEnd) return;
  if (polling::keysCanWait) ++polling::lineEnds;
  if (!s.terminal) return;
  if (s.length >= kTerminalBlock || nowMs() - lastBlockMs >= kTerminalDelayMs) {
    flushStream(s);
    lastBlockMs = nowMs();
  }
}

bool isUtf8Name(const char* name) { return strcasecmp(name, "utf-8") == 0 || strcasecmp(name, "utf8") == 0; }

bool namesUtf8(const char* locale) {
  for (const char* p = locale; *p != '\0'; ++p) {
    if (strncasecmp(p, "utf-8", 5) == 0 || strncasecmp(p, "utf8", 4) == 0) return true;
  }
  return false;
}

void finish() {
  flushOutput();
  restoreTerminal();
}

// A closed pipe ends the run at once and quietly, as a filter ends; any
// other refusal is told (by the hook) and ends the run with its own code.
// Output is never lost without a word.
void outputFailed(int error) {
  if (error == EPIPE) {
    endByPipe = true;
  } else {
    if (outputErrorHook != nullptr) outputErrorHook(error);
    endCode = kOutputFailedCode;
  }
  if (!ending) endProcess(endCode >= 0 ? endCode : 0);
}

// The end of a process that did not pass through endProcess.
void finishAtExit() {
  ending = true;
  finish();
  if (endByPipe) endBySignal(SIGPIPE);
  if (endCode >= 0) _exit(endCode);
}

void configure() {
  configured = true;
  fillHighBytes();
  encoding = chooseEncoding(getenv("TELVO_ENCODING"), getenv("LC_ALL"), getenv("LC_CTYPE"), getenv("LANG"));
#if defined(_WIN32)
  // NUL is a character device too, but no console.
  outStream.terminal = win::isConsoleDescriptor(STDOUT_FILENO);
  errStream.tty = win::isConsoleDescriptor(STDERR_FILENO);
#else
  outStream.terminal = isatty(STDOUT_FILENO) != 0;
  errStream.tty = isatty(STDERR_FILENO) != 0;
#endif
  errStream.terminal = false;  // our own escape sequences go there
  outStream.tty = outStream.terminal;
  outStream.capture = nullptr;
  errStream.capture = nullptr;
  static bool registered = false;
  if (!registered) {
    registered = true;
    atexit(finishAtExit);
  }
}

}  // namespace

Encoding chooseEncoding(const char* telvoEncoding, const char* lcAll, const char* lcCtype, const char* lang) {
  if (telvoEncoding != nullptr) {
    if (isUtf8Name(telvoEncoding)) return Encoding::Utf8;
    if (strcasecmp(telvoEncoding, "cp932") == 0) return Encoding::Cp932;
  }
  for (const char* locale : {lcAll, lcCtype, lang}) {
    if (locale != nullptr && locale[0] != '\0') return namesUtf8(locale) ? Encoding::Utf8 : Encoding::Cp932;
  }
  return Encoding::Cp932;
}

namespace {

// Standard output to a pipe or a file, nothing pending or refused: the
// listing's lines, whose plain bytes go straight in.
[[gnu::always_inline]] inline bool outIsPlain() {
  return configured && !outStream.terminal && outStream.pendingLead == 0 && !outStream.failed;
}

[[gnu::always_inline]] inline void writePlainOut(const char* bytes, size_t count) {
  const auto* in = reinterpret_cast<const uint8_t*>(bytes);
  size_t done = count;
  if (encoding == Encoding::Cp932) {
    emit(outStream, bytes, count);
  } else {
    done = copyAscii(outStream, in, count);
  }
  if (done < count) convert(outStream, in, count, done);
}

}  // namespace

void writeBytes(Stream stream, const char* bytes, size_t count) {
  if (stream == Stream::Out && outIsPlain()) {
    writePlainOut(bytes, count);
    if (polling::keysCanWait && memchr(bytes, '\n', count) != nullptr) ++polling::lineEnds;
    return;
  }
  if (!configured) configure();
  if (count == 0) return;
  OutStream& s = streamOf(stream);
  if (stream == Stream::Err) flushStream(outStream);  // keep a shared screen in order
  convert(s, reinterpret_cast<const uint8_t*>(bytes), count, 0);
  afterWrite(stream, s, bytes, count);
}

void writeLine(char* line, size_t length) {
  line[length] = '\n';
  if (outIsPlain() && !outStream.tty) {
    // Nothing to screen, and the line end is known to be there.
    writePlainOut(line, length + 1);
    if (polling::keysCanWait) ++polling::lineEnds;
    return;
  }
  screenInput(Stream::Out, line, length);
  writeBytes(Stream::Out, line, length + 1);
}

void writeRaw(Stream stream, const char* bytes, size_t count) {
  if (!configured) configure();
  if (count == 0) return;
  OutStream& s = streamOf(stream);
  if (stream == Stream::Err) flushStream(outStream);
  emit(s, bytes, count);
  afterWrite(stream, s, bytes, count);
}

void flushOutput() {
  flushStream(outStream);
  flushStream(errStream);
}

void setExitHook(void (*hook)(int code)) { exitHook = hook; }

void setOutputErrorHook(void (*hook)(int hostError)) { outputErrorHook = hook; }

void endProcess(int code) {
  markEnding();
  ending = true;
  if (exitHook != nullptr && !hookRan) {
    hookRan = true;
    exitHook(code);
  }
  finish();
  if (endByPipe) endBySignal(SIGPIPE);
  exit(endCode >= 0 ? endCode : code);
}

void startConsole() {
#if !defined(_WIN32)
  for (int fd = 0; fd <= 2; ++fd) {
    // Opened in order, so /dev/null lands on exactly the closed descriptor.
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDWR);
  }
#endif
  flushOutput();
  configure();
  outStream.failed = errStream.failed = false;
  outStream.pendingLead = errStream.pendingLead = 0;
  startTerminal();
}

Encoding consoleEncoding() {
  if (!configured) configure();
  return encoding;
}

void useTestConsole(std::string_view keys, std::string_view waitingKeys, Encoding enc, bool terminal) {
  if (!configured) configure();
  flushOutput();
  outCapture.clear();
  errCapture.clear();
  outStream.capture = &outCapture;
  errStream.capture = &errCapture;
  outStream.failed = errStream.failed = false;
  outStream.pendingLead = errStream.pendingLead = 0;
  outStream.terminal = terminal;
  outStream.tty = errStream.tty = terminal;
  encoding = enc;
  useTestKeys(keys, waitingKeys);
}

void screenInput(Stream stream, char* text, size_t length) {
  if (!configured) configure();
  if (!streamOf(stream).tty) return;
  auto* bytes = reinterpret_cast<uint8_t*>(text);
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = bytes[i];
    if (encoding == Encoding::Cp932 && isLeadByte(b) && i + 1 < length && isTrailByte(bytes[i + 1])) {
      ++i;  // a whole character, whatever its second byte
      continue;
    }
    // Shift-JIS goes out as it is: a lone byte of the C1 range would be a
    // control to a terminal that takes it as 8-bit. Converted to UTF-8 it
    // becomes U+FFFD anyway.
    const bool c1 = encoding == Encoding::Cp932 && b >= 0x80 && b <= 0x9F;
    if (b < 0x20 || b == 0x7F || c1) bytes[i] = '?';
  }
}

std::string testOutput(Stream stream) {
  flushStream(streamOf(stream));
  return stream == Stream::Out ? outCapture : errCapture;
}

}  // namespace dos
