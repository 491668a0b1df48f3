#include "judge/judge.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "dos/byte_reader.h"
#include "dos/dos.h"
#include "judge/header_items.h"
#include "judge/special_kinds.h"
#include "judge/unified_header.h"

namespace {

static_assert(unified::kTitleMax < sizeof FileEntry::title);

// Copies a text into a field that is known to be large enough.
void setText(char* field, const char* text) { std::memcpy(field, text, std::strlen(text) + 1); }

// The defaults of the five texts, which lie one after another in the entry:
// "  ", "********", "*****" and "********" fill their fields, the title
// "non-just-form!!" the start of its own. One copy writes them all.
constexpr char kDefaultTexts[] = "  \0********\0*****\0********\0non-just-form!!";
static_assert(sizeof kDefaultTexts == sizeof FileEntry::sizeVerdict + sizeof FileEntry::upDateText +
                                          sizeof FileEntry::ver + sizeof FileEntry::innerVer + 16);
static_assert(offsetof(FileEntry, upDateText) == offsetof(FileEntry, sizeVerdict) + sizeof FileEntry::sizeVerdict);
static_assert(offsetof(FileEntry, ver) == offsetof(FileEntry, upDateText) + sizeof FileEntry::upDateText);
static_assert(offsetof(FileEntry, innerVer) == offsetof(FileEntry, ver) + sizeof FileEntry::ver);
static_assert(offsetof(FileEntry, title) == offsetof(FileEntry, innerVer) + sizeof FileEntry::innerVer);

void setDefaults(FileEntry* entry) {
  std::memcpy(reinterpret_cast<char*>(entry) + offsetof(FileEntry, sizeVerdict), kDefaultTexts,
              sizeof kDefaultTexts);
}

void setUnreadable(FileEntry* entry, const char* why) {
  setText(entry->title, why);
  entry->kind = kKindUnreadable;
}

bool inRange(uint8_t b, uint8_t low, uint8_t high) { return b >= low && b <= high; }

// Year, month and day as packed decimal digits of 1989 to 1999.
bool isBcdDate(uint8_t year, uint8_t month, uint8_t day) {
  return inRange(year, 0x89, 0x99) && (inRange(month, 0x01, 0x09) || inRange(month, 0x10, 0x12)) &&
         (inRange(day, 0x01, 0x09) || inRange(day, 0x10, 0x19) || inRange(day, 0x20, 0x29) ||
          inRange(day, 0x30, 0x31));
}

bool isPlainDate(uint8_t year, uint8_t month, uint8_t day) {
  return inRange(year, 89, 99) && inRange(month, 1, 12) && inRange(day, 1, 31);
}

// The "U-Date" item in either of its two stored forms; the year ranges do
// not overlap, so trying both is the same as choosing by the year.
bool isValidUpdateDate(const ByteReader& head) {
  const unified::UpdateDate date = unified::updateDate(head);
  return isBcdDate(date.year, date.month, date.day) || isPlainDate(date.year, date.month, date.day);
}

// Header copy, size check and title, shared by kinds 1 and 2.
void takeUnifiedHeader(FileEntry* entry, const ByteReader& head, const char* fullPath) {
  std::memcpy(entry->header, head.data(), sizeof entry->header);
  checkSize(entry->sizeVerdict, fullPath, entry->findRecord.size(), unified::recordedSize(head));
  // The title runs to its 0 byte, the end of the bytes read or 60 bytes.
  size_t n = head.length() > unified::kTitleAt ? head.length() - unified::kTitleAt : 0;
  if (n > unified::kTitleMax) n = unified::kTitleMax;
  if (n > 0) {
    const uint8_t* title = head.data() + unified::kTitleAt;
    if (const void* end = std::memchr(title, 0, n)) n = static_cast<size_t>(static_cast<const uint8_t*>(end) - title);
    std::memcpy(entry->title, title, n);
  }
  entry->title[n] = '\0';
}

}  // namespace

ReleaseCheck judge(FileEntry* entry, HeadBuffer* head, const char* fullPath) {
  const dos::FindRecord& found = entry->findRecord;
  if (found.attribute() & (dos::kAttrVolume | dos::kAttrDirectory)) {
    entry->sizeVerdict[0] = '\0';
    entry->upDateText[0] = '\0';
    entry->ver[0] = '\0';
    entry->innerVer[0] = '\0';
    entry->title[0] = '\0';
    entry->kind = kKindDirectory;
    return ReleaseCheck::NotNeeded;
  }
  setDefaults(entry);
  uint32_t size = found.size();
  if (size == 0) {
    setUnreadable(entry, "file-size 0byte");
    return ReleaseCheck::NotNeeded;
  }
  long want = size < static_cast<uint32_t>(kHeadBufferSize) ? static_cast<long>(size)
                                                            : kHeadBufferSize;
  long got = dos::readFoundHead(found, fullPath, head->bytes, static_cast<size_t>(want));
  if (got < 0) {
    setUnreadable(entry, "can't open file");
    return ReleaseCheck::NotNeeded;
  }
  head->length = static_cast<int>(got);
  // Zeros past what was read: only as far as this read or an earlier one
  // may have put bytes, not the whole buffer for every file.
  const bool known = head->clean >= 0 && head->clean <= kHeadBufferSize;
  const long touched = known ? std::max<long>(head->clean, want) : kHeadBufferSize;
  if (touched > got) std::memset(head->bytes + got, 0, static_cast<size_t>(touched - got));
  head->clean = static_cast<int>(got);
  if (got < want) {
    setUnreadable(entry, "file read-error");
    return ReleaseCheck::NotNeeded;
  }

  ByteReader bytes(head->bytes, static_cast<size_t>(head->length));
  // The key code, when the file is long enough and it was read: compared
  // with each of the three codes in turn.
  if (size >= unified::kMinFileSize && bytes.has(unified::kKeyCode.offset, unified::kKeyCode.length)) {
    const uint8_t* code = bytes.data() + unified::kKeyCode.offset;
    if (std::memcmp(code, kCurrentCode, 4) == 0) {
      takeUnifiedHeader(entry, bytes, fullPath);
      entry->kind = kKindUnified;
      return ReleaseCheck::Needed;
    }
    if ((std::memcmp(code, kZeroCode, 4) == 0 || std::memcmp(code, kOlderCode, 4) == 0) &&
        isValidUpdateDate(bytes)) {
      takeUnifiedHeader(entry, bytes, fullPath);
      entry->kind = kKindUnifiedOld;
      return ReleaseCheck::NotNeeded;
    }
  }
  return judgeSpecialKinds(entry, *head, fullPath);
}
