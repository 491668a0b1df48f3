/*
 * Converts between Shift-JIS and Unicode in both directions, keeping no state between calls. Text
 * coming in is decoded one code point at a time by nextUtf8 and looked up by cp932Code, stopping
 * at the first failure. The two decoders going out share decodeIndex and its table and give U+FFFD
 * for what has no character. They differ at a lead byte that ends the input: cp932ToUtf8 replaces
 * it, cp932ToUtf16 leaves it to the caller.
 */
#include "dos/cp932.h"

#include "dos/cp932_encode.h"
#include "dos/cp932_table.h"

namespace dos {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

size_t putUtf8(uint32_t cp, char out[4]) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | cp >> 6);
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | cp >> 12);
    out[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | cp >> 18);
  out[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Index into kCp932Decode: lead rows 0x81-0x9F then 0xE0-0xFC, 188 trails each.
size_t decodeIndex(uint8_t lead, uint8_t trail) {
  // Lead 0xE0 follows 0x9F as row 31, and trail 0x80 follows 0x7E as column 63, since 0x7F is no
  // trail. The pair 0x88 0x9F gives 7 * 188 + 94 = 1410. Other bytes would index outside their
  // row, so callers test both classes first.
  size_t row = lead <= 0x9F ? lead - 0x81u : lead - 0xE0u + 31u;
  size_t col = trail <= 0x7E ? trail - 0x40u : trail - 0x80u + 63u;
  return row * 188 + col;
}

}  // namespace

bool utf8ToCp932(const char* in, size_t n, char* out, size_t cap) {
  if (cap == 0) return false;
  size_t used = 0;
  size_t pos = 0;
  bool ok = true;
  while (pos < n) {
    uint32_t cp = 0;
    size_t len = nextUtf8(in + pos, n - pos, &cp);
    int code = len == 0 ? -1 : cp932Code(cp);
    if (code < 0) {
      ok = false;
      break;
    }
    pos += len;
    size_t width = code > 0xFF ? 2 : 1;
    // Equality fails too, which keeps a byte for the NUL: a cap of 3 holds one double-byte
    // character or two single ones.
    if (used + width >= cap) {
      ok = false;
      break;
    }
    if (width == 2) out[used++] = static_cast<char>(code >> 8);
    out[used++] = static_cast<char>(code & 0xFF);
  }
  out[used] = '\0';
  return ok;
}

size_t cp932ToUtf8(const uint8_t* in, size_t n, char out[4], size_t* outLen) {
  if (n == 0) {
    *outLen = 0;
    return 0;
  }
  uint8_t b = in[0];
  if (b < 0x80) {
    *outLen = putUtf8(b, out);
    return 1;
  }
  if (isSingleKana(b)) {
    *outLen = putUtf8(0xFF61 + (b - 0xA1u), out);
    return 1;
  }
  if (isLeadByte(b) && n >= 2 && isTrailByte(in[1])) {
    uint16_t cp = kCp932Decode[decodeIndex(b, in[1])];
    *outLen = putUtf8(cp != 0 ? cp : kReplacement, out);
    return 2;
  }
  *outLen = putUtf8(kReplacement, out);
  // Only the lead is used up, so a byte that is no trail is read again by itself: after 0x81 0x0A
  // the line end survives.
  return 1;
}

size_t cp932ToUtf16(const uint8_t* in, size_t n, uint16_t* out, size_t* used) {
  size_t units = 0;
  size_t i = 0;
  while (i < n) {
    const uint8_t b = in[i];
    if (b < 0x80) {
      out[units++] = b;
      ++i;
    } else if (isSingleKana(b)) {
      out[units++] = static_cast<uint16_t>(0xFF61 + (b - 0xA1u));
      ++i;
    } else if (isLeadByte(b) && i + 1 == n) {
      // Leaving here also guarantees that in[i + 1] exists in the next test.
      break;  // its trail comes with the next bytes
    } else if (isLeadByte(b) && isTrailByte(in[i + 1])) {
      const uint16_t cp = kCp932Decode[decodeIndex(b, in[i + 1])];
      out[units++] = cp != 0 ? cp : static_cast<uint16_t>(kReplacement);
      i += 2;
    } else {
      out[units++] = static_cast<uint16_t>(kReplacement);
      ++i;
    }
  }
  *used = i;
  return units;
}

bool isValidUtf8(const char* in, size_t n) {
  size_t pos = 0;
  while (pos < n) {
    uint32_t cp = 0;
    size_t len = nextUtf8(in + pos, n - pos, &cp);
    // A length of 0 must end the loop, as pos would never advance.
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

}  // namespace dos
