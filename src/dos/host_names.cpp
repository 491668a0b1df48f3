#include "dos/host_names.h"

#include <algorithm>
#include <cstring>

#include "dos/byte_words.h"
#include "dos/cp932.h"
#include "dos/cp932_encode.h"
#include "dos/order_word.h"
#include "dos/short_names.h"

namespace dos {

namespace {

// The n bytes at s (n < 8) in the low bytes of a word, the rest zero: two
// overlapping loads, not a byte loop.
[[gnu::always_inline]] inline uint64_t loadShort(const char* s, size_t n) {
  if (n >= 4) return loadWord<4>(s) | loadWord<4>(s + n - 4) << (8 * (n - 4));
  if (n >= 2) return loadWord<2>(s) | loadWord<2>(s + n - 2) << (8 * (n - 2));
  return n == 1 ? static_cast<unsigned char>(s[0]) : 0;
}

[[gnu::always_inline]] inline bool isAscii(const char* s, size_t n) {
  // Most names are ASCII: every word is read, the last one ending the name.
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) high |= loadWord(s + i);
  if (i < n) high |= n >= 8 ? loadWord(s + n - 8) : loadShort(s, n);
  return (high & kHighBits) == 0;
}

// Each ASCII byte as it stands in a short name (letters upper-cased), or 0
// where DOS refuses it: most host names are ASCII, and they take this table
// instead of the character-by-character conversion.
struct AsciiNameChars {
  char of[128];
};
AsciiNameChars makeAsciiNameChars() {
  AsciiNameChars table{};
  for (int c = 0; c < 128; ++c) {
    auto upper = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    table.of[c] = isShortNameChar(upper) ? static_cast<char>(upper) : '\0';
  }
  return table;
}
// isShortNameChar reads a constant table, ready before this one is made.
const AsciiNameChars kAsciiNameChars = makeAsciiNameChars();

// Copies the legal characters of the ASCII s[0..n), upper-cased, up to `cap`.
template <size_t cap>
size_t asciiLegalChars(const char* s, size_t n, char* out) {
  size_t length = 0;
  // Every byte is stored and only a legal one kept: no branch on the byte.
  // Fewer than cap are kept from the first cap bytes: those need no count.
  size_t i = 0;
  auto take = [&] {
    char c = kAsciiNameChars.of[static_cast<unsigned char>(s[i++])];
    out[length] = c;
    length += c != '\0';
  };
  if (n >= cap) {
#pragma GCC unroll 6
    for (size_t j = 0; j < cap; ++j) take();  // a count known while compiling: unrolled
  } else {
    while (i < n) take();
  }
  for (; i < n && length < cap; ++i) {
    char c = kAsciiNameChars.of[static_cast<unsigned char>(s[i])];
    out[length] = c;
    length += c != '\0';
  }
  out[length] = 0;
  return length;
}

// keptShortName for an ASCII host name: every byte must be legal, with at
// most one dot between a base of 1 to 8 and an extension of 1 to 3.
bool asciiKeptName(const char* s, size_t n, char out[13]) {
  if (n > 12) return false;
  size_t base = 0;
  while (base < n && s[base] != '.') {
    char c = kAsciiNameChars.of[static_cast<unsigned char>(s[base])];
    if (c == '\0') return false;
    out[base++] = c;
  }
  if (base < 1 || base > 8) return false;
  if (base < n) {
    size_t ext = n - base - 1;
    if (ext < 1 || ext > 3) return false;
    out[base] = '.';
    for (size_t i = base + 1; i < n; ++i) {
      char c = kAsciiNameChars.of[static_cast<unsigned char>(s[i])];  // a second dot is refused
      if (c == '\0') return false;
      out[i] = c;
    }
  }
  out[n] = 0;
  return true;
}

// The next character of a host name as Shift-JIS bytes (0 to 2 of them: 0
// when it has no code); returns the host bytes used.
size_t nextChar(const char* s, size_t n, bool utf8, unsigned char out[2], int* outLen) {
  const auto* u = reinterpret_cast<const unsigned char*>(s);
  if (utf8) {
    uint32_t cp = 0;
    size_t used = nextUtf8(s, n, &cp);
    if (used == 0) used = 1;
    int code = cp932Code(cp);
    if (code < 0) {
      *outLen = 0;
    } else if (code < 0x100) {
      out[0] = static_cast<unsigned char>(code);
      *outLen = 1;
    } else {
      out[0] = static_cast<unsigned char>(code >> 8);
      out[1] = static_cast<unsigned char>(code);
      *outLen = 2;
    }
    return used;
  }
  if (n >= 2 && isLeadByte(u[0]) && isTrailByte(u[1])) {
    out[0] = u[0];
    out[1] = u[1];
    *outLen = 2;
    return 2;
  }
  out[0] = u[0];
  *outLen = 1;
  return 1;
}

// Appends the legal characters of s[0..n) to `out` up to `cap` bytes,
// never splitting a pair.
size_t legalChars(const char* s, size_t n, bool utf8, char* out, size_t cap) {
  size_t length = 0;
  size_t i = 0;
  while (i < n && length < cap) {
    unsigned char c[2];
    int cn = 0;
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      // ASCII stands for itself in UTF-8 and in Shift-JIS alike.
      c[0] = static_cast<unsigned char>(s[i++]);
      cn = 1;
    } else {
      i += nextChar(s + i, n - i, utf8, c, &cn);
    }
    if (cn == 1 && c[0] >= 'a' && c[0] <= 'z') c[0] = static_cast<unsigned char>(c[0] - 32);
    bool legal = (cn == 1 && isShortNameChar(c[0])) ||
                 (cn == 2 && isLeadByte(c[0]) && isTrailByte(c[1]));
    if (!legal || length + static_cast<size_t>(cn) > cap) continue;
    std::memcpy(out + length, c, static_cast<size_t>(cn));
    length += static_cast<size_t>(cn);
  }
  out[length] = 0;
  return length;
}

