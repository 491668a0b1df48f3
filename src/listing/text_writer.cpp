#include "listing/text_writer.h"

#include "dos/byte_words.h"
#include "dos/cp932.h"

namespace {

enum class ByteState { Single, Lead, Trail };

// One process-wide state, so that a character can straddle two calls.
ByteState state = ByteState::Single;

// The three byte classes in one table: a lookup instead of two range tests.
constexpr uint8_t kLeadClass = 1;
constexpr uint8_t kTrailClass = 2;
constexpr uint8_t kShownClass = 4;  // 0x20-0x7E and 0xA1-0xDF

struct ByteClasses {
  uint8_t of[256];
};

constexpr ByteClasses makeByteClasses() {
  ByteClasses table{};
  for (int b = 0; b < 256; ++b) {
    uint8_t c = 0;
    const uint8_t byte = static_cast<uint8_t>(b);
    if (dos::isLeadByte(byte)) c |= kLeadClass;
    if (dos::isTrailByte(byte)) c |= kTrailClass;
    if ((byte >= 0x20 && byte <= 0x7E) || dos::isSingleKana(byte)) c |= kShownClass;
    table.of[b] = c;
  }
  return table;
}

constexpr ByteClasses kByteClasses = makeByteClasses();

bool isLead(uint8_t b) { return (kByteClasses.of[b] & kLeadClass) != 0; }
bool isTrail(uint8_t b) { return (kByteClasses.of[b] & kTrailClass) != 0; }
bool isShownAsItself(uint8_t b) { return (kByteClasses.of[b] & kShownClass) != 0; }

class Output {
 public:
  static constexpr bool kWords = false;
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
  static constexpr bool kWords = true;
  explicit Memory(char* dest) : dest_(dest) {}
  void put(char c) { dest_[length_++] = c; }
  void putWord(uint64_t word) {
    dos::storeWord(dest_ + length_, word);
    length_ += 8;
  }
  size_t length() const { return length_; }

 private:
  char* dest_;
  size_t length_ = 0;
};

// Eight bytes below 0x80 as text: 0x20-0x7E as themselves, the rest
// (control bytes and 0x7F) as `fill`.
uint64_t plainAsText(uint64_t word, uint64_t fills) {
  // Each byte with its high bit set first, so that no subtraction borrows.
  const uint64_t below20 = ~((word | dos::kHighBits) - dos::everyByte(0x20)) & dos::kHighBits;
  const uint64_t is7F = ~(((word ^ dos::everyByte(0x7F)) | dos::kHighBits) - dos::kLowBits) & dos::kHighBits;
  const uint64_t filled = ((below20 | is7F) >> 7) * 0xFF;
  return (word & ~filled) | (fills & filled);
}

template <class Sink>
char convertBytes(const uint8_t* bytes, size_t count, size_t readAhead, char fill, bool doubleQuotes,
                  Sink& out) {
  // A local copy: stores through the sink's char pointer could alias the global.
  ByteState st = state;
  const uint64_t fills = dos::everyByte(static_cast<uint8_t>(fill));
  size_t wordsFrom = 0;  // no word before here: a high byte is in the way
  for (size_t i = 0; i < count; ++i) {
    if constexpr (Sink::kWords) {
      // Outside a character, eight bytes below 0x80 hold no lead byte: each
      // is a character of its own.
      while (st != ByteState::Lead && i >= wordsFrom && i + 8 <= count) {
        const uint64_t word = dos::loadWord(bytes + i);
        if ((word & dos::kHighBits) != 0) {
          wordsFrom = i + dos::countBefore(word & dos::kHighBits) + 1;
          break;
        }
        out.putWord(plainAsText(word, fills));
        st = ByteState::Single;
        i += 8;
      }
      if (i == count) break;
    }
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
