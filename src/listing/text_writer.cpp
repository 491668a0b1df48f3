#include "listing/text_writer.h"

namespace {

enum class ByteState { Single, Lead, Trail };

// One process-wide state, so that a character can straddle two calls.
ByteState state = ByteState::Single;

bool isLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isTrail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
bool isShownAsItself(uint8_t b) { return (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF); }

class Output {
 public:
  explicit Output(const TextTarget& target) : target_(target) {}
  ~Output() { flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void put(char c) {
    if (length_ == sizeof buffer_) flush();
    buffer_[length_++] = c;
  }
  void flush() {
    if (length_ == 0) return;
    if (target_.toFile) {
      dos::writeFile(target_.file, buffer_, length_);
    } else {
      dos::writeBytes(target_.stream, buffer_, length_);
    }
    length_ = 0;
  }

 private:
  const TextTarget& target_;
  char buffer_[64];
  size_t length_ = 0;
};

// Puts into the caller's buffer, which has room for every byte put.
class Memory {
 public:
  explicit Memory(char* dest) : dest_(dest) {}
  void put(char c) { dest_[length_++] = c; }
  size_t length() const { return length_; }

 private:
  char* dest_;
  size_t length_ = 0;
};

template <class Sink>
char convertBytes(const uint8_t* bytes, size_t count, size_t readAhead, char fill, bool doubleQuotes,
                  Sink& out) {
  // A local copy: stores through the sink's char pointer could alias the global.
  ByteState st = state;
  for (size_t i = 0; i < count; ++i) {
    uint8_t b = bytes[i];
    bool last = i + 1 == count;
    // The next byte is looked at only for a lead byte: most bytes are not.
    if (st == ByteState::Lead) {
      st = ByteState::Trail;
    } else if (isLead(b) && (!last ? isTrail(bytes[i + 1]) : readAhead > 0 && isTrail(bytes[count]))) {
      st = ByteState::Lead;
    } else {
      st = ByteState::Single;
    }
    if (last && st == ByteState::Lead) {
      state = st;
      return static_cast<char>(b);
    }
    if (st != ByteState::Single) {
      out.put(static_cast<char>(b));
    } else if (!isShownAsItself(b)) {
      out.put(fill);
    } else {
      out.put(static_cast<char>(b));
      if (b == '"' && doubleQuotes) out.put('"');
    }
  }
  state = st;
  return ' ';
}

}  // namespace

char writeTextBytes(const uint8_t* bytes, size_t count, size_t readAhead, char fill,
                    const TextTarget& target) {
  if (fill == '\0') {
    state = ByteState::Single;
    return ' ';
  }
  Output out(target);
  return convertBytes(bytes, count, readAhead, fill, target.doubleQuotes, out);
}

char textBytesInto(char* dest, size_t* length, const uint8_t* bytes, size_t count, size_t readAhead,
                   char fill) {
  Memory out(dest);
  char held = ' ';
  if (fill == '\0') {
    state = ByteState::Single;
  } else {
    held = convertBytes(bytes, count, readAhead, fill, false, out);
  }
  *length = out.length();
  return held;
}
