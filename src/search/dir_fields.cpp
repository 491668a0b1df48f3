#include "search/dir_fields.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kFindNameChars = 12;  // 8, a dot and 3
constexpr size_t kNameChars = 8;
constexpr size_t kExtChars = 4;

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
    char digits[10];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + size % 10);
      size /= 10;
    } while (size != 0);
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    text[n] = '\0';
  }
}

namespace {

// Three values of two digits each (every field of a DOS date or time word
// stays below 100), joined by `separator`.
void threeFields(char* text, unsigned a, unsigned b, unsigned c, char separator) {
  const unsigned values[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    text[i * 3] = static_cast<char>('0' + values[i] / 10);
    text[i * 3 + 1] = static_cast<char>('0' + values[i] % 10);
    text[i * 3 + 2] = i < 2 ? separator : '\0';
  }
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

void formatAttributes(char* text, uint8_t attribute) {
  text[0] = (attribute & dos::kAttrReadOnly) ? 'R' : '-';
  text[1] = (attribute & dos::kAttrHidden) ? 'H' : '-';
  text[2] = (attribute & dos::kAttrSystem) ? 'S' : '-';
  text[3] = (attribute & dos::kAttrArchive) ? 'A' : '-';
  text[4] = '\0';
}

void splitDirFields(const DirTexts& texts, const dos::FindRecord& record) {
  uint8_t attribute = record.attribute();
  splitName(texts.name, texts.ext, record.name(), attribute);
  formatSize(texts.sizeText, record.size(), attribute);
  formatDate(texts.dateText, record.date());
  formatTime(texts.timeText, record.time());
  formatAttributes(texts.attrText, attribute);
}