// The extension is what follows the last dot, a leading dot excepted.
size_t extensionDot(const char* hostName, size_t length) {
  for (size_t i = length; i > 1; --i) {
    if (hostName[i - 1] == '.') return i - 1;
  }
  return length;
}

// mangleParts of an ASCII name: apart, as it calls nothing and so saves few
// registers.
[[gnu::noinline]] void asciiMangleParts(const char* hostName, size_t length, char base[7], char ext[4]) {
  const size_t dot = extensionDot(hostName, length);
  asciiLegalChars<6>(hostName, dot, base);
  if (dot < length) {
    asciiLegalChars<3>(hostName + dot + 1, length - dot - 1, ext);
  } else {
    ext[0] = 0;
  }
}

void mangleParts(const char* hostName, size_t length, bool ascii, char base[7], char ext[4]) {
  if (ascii) {
    asciiMangleParts(hostName, length, base, ext);
    return;
  }
  const size_t dot = extensionDot(hostName, length);
  bool utf8 = isValidUtf8(hostName, length);
  legalChars(hostName, dot, utf8, base, 6);
  if (dot < length) {
    legalChars(hostName + dot + 1, length - dot - 1, utf8, ext, 3);
  } else {
    ext[0] = 0;
  }
}

void composeMangled(const char* base, const char* ext, int n, char out[13]) {
  // "~" and seven digits fill the name part: a larger number would not fit
  // out. The namer never gets there (its directories are bounded).
  if (n > 9999999) n = 9999999;
  char number[12];
  int digits = 0;
  number[digits++] = '~';
  if (n >= 1 && n <= 9) {  // most names get one of the first numbers
    number[digits++] = static_cast<char>('0' + n);
  } else {
    char reversed[10];
    int count = 0;
    for (unsigned v = static_cast<unsigned>(n > 0 ? n : 0); count == 0 || v != 0; v /= 10) {
      reversed[count++] = static_cast<char>('0' + v % 10);
    }
    while (count > 0) number[digits++] = reversed[--count];
  }
  // Byte loops: the parts are at most six and three bytes.
  size_t keep = 0;
  while (keep < 6 && base[keep] != 0) ++keep;
  size_t room = static_cast<size_t>(std::max(0, 8 - digits));
  if (keep > room) {
    // Cut at a character boundary.
    size_t cut = 0;
    while (cut < room) {
      bool pair = isLeadByte(static_cast<unsigned char>(base[cut]));
      if (cut + (pair ? 2u : 1u) > room) break;
      cut += pair ? 2u : 1u;
    }
    keep = cut;
  }
  size_t length = 0;
  for (size_t i = 0; i < keep; ++i) out[length++] = base[i];
  for (int i = 0; i < digits; ++i) out[length++] = number[i];
  if (ext[0] != 0) {
    out[length++] = '.';
    for (size_t i = 0; i < 3 && ext[i] != 0; ++i) out[length++] = ext[i];
  }
  out[length] = 0;
}

