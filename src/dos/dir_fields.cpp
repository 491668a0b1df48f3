#include "dos/dir_fields.h"

#include <cstring>

#include "dos/byte_words.h"

namespace {

constexpr size_t kFindNameChars = 12;  // 8, a dot and 3
constexpr size_t kNameChars = 8;
constexpr size_t kExtChars = 4;

struct DigitPairs {
  char pair[100][2];
};

constexpr DigitPairs makeDigitPairs() {
  DigitPairs table{};
  for (int i = 0; i < 100; ++i) {
    table.pair[i][0] = static_cast<char>('0' + i / 10);
    table.pair[i][1] = static_cast<char>('0' + i % 10);
  }
  return table;
}

constexpr DigitPairs kDigitPairs = makeDigitPairs();

constexpr uint32_t kPowersOfTen[10] = {1,      10,      100,      1000,      10000,
                                       100000, 1000000, 10000000, 100000000, 1000000000};

// The first `count` bytes (up to 8) of a word, zeros after.
constexpr uint64_t firstBytes(uint64_t word, size_t count) {
  return count >= 8 ? word : word & ((uint64_t{1} << (8 * count)) - 1);
}

void copyCut(char* dest, const char* src, size_t n, size_t max) {
  if (n > max) n = max;
  std::memcpy(dest, src, n);
  dest[n] = '\0';
}

}  // namespace

void splitName(char* name, char* ext, const char* findName, uint8_t attribute) {
  size_t length = strnlen(findName, kFindNameChars);
  ext[0] = '\0';
  bool dots = (length == 1 && findName[0] == '.') ||
              (length == 2 && findName[0] == '.' && findName[1] == '.');
  if ((attribute & dos::kAttrDirectory) && dots) {
    copyCut(name, findName, length, kNameChars);
    return;
  }
  if (attribute & dos::kAttrVolume) {
    copyCut(name, findName, length, kNameChars);
    // The search puts a dot after the eighth character of a longer label.
    if (length > kNameChars + 1) copyCut(ext, findName + kNameChars + 1, length - kNameChars - 1, kExtChars);
    return;
  }
  const char* dot = static_cast<const char*>(std::memchr(findName, '.', length));
  size_t baseLength = dot ? static_cast<size_t>(dot - findName) : length;
  copyCut(name, findName, baseLength, kNameChars);
  if (dot && baseLength + 1 < length) copyCut(ext, dot, length - baseLength, kExtChars);
}

void formatSize(char* text, uint32_t size, uint8_t attribute) {
  if (attribute & dos::kAttrDirectory) {
    std::memcpy(text, "<DIR>     ", 11);
  } else if (attribute & dos::kAttrVolume) {
    std::memcpy(text, "<VOL>     ", 11);
  } else {
    // Unsigned, so that every 32-bit size fits the 10 characters.
    size_t n = 1;
    while (n < 10 && size >= kPowersOfTen[n]) ++n;
    text[n] = '\0';
    char* end = text + n;
    while (size >= 100) {
      end -= 2;
      std::memcpy(end, kDigitPairs.pair[size % 100], 2);
      size /= 100;
    }
    if (size >= 10) {
      std::memcpy(end - 2, kDigitPairs.pair[size], 2);
    } else {
      end[-1] = static_cast<char>('0' + size);
    }
  }
}

