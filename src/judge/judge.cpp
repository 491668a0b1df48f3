#include "judge/judge.h"

#include <cstring>

#include "dos/byte_reader.h"
#include "dos/dos.h"
#include "judge/header_items.h"
#include "judge/special_kinds.h"
#include "versions/version_lookup.h"

namespace {

constexpr size_t kKeyCodeOffset = 60;
constexpr size_t kTitleOffset = 64;
constexpr size_t kTitleMax = 60;
constexpr uint32_t kUnifiedMinSize = 64;

// Copies a text into a field that is known to be large enough.
void setText(char* field, const char* text) { std::memcpy(field, text, std::strlen(text) + 1); }

void setDefaults(FileEntry* entry) {
  setText(entry->sizeVerdict, "  ");
  setText(entry->upDateText, "********");
  setText(entry->ver, "*****");
  setText(entry->innerVer, "********");
  setText(entry->title, "non-just-form!!");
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
  uint8_t year = head.byteOr0(21);
  uint8_t month = head.byteOr0(22);
  uint8_t day = head.byteOr0(23);
  return isBcdDate(year, month, day) || isPlainDate(year, month, day);
}

// Header copy, size check and title, shared by kinds 1 and 2.
void takeUnifiedHeader(FileEntry* entry, const ByteReader& head, const char* fullPath) {
  copyBytes(entry->header, head.data(), sizeof entry->header);
  uint32_t recorded = 0;
  head.u32(24, &recorded);
  checkSize(entry->sizeVerdict, fullPath, entry->findRecord.size(), recorded);
  size_t n = 0;
  while (n < kTitleMax && head.byteOr0(kTitleOffset + n) != 0) ++n;
  if (n > 0) copyBytes(entry->title, head.data() + kTitleOffset, n);
  entry->title[n] = '\0';
}

}  // namespace

void judge(FileEntry* entry, HeadBuffer* head, const char* fullPath) {
  const dos::FindRecord& found = entry->findRecord;
  if (found.attribute() & (dos::kAttrVolume | dos::kAttrDirectory)) {
    entry->sizeVerdict[0] = '\0';
    entry->upDateText[0] = '\0';
    entry->ver[0] = '\0';
    entry->innerVer[0] = '\0';
    entry->title[0] = '\0';
    entry->kind = kKindDirectory;
    return;
  }
  setDefaults(entry);
  uint32_t size = found.size();
  if (size == 0) {
    setUnreadable(entry, "file-size 0byte");
    return;
  }
  dos::Handle handle = dos::openFound(found, fullPath);
  if (handle == dos::kNoHandle) {
    setUnreadable(entry, "can't open file");
    return;
  }
  long want = size < static_cast<uint32_t>(kHeadBufferSize) ? static_cast<long>(size)
                                                            : kHeadBufferSize;
  long got = static_cast<long>(dos::readUpTo(handle, head->bytes, static_cast<size_t>(want)));
  dos::closeFile(handle);
  head->length = static_cast<int>(got);
  std::memset(head->bytes + got, 0, static_cast<size_t>(kHeadBufferSize - got));
  if (got < want) {
    setUnreadable(entry, "file read-error");
    return;
  }

  ByteReader bytes(head->bytes, static_cast<size_t>(head->length));
  if (size >= kUnifiedMinSize && bytes.equals(kKeyCodeOffset, kCurrentCode, 4)) {
    takeUnifiedHeader(entry, bytes, fullPath);
    entry->kind = kKindUnified;
    lookUpVersion(*entry);
    return;
  }
  if (size >= kUnifiedMinSize &&
      (bytes.equals(kKeyCodeOffset, kZeroCode, 4) || bytes.equals(kKeyCodeOffset, kOlderCode, 4)) &&
      isValidUpdateDate(bytes)) {
    takeUnifiedHeader(entry, bytes, fullPath);
    entry->kind = kKindUnifiedOld;
    return;
  }
  judgeSpecialKinds(entry, *head, fullPath);
}