// keptShortName, with the ASCII test already made.
bool keptName(const char* hostName, size_t length, bool ascii, char out[13]) {
  if (ascii) return asciiKeptName(hostName, length, out);
  char buffer[40];
  if (!isValidUtf8(hostName, length)) {
    if (length > 12) return false;
    std::memcpy(buffer, hostName, length);
    buffer[length] = 0;
  } else if (!utf8ToCp932(hostName, length, buffer, sizeof buffer)) {
    return false;
  }
  dosUpperCase(buffer);
  if (std::strlen(buffer) > 12 || !isValidShortName(buffer)) return false;
  std::strcpy(out, buffer);
  return true;
}

// The mangled parts of a name that is not UTF-8: its bytes as Shift-JIS.
bool rawParts(const char* s, size_t n, size_t dot, char kept[13], char base[7], char ext[4]) {
  if (keptName(s, n, false, kept)) return true;
  legalChars(s, dot, false, base, 6);
  if (dot < n) {
    legalChars(s + dot + 1, n - dot - 1, false, ext, 3);
  } else {
    ext[0] = 0;
  }
  return false;
}

// keptName, and mangleParts where the name is not kept, of a non-ASCII name
// in one pass: each UTF-8 character is decoded and looked up in the code
// page once for both, the lookup being most of their cost, and only while
// either still needs it.
// Out of line: it would weigh on the ASCII names' path.
[[gnu::noinline]] bool nonAsciiParts(const char* s, size_t n, char kept[13], char base[7], char ext[4]) {
  size_t dot = n;
  for (size_t i = n; i > 1; --i) {
    if (s[i - 1] == '.') {
      dot = i - 1;
      break;
    }
  }
  const auto* u = reinterpret_cast<const unsigned char*>(s);
  char whole[13];
  size_t wholeLength = 0;
  // Every character so far has a code, 12 bytes at most. A character takes
  // no fewer code bytes than a third of its UTF-8 ones.
  bool complete = n <= 36;
  char partBase[6], partExt[3];
  size_t baseLength = 0, extLength = 0;
  size_t pos = 0;
  while (pos < n) {
    char* part = pos < dot ? partBase : partExt;
    size_t& partLength = pos < dot ? baseLength : extLength;
    const size_t cap = pos < dot ? 6 : 3;
    const bool wanted = pos != dot && partLength < cap;
    if (!complete && !wanted && pos != dot) {
      // Nothing more to take up to the dot (or the end), but one bad
      // sequence anywhere makes the whole name Shift-JIS. No sequence runs
      // over the dot, an ASCII byte.
      const size_t to = pos < dot ? dot : n;
      if (!isValidUtf8(s + pos, to - pos)) return rawParts(s, n, dot, kept, base, ext);
      pos = to;
      continue;
    }
    if (!complete && u[pos] < 0x80) {
      // An ASCII character once the name cannot be kept: only the part may
      // want it, as the table gives it (the dot itself is no part's).
      const char upper = kAsciiNameChars.of[u[pos]];
      ++pos;
      if (wanted && upper != '\0') part[partLength++] = upper;
      continue;
    }
    unsigned char c[2];
    int cn = 1;
    size_t used = 1;
    if (u[pos] < 0x80) {
      c[0] = u[pos];
    } else {
      uint32_t cp = 0;
      if ((u[pos] & 0xF0) == 0xE0 && n - pos >= 3 && (u[pos + 1] & 0xC0) == 0x80 && (u[pos + 2] & 0xC0) == 0x80) {
        // Three bytes, as kana and ideographs are: neither overlong nor a
        // surrogate.
        cp = (u[pos] & 0x0Fu) << 12 | (u[pos + 1] & 0x3Fu) << 6 | (u[pos + 2] & 0x3Fu);
        used = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;
      } else {
        used = nextUtf8(s + pos, n - pos, &cp);
      }
      if (used == 0) return rawParts(s, n, dot, kept, base, ext);
      // Only the half-width katakana have one-byte codes beyond ASCII: a name
      // past 12 bytes is known before the lookup.
      const size_t width = cp >= 0xFF61 && cp <= 0xFF9F ? 1 : 2;
      if (wholeLength + width > 12) complete = false;
      int code = complete || wanted ? cp932Code(cp) : -1;
      if (code < 0) {
        cn = 0;
      } else if (code < 0x100) {
        c[0] = static_cast<unsigned char>(code);
      } else {
        c[0] = static_cast<unsigned char>(code >> 8);
        c[1] = static_cast<unsigned char>(code);
        cn = 2;
      }
    }
    pos += used;
    // Legal as a short name's character, letters upper-cased: ASCII from
    // the table, and beyond it only the half-width katakana stand alone.
    bool legal = false;
    if (cn == 2) {
      legal = isLeadByte(c[0]) && isTrailByte(c[1]);
    } else if (cn == 1 && c[0] < 0x80) {
      const char upper = kAsciiNameChars.of[c[0]];
      legal = upper != '\0';
      if (legal) c[0] = static_cast<unsigned char>(upper);
    } else if (cn == 1) {
      legal = isSingleKana(c[0]);
    }
    if (complete) {
      // A character no short name holds (a dot apart) rules the name out
      // as it stands, as isValidShortName would.
      if (cn == 0 || wholeLength + static_cast<size_t>(cn) > 12 || (!legal && !(cn == 1 && c[0] == '.'))) {
        complete = false;
      } else {
        std::memcpy(whole + wholeLength, c, static_cast<size_t>(cn));
        wholeLength += static_cast<size_t>(cn);
      }
    }
    if (!wanted || cn == 0) continue;
    if (!legal || partLength + static_cast<size_t>(cn) > cap) continue;
    std::memcpy(part + partLength, c, static_cast<size_t>(cn));
    partLength += static_cast<size_t>(cn);
  }
  if (complete) {
    whole[wholeLength] = 0;
    dosUpperCase(whole);
    if (isValidShortName(whole)) {
      std::memcpy(kept, whole, wholeLength + 1);
      return true;
    }
  }
  // The base first: the caller may lay the extension over its NUL.
  for (size_t i = 0; i < baseLength; ++i) base[i] = partBase[i];
  base[baseLength] = 0;
  for (size_t i = 0; i < extLength; ++i) ext[i] = partExt[i];
  ext[extLength] = 0;
  return false;
}

}  // namespace

