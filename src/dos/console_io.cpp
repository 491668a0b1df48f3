#include "dos/console_io.h"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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
  bool failed;          // the host refused a write: drop the rest
  uint8_t pendingLead;  // lead byte waiting for its trail (UTF-8 only)
  std::string* capture;
};

char outBuffer[64 * 1024];
char errBuffer[4 * 1024];
std::string outCapture;
std::string errCapture;

OutStream outStream{STDOUT_FILENO, outBuffer, sizeof outBuffer, 0, false, false, 0, nullptr};
OutStream errStream{STDERR_FILENO, errBuffer, sizeof errBuffer, 0, false, false, 0, nullptr};
Encoding encoding = Encoding::Cp932;
bool configured = false;
void (*exitHook)(int) = nullptr;
bool hookRan = false;

OutStream& streamOf(Stream stream) { return stream == Stream::Out ? outStream : errStream; }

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

void flushStream(OutStream& s) {
  if (s.length == 0) return;
  if (s.capture != nullptr) {
    s.capture->append(s.buffer, s.length);
  } else if (!s.failed && !sendAll(s.fd, s.buffer, s.length)) {
    s.failed = true;
  }
  s.length = 0;
}

void emit(OutStream& s, const char* bytes, size_t count) {
  if (s.failed) return;
  if (s.length + count > s.capacity) flushStream(s);
  memcpy(s.buffer + s.length, bytes, count);
  s.length += count;
}

void emitSingle(OutStream& s, uint8_t b) {
  if (s.terminal && ((b < 0x20 && b != '\n') || b == 0x7F)) b = '?';
  if (encoding == Encoding::Cp932 || b < 0x80) {
    char c = static_cast<char>(b);
    emit(s, &c, 1);
    return;
  }
  char utf8[4];
  size_t len = 0;
  cp932ToUtf8(&b, 1, utf8, &len);
  emit(s, utf8, len);
}

// True for a byte that reaches the host as it is.
bool passesUnchanged(const OutStream& s, uint8_t b) {
  if (s.terminal && ((b < 0x20 && b != '\n') || b == 0x7F)) return false;
  return encoding == Encoding::Cp932 || b < 0x80;
}

void convert(OutStream& s, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (s.pendingLead == 0 && passesUnchanged(s, bytes[i])) {
      // Whole runs at once: a listing is mostly bytes that need nothing.
      size_t end = i + 1;
      if (encoding == Encoding::Cp932 && !s.terminal) {
        end = count;
      } else if (!s.terminal) {
        // Only bytes from 0x80 need converting: skip plain ASCII eight at a time.
        while (end + 8 <= count) {
          uint64_t word;
          memcpy(&word, bytes + end, 8);
          if (word & 0x8080808080808080u) break;
          end += 8;
        }
        while (end < count && bytes[end] < 0x80) ++end;
      } else {
        while (end < count && passesUnchanged(s, bytes[end])) ++end;
      }
      emit(s, reinterpret_cast<const char*>(bytes + i), end - i);
      i = end - 1;
      continue;
    }
    uint8_t b = bytes[i];
    if (encoding == Encoding::Utf8) {
      if (s.pendingLead != 0) {
        uint8_t pair[2] = {s.pendingLead, b};
        s.pendingLead = 0;
        if (isTrailByte(b)) {
          char utf8[4];
          size_t len = 0;
          cp932ToUtf8(pair, 2, utf8, &len);
          emit(s, utf8, len);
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

void configure() {
  configured = true;
  encoding = chooseEncoding(getenv("TELVO_ENCODING"), getenv("LC_ALL"), getenv("LC_CTYPE"), getenv("LANG"));
  outStream.terminal = isatty(STDOUT_FILENO) != 0;
  errStream.terminal = false;  // our own escape sequences go there
  outStream.capture = nullptr;
  errStream.capture = nullptr;
  static bool registered = false;
  if (!registered) {
    registered = true;
    atexit(finish);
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

void writeBytes(Stream stream, const char* bytes, size_t count) {
  if (!configured) configure();
  if (count == 0) return;
  OutStream& s = streamOf(stream);
  if (stream == Stream::Err) flushStream(outStream);  // keep a shared screen in order
  convert(s, reinterpret_cast<const uint8_t*>(bytes), count);
  // Prompts and progress texts must show at once; on a terminal so must
  // every finished line of the listing.
  if (stream == Stream::Err || (s.terminal && memchr(bytes, '\n', count) != nullptr)) flushStream(s);
}

void flushOutput() {
  flushStream(outStream);
  flushStream(errStream);
}

void setExitHook(void (*hook)(int code)) { exitHook = hook; }

void endProcess(int code) {
  markEnding();
  if (exitHook != nullptr && !hookRan) {
    hookRan = true;
    exitHook(code);
  }
  finish();
  exit(code);
}

void startConsole() {
  for (int fd = 0; fd <= 2; ++fd) {
    // Opened in order, so /dev/null lands on exactly the closed descriptor.
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDWR);
  }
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
  encoding = enc;
  useTestKeys(keys, waitingKeys);
}

std::string testOutput(Stream stream) {
  flushStream(streamOf(stream));
  return stream == Stream::Out ? outCapture : errCapture;
}

}  // namespace dos