namespace {

// Three values of two digits each (every field of a DOS date or time word
// stays below 100), joined by `separator`.
void threeFields(char* text, unsigned a, unsigned b, unsigned c, char separator) {
  std::memcpy(text, kDigitPairs.pair[a], 2);
  text[2] = separator;
  std::memcpy(text + 3, kDigitPairs.pair[b], 2);
  text[5] = separator;
  std::memcpy(text + 6, kDigitPairs.pair[c], 2);
  text[8] = '\0';
}

// splitName for a find record, whose 12 characters are all there to read:
// the plain case ("NAME.EXT", the base at most 8) in words, the rest by
// splitName. Name and extension are filled up with zeros.
void splitRecordName(char* name, char* ext, const dos::FindRecord& record, uint8_t attribute) {
  const char* findName = record.name();
  if (attribute & (dos::kAttrDirectory | dos::kAttrVolume)) {
    splitName(name, ext, findName, attribute);
    return;
  }
  // The 12 characters as two words, zeros past them.
  const uint64_t lo = dos::loadWord(findName);
  const uint64_t hi = dos::loadWord<kFindNameChars - 8>(findName + 8);
  const uint64_t loEnd = dos::zeroBytes(lo);
  const size_t length = loEnd != 0 ? dos::countBefore(loEnd) : 8 + dos::countBefore(dos::zeroBytes(hi));
  constexpr uint64_t kDots = dos::everyByte('.');
  const uint64_t loDot = dos::zeroBytes(lo ^ kDots);
  const uint64_t hiDot = dos::zeroBytes(hi ^ kDots);
  const size_t dot = loDot != 0 ? dos::countBefore(loDot) : hiDot != 0 ? 8 + dos::countBefore(hiDot) : 16;
  const size_t baseLength = dot < length ? dot : length;
  if (baseLength > kNameChars) {
    splitName(name, ext, findName, attribute);
    return;
  }
  dos::storeWord(name, firstBytes(lo, baseLength));
  name[kNameChars] = '\0';
  uint64_t extWord = 0;
  if (dot + 1 < length) {
    const size_t extLength = length - dot < kExtChars ? length - dot : kExtChars;
    // The dot is at most the ninth character: the four bytes are among the 12.
    extWord = firstBytes(dos::loadWord<kExtChars>(findName + dot), extLength);
  }
  dos::storeWord<kExtChars>(ext, extWord);
  ext[kExtChars] = '\0';
}

}  // namespace

void formatDate(char* text, uint16_t date) {
  unsigned year = ((date >> 9) + 80u) % 100u;
  unsigned month = (date >> 5) & 0x0Fu;
  unsigned day = date & 0x1Fu;
  threeFields(text, year, month, day, '-');
}

void formatTime(char* text, uint16_t time) {
  unsigned hours = time >> 11;
  unsigned minutes = (time >> 5) & 0x3Fu;
  unsigned seconds = (time & 0x1Fu) * 2u;
  threeFields(text, hours, minutes, seconds, ':');
}

namespace {

// "RHSA" with '-' for each bit that is clear: index bit 3 is the archive bit.
struct AttributeTexts {
  char text[16][4];
};

constexpr AttributeTexts makeAttributeTexts() {
  AttributeTexts table{};
  for (int i = 0; i < 16; ++i) {
    table.text[i][0] = (i & 1) ? 'R' : '-';
    table.text[i][1] = (i & 2) ? 'H' : '-';
    table.text[i][2] = (i & 4) ? 'S' : '-';
    table.text[i][3] = (i & 8) ? 'A' : '-';
  }
  return table;
}

constexpr AttributeTexts kAttributeTexts = makeAttributeTexts();
static_assert(dos::kAttrReadOnly == 1 && dos::kAttrHidden == 2 && dos::kAttrSystem == 4 &&
              dos::kAttrArchive == 0x20);

}  // namespace

void formatAttributes(char* text, uint8_t attribute) {
  const unsigned index = (attribute & 7u) | ((attribute & dos::kAttrArchive) >> 2);
  std::memcpy(text, kAttributeTexts.text[index], 4);
  text[4] = '\0';
}

namespace {

// A date or time word and its text, as formatted last: the entries of one
// directory mostly share their day, and often their minute.
struct LastText {
  uint32_t word = 0x10000;  // no word yet
  char text[9];
};

void formatOnce(LastText* last, char* text, uint16_t word, void (*format)(char*, uint16_t)) {
  if (last->word != word) {
    format(last->text, word);
    last->word = word;
  }
  std::memcpy(text, last->text, sizeof last->text);
}

}  // namespace

void splitDirFields(const DirTexts& texts, const dos::FindRecord& record) {
  thread_local LastText lastDate, lastTime;
  uint8_t attribute = record.attribute();
  splitRecordName(texts.name, texts.ext, record, attribute);
  formatSize(texts.sizeText, record.size(), attribute);
  formatOnce(&lastDate, texts.dateText, record.date(), formatDate);
  formatOnce(&lastTime, texts.timeText, record.time(), formatTime);
  formatAttributes(texts.attrText, attribute);
}