bool shortNameParts(const char* hostName, size_t length, char kept[13], char base[7], char ext[4]) {
  if (!isAscii(hostName, length)) return nonAsciiParts(hostName, length, kept, base, ext);
  if (asciiKeptName(hostName, length, kept)) return true;
  asciiMangleParts(hostName, length, base, ext);
  return false;
}

void mangledFromParts(const char* base, const char* ext, int n, char out[13]) { composeMangled(base, ext, n, out); }

bool keptShortName(const char* hostName, size_t length, char out[13]) {
  return keptName(hostName, length, isAscii(hostName, length), out);
}

void mangledName(const char* hostName, size_t length, int n, char out[13]) {
  char base[7], ext[4];
  mangleParts(hostName, length, isAscii(hostName, length), base, ext);
  composeMangled(base, ext, n, out);
}

int keepingNames(const char* shortName) {
  int letters = 0;
  for (const char* p = shortName; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x80 || c == '~') return 0;
    if (c >= 'A' && c <= 'Z' && ++letters > kMaxKeepingLetters) return 0;
  }
  return 1 << letters;
}

void keepingName(const char* shortName, int n, char out[13]) {
  size_t i = 0;
  for (int letter = 0; shortName[i] != '\0' && i < 12; ++i) {
    char c = shortName[i];
    if (c >= 'A' && c <= 'Z' && ((n >> letter++) & 1)) c = static_cast<char>(c + 32);
    out[i] = c;
  }
  out[i] = '\0';
}

namespace {

// A name of a record as two words, the bytes after its NUL cleared: a short
// name is at most 12 bytes, so bytes 0-7 and 8-11 of its 13 hold all of it.
struct NameWords {
  uint64_t low;
  uint64_t high;
  bool operator==(const NameWords&) const = default;
};
[[gnu::always_inline]] inline NameWords nameWords(const char* name) {
  uint64_t low = loadWord(name);
  const uint64_t lowKept = bytesBefore(zeroBytes(low));
  low &= lowKept;
  // A NUL in the first word clears the top byte of lowKept, and all of high.
  const auto whole = static_cast<uint64_t>(static_cast<int64_t>(lowKept) >> 63);
  uint64_t high = loadWord<4>(name + 8);
  high &= bytesBefore(zeroBytes(high)) & whole;
  return {low, high};
}

}  // namespace

[[gnu::always_inline]] inline bool ShortNamer::insert(int index) {
  const NameWords name = nameWords(textOf(index));
  // Every bit of both words reaches the low bits the table uses.
  uint64_t h = name.low ^ (name.high * 0x9E3779B97F4A7C15u);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDu;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53u;
  h ^= h >> 33;
  for (size_t slot = h & tableMask_;; slot = (slot + 1) & tableMask_) {
    const int other = table_[slot];
    if (other < 0) {
      table_[slot] = index;
      return true;
    }
    if (nameWords(textOf(other)) == name) return false;
  }
}

void ShortNamer::clearTable(size_t size) {
  table_.assign(size, -1);
  tableMask_ = size - 1;
}

void ShortNamer::release() {
  std::vector<int>().swap(order_);
  pending_.reset();
  pendingCapacity_ = 0;
  pendingCount_ = 0;
  std::vector<int>().swap(table_);
  std::vector<Family>().swap(families_);
  std::vector<int>().swap(groupSlots_);
  groups_.reset();
  groupCapacity_ = 0;
  std::vector<int>().swap(groupNext_);
  std::vector<int>().swap(checkedGroups_);
  std::vector<int>().swap(members_);
}

void ShortNamer::assign(const char* pool, const HostNameRef* names, int count, char* out, size_t stride) {
  out_ = out;
  stride_ = stride;
  size_t size = 16;
  while (size < static_cast<size_t>(count) * 2) size *= 2;
  clearTable(size);
  auto hostLess = [&](int a, int b) {
    const HostNameRef& x = names[a];
    const HostNameRef& y = names[b];
    int c = std::memcmp(pool + x.offset, pool + y.offset, std::min(x.length, y.length));
    return c != 0 ? c < 0 : x.length < y.length;
  };
  // `padded` holds the parts as mangleParts writes them, zero padded: then
  // they compare as the two strings would, one by one (the base, up to six
  // bytes, and its NUL first, the extension over its NUL at the seventh).
  auto addParts = [&](int i, const uint8_t padded[16]) {
    const char* host = pool + names[i].offset;
    size_t length = names[i].length;
    Pending p;
    p.index = i;
    p.key = orderWord(padded);
    p.keyLast = padded[8];
    // The host name's first 16 bytes the same way: a host name holds no NUL,
    // so a shorter one still comes first.
    uint64_t high, low;
    if (length >= 16) {
      high = loadWord(host);
      low = loadWord(host + 8);
    } else if (length >= 8) {
      high = loadWord(host);
      low = loadShort(host + 8, length - 8);
    } else {
      high = loadShort(host, length);
      low = 0;
    }
    p.hostHigh = __builtin_bswap64(high);
    p.hostLow = __builtin_bswap64(low);
    pending_[pendingCount_++] = p;
  };
  // The name's kept short name into its record (true), or else its mangled
  // parts into the pending names.
  auto take = [&](int i) {
    uint8_t padded[16] = {};
    auto* parts = reinterpret_cast<char*>(padded);
    if (shortNameParts(pool + names[i].offset, names[i].length, textOf(i), parts, parts + 6)) return true;
    addParts(i, padded);
    return false;
  };

  // Kept names go first. In whatever order they are taken they come out the
  // same, unless two of them collide: then host-name order decides which
  // keeps its name, and only then are they sorted for it.
  // Room for every name, no check per name; left uninitialised, so that a
  // directory of kept names touches none of it.
  if (pendingCapacity_ < static_cast<size_t>(count)) {
    pendingCapacity_ = std::max<size_t>(static_cast<size_t>(count), 64);
    pending_.reset(new Pending[pendingCapacity_]);
  }
  pendingCount_ = 0;
  bool collided = false;
  // Whether a kept name holds a "~", as a mangled one always does.
  bool keptTilde = false;
  for (int i = 0; i < count && !collided; ++i) {
    if (!take(i)) {
      continue;
    } else if (!insert(i)) {
      collided = true;
    } else if (std::strchr(textOf(i), '~') != nullptr) {
      keptTilde = true;
    }
  }
  if (collided) {
    clearTable(size);
    pendingCount_ = 0;
    keptTilde = false;
    order_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) order_[static_cast<size_t>(i)] = i;
    std::sort(order_.begin(), order_.end(), hostLess);
    for (int i : order_) {
      if (!take(i)) continue;
      if (insert(i)) {
        keptTilde |= std::strchr(textOf(i), '~') != nullptr;
        continue;
      }
      // Its kept name is taken: mangled after all.
      const HostNameRef& ref = names[i];
      uint8_t padded[16] = {};
      auto* parts = reinterpret_cast<char*>(padded);
      mangleParts(pool + ref.offset, ref.length, isAscii(pool + ref.offset, ref.length), parts, parts + 6);
      addParts(i, padded);
    }
  }
  if (pendingCount_ == 0) return;

  // Numbers go up per base and extension (a group), in host-name order.
  // Where no kept name holds a "~", a mangled name of one digit is its
  // base, "~", the digit and its extension, the base never cut: it is alike
  // with no other of one digit (their parts differ), with none of more
  // digits (whose last two characters are digits, not "~" and a digit) and
  // with no kept name. Then only numbers past nine need be checked, and
  // only the groups of more than nine names, in the order of their parts,
  // meet one another; a group of nine or fewer is numbered on its own.
  const int checkedFrom = keptTilde ? 1 : 10;
  gatherGroups();
  familyCount_ = 0;
  familiesReady_ = false;  // made when a number first passes 9
  // The parts are those of the group, made once per group: the numbers 1 to
  // 9 never cut the base, so those names are the base, "~", the digit and
  // the extension laid end to end.
  char base[7] = {}, ext[4] = {};
  char head[16] = {}, tail[8] = {};  // the base; "." and the extension, NUL
  size_t headLength = 0;
  // Bit j: a character of the base starts at j, for the cut that larger
  // numbers make (where a pair does not fit, the base ends before it).
  uint32_t starts = 0;
  auto startGroup = [&](const Pending& p) {
    // The parts again, from the key's bytes in order.
    uint8_t bytes[8];
    orderBytes(p.key, bytes);
    std::memcpy(base, bytes, 6);
    ext[0] = static_cast<char>(bytes[6]);
    ext[1] = static_cast<char>(bytes[7]);
    ext[2] = static_cast<char>(p.keyLast);
    std::memcpy(head, base, 6);
    // The base's length: its first NUL, or six (bytes 6 and 7 are set:
    // no NUL there, and none at all counts eight).
    headLength = std::min<size_t>(6, countBefore(zeroBytes(loadWord<6>(base) | uint64_t{0xFFFF} << 48)));
    starts = 0;  // found when a number first passes nine
    std::memset(tail, 0, sizeof tail);
    if (ext[0] != 0) {
      tail[0] = '.';
      std::memcpy(tail + 1, ext, 3);
    }
  };
  auto number = [&](int n, char* out) {
    if (n <= 9) {
      std::memcpy(out, head, 8);
      out[headLength] = '~';
      out[headLength + 1] = static_cast<char>('0' + n);
      std::memcpy(out + headLength + 2, tail, 5);
      return;
    }
    if (n > 9999999) {
      composeMangled(base, ext, n, out);
      return;
    }
    const size_t width = n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : n < 100000 ? 5 : n < 1000000 ? 6 : 7;
    const size_t room = 7 - width;
    size_t keep = headLength;
    if (keep > room) {
      if (starts == 0) {
        starts = 1;
        for (size_t j = 0; j < headLength;) {
          j += isLeadByte(static_cast<unsigned char>(base[j])) ? 2 : 1;
          starts |= 1u << j;
        }
      }
      keep = static_cast<size_t>(31 - std::countl_zero(starts & ((2u << room) - 1)));
    }
    std::memcpy(out, head, 8);
    out[keep] = '~';
    char* digit = out + keep + width;
    for (auto v = static_cast<unsigned>(n); v != 0; v /= 10) *digit-- = static_cast<char>('0' + v % 10);
    std::memcpy(out + keep + 1 + width, tail, 5);
  };
  auto hostOrder = [&](int a, int b) {
    const Pending& x = pending_[static_cast<size_t>(a)];
    const Pending& y = pending_[static_cast<size_t>(b)];
    if (x.hostHigh != y.hostHigh) return x.hostHigh < y.hostHigh;
    if (x.hostLow != y.hostLow) return x.hostLow < y.hostLow;
    return hostLess(x.index, y.index);
  };

  // Every group is either numbered here or put aside for the checks.
  checkedGroups_.resize(groupCount_);
  size_t checkedCount = 0;
  for (size_t g = 0; g < groupCount_; ++g) {
    const Group& group = groups_[g];
    if (group.count > 9 || checkedFrom == 1) {
      checkedGroups_[checkedCount++] = static_cast<int>(g);
      continue;
    }
    int members[9];
    int count = 0;
    for (int k = group.first; k >= 0; k = groupNext_[static_cast<size_t>(k)]) {
      // Into host order as they come: nine at most.
      int at = count++;
      for (; at > 0 && hostOrder(k, members[at - 1]); --at) members[at] = members[at - 1];
      members[at] = k;
    }
    startGroup(pending_[static_cast<size_t>(group.first)]);
    for (int m = 0; m < count; ++m) number(m + 1, textOf(pending_[static_cast<size_t>(members[m])].index));
  }
  if (checkedCount == 0) return;
  // The groups that meet others, in the order of their parts.
  std::sort(checkedGroups_.begin(), checkedGroups_.begin() + static_cast<ptrdiff_t>(checkedCount), [&](int a, int b) {
    const Pending& x = pending_[static_cast<size_t>(groups_[static_cast<size_t>(a)].first)];
    const Pending& y = pending_[static_cast<size_t>(groups_[static_cast<size_t>(b)].first)];
    return x.key != y.key ? x.key < y.key : x.keyLast < y.keyLast;
  });
  for (size_t c = 0; c < checkedCount; ++c) {
    const Group& group = groups_[static_cast<size_t>(checkedGroups_[c])];
    members_.resize(std::max(members_.size(), static_cast<size_t>(group.count)));
    size_t count = 0;
    for (int k = group.first; k >= 0; k = groupNext_[static_cast<size_t>(k)]) members_[count++] = k;
    std::sort(members_.begin(), members_.begin() + static_cast<ptrdiff_t>(count), hostOrder);
    startGroup(pending_[static_cast<size_t>(group.first)]);
    int next = 1;
    for (size_t m = 0; m < count; ++m) {
      const Pending& p = pending_[static_cast<size_t>(members_[m])];
      if (next < checkedFrom) {
        number(next++, textOf(p.index));
        continue;
      }
      for (;;) {
        char* text = textOf(p.index);
        number(next, text);
        const bool free = insert(p.index);
        // Names that differ only in their number form a family (the cut base,
        // the number's width, the extension). Below its `low` every number of
        // the family is taken: a group that meets a taken name jumps past
        // them, instead of trying each name again. Families are kept from the
        // first such meeting on.
        int* low = next > 9 && (!free || familyCount_ > 0) ? familyLow(text, next) : nullptr;
        if (low != nullptr && next == *low) ++*low;
        if (free) {
          ++next;
          break;
        }
        next = low != nullptr && *low > next ? *low : next + 1;
      }
    }
  }
}

void ShortNamer::gatherGroups() {
  const size_t n = pendingCount_;
  size_t size = 16;
  while (size < n * 2) size *= 2;
  const int shift = 64 - std::countr_zero(size);
  groupSlots_.assign(size, -1);
  if (groupCapacity_ < n) {
    // Left uninitialised: one group of many names touches one entry.
    groupCapacity_ = n;
    groups_.reset(new Group[n]);
  }
  groupCount_ = 0;
  if (groupNext_.size() < n) groupNext_.resize(n);
  for (size_t k = 0; k < n; ++k) {
    const Pending& p = pending_[k];
    const uint64_t h = (p.key ^ (p.keyLast * 0x9E3779B97F4A7C15u)) * 0xFF51AFD7ED558CCDu;
    groupNext_[k] = -1;
    for (size_t slot = static_cast<size_t>(h >> shift);; slot = (slot + 1) & (size - 1)) {
      int& g = groupSlots_[slot];
      if (g < 0) {
        g = static_cast<int>(groupCount_);
        groups_[groupCount_++] = Group{static_cast<int>(k), static_cast<int>(k), 1};
        break;
      }
      Group& group = groups_[static_cast<size_t>(g)];
      const Pending& first = pending_[static_cast<size_t>(group.first)];
      if (first.key == p.key && first.keyLast == p.keyLast) {
        ++group.count;
        groupNext_[static_cast<size_t>(group.last)] = static_cast<int>(k);
        group.last = static_cast<int>(k);
        break;
      }
    }
  }
}

int* ShortNamer::familyLow(const char* text, int n) {
  if (n > 9999999) return nullptr;  // composeMangled stops there: no family
  // The family's key: the name with its digits taken out, and their count.
  int digits = 0;
  int first = 1;
  for (int v = n; v != 0; v /= 10) {
    ++digits;
    if (v >= 10) first *= 10;
  }
  size_t dot = 0;
  while (text[dot] != 0 && text[dot] != '.') ++dot;
  const size_t tilde = dot - static_cast<size_t>(digits) - 1;
  Family key{};
  std::memcpy(key.text, text, tilde);
  size_t length = tilde;
  for (size_t i = dot; text[i] != 0; ++i) key.text[length++] = text[i];
  key.text[length] = static_cast<char>('0' + digits);
  if (!familiesReady_) {
    size_t familySize = 16;
    while (familySize < pendingCount_ * 4) familySize *= 2;
    families_.assign(familySize, Family{});
    familiesReady_ = true;
  }
  const size_t mask = families_.size() - 1;
  uint64_t a, b;
  std::memcpy(&a, key.text, 8);
  std::memcpy(&b, key.text + 6, 8);
  uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15u)) * 0xFF51AFD7ED558CCDu;
  for (size_t slot = static_cast<size_t>(h >> 40) & mask, probes = 0; probes <= mask; slot = (slot + 1) & mask, ++probes) {
    Family& f = families_[slot];
    if (f.low == 0) {
      if (familyCount_ * 2 >= families_.size()) return nullptr;  // full enough: check each name
      ++familyCount_;
      std::memcpy(f.text, key.text, sizeof key.text);
      f.low = first;
      return &f.low;
    }
    if (std::memcmp(f.text, key.text, sizeof key.text) == 0) return &f.low;
  }
  return nullptr;
}

}  // namespace dos
