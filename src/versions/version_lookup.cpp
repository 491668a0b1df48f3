#include "versions/version_lookup.h"

#include <cstdint>
#include <cstring>

#include "judge/header_items.h"
#include "listing/rows.h"
#include "main/paged_console.h"
#include "main/texts.h"
#include "versions/version_image.h"
#include "versions/version_list.h"

namespace {

using namespace versions;

constexpr int kKeptCopies = 32;

// The kinds that the judge gives the files of the listed families.
constexpr int kAtok7First = 33, kAtok7Last = 35;
constexpr int kAtok8First = 49, kAtok8Last = 51;
constexpr int kConv7to6Kind = 113, kConv7to5Kind = 114, kConv8to6Kind = 129;

// Header items: U-Date, the second byte of Ver., Date-2 and Time-2.
constexpr size_t kUpDateAt = 21, kVerSecondAt = 29, kDate2At = 54, kTime2At = 57;
constexpr size_t kFindNameBytes = sizeof(dos::FindRecord) - 30;

FileEntry unknownEntries[kKeptCopies];
int keptCount = 0;
int16_t unknownTotal = 0;

// The entry's texts with their lengths, each cut to its field, so that a
// record without a NUL is never read past.
struct Texts {
  char findName[kFindNameBytes + 1];
  size_t findLength;
  size_t nameLength;
  size_t innerLength;
};

size_t boundedLength(const char* text, size_t width) {
  return fieldTextLength(reinterpret_cast<const uint8_t*>(text), width);
}

bool textEquals(const char* text, size_t length, const uint8_t* field, size_t width) {
  return fieldTextLength(field, width) == length && std::memcmp(text, field, length) == 0;
}

bool sameText(const char* text, size_t width, const char* expected) {
  size_t n = std::strlen(expected);
  return boundedLength(text, width) == n && std::memcmp(text, expected, n) == 0;
}

void record(const FileEntry& entry) {
  if (keptCount < kKeptCopies) unknownEntries[keptCount++] = entry;
  if (unknownTotal < INT16_MAX) ++unknownTotal;
}

// The six names with keyed rows of their own, which must not be taken for
// the module named without their first character.
bool hasOwnKeyedRow(const FileEntry& entry) {
  static const char* const kOwnRows[] = {"HJW", "DJW", "XJW", "XDT", "XDJXW", "XDHANA"};
  for (const char* name : kOwnRows) {
    if (sameText(entry.name, sizeof entry.name, name)) return true;
  }
  return false;
}

bool marksInclude(const uint8_t* keyedRow, const FileEntry& entry) {
  const uint8_t mark[kMarkBytes] = {entry.header[kUpDateAt], entry.header[kUpDateAt + 1],
                                    entry.header[kUpDateAt + 2], entry.header[kVerSecondAt]};
  for (int i = 0; i < keyedRow[kMarkCountAt]; ++i) {
    const uint8_t* listed = versionRecord(kReleaseMarks, keyedRow[kFirstMarkAt] + i);
    if (listed != nullptr && compareBytes(listed, mark, kMarkBytes) == 0) return true;
  }
  return false;
}

// Keyed and named rows by row number: the lower row decides a name that
// stands in both tables.
bool moduleListed(const FileEntry& entry, const Texts& t) {
  const char* shortName = t.findName + (t.findLength > 0 ? 1 : 0);
  const size_t shortLength = t.findLength > 0 ? t.findLength - 1 : 0;
  const bool mayDropFirst = t.findLength > 0 && !hasOwnKeyedRow(entry);
  for (int row = 0; row < moduleRowBound(); ++row) {
    if (const uint8_t* keyed = versionRecord(kKeyedModules, row)) {
      if (textEquals(t.findName, t.findLength, keyed, kKeyedNameBytes) ||
          (mayDropFirst && textEquals(shortName, shortLength, keyed, kKeyedNameBytes)))
        return marksInclude(keyed, entry);
    }
    if (const uint8_t* named = versionRecord(kNamedModules, row)) {
      if (textEquals(t.findName, t.findLength, named, kNamedNameBytes) ||
          (t.findLength > 0 && textEquals(shortName, shortLength, named, kNamedNameBytes)))
        return true;
    }
  }
  return false;
}

bool installDiskListed(const FileEntry& entry, uint16_t disk) {
  for (int row = 0; const uint8_t* listed = versionRecord(kInstallDisks, row); ++row) {
    if (getU16(listed) == disk && compareBytes(listed + kDiskDateAt, entry.header + kDate2At, 3) == 0 &&
        compareBytes(listed + kDiskTimeAt, entry.header + kTime2At, 3) == 0)
      return true;
  }
  return false;
}

// The part of the base name from `position` on; empty when the name is
// shorter.
const char* suffixAt(const FileEntry& entry, const Texts& t, size_t position, size_t* length) {
  *length = position <= t.nameLength ? t.nameLength - position : 0;
  return position <= t.nameLength ? entry.name + position : entry.name + t.nameLength;
}

bool atokListed(int table, const FileEntry& entry, const Texts& t, size_t position) {
  size_t suffixLength = 0;
  const char* suffix = suffixAt(entry, t, position, &suffixLength);
  const uint32_t size = entry.findRecord.size();
  for (int row = 0; const uint8_t* listed = versionRecord(table, row); ++row) {
    if (textEquals(entry.innerVer, t.innerLength, listed + kAtokInnerAt, kAtokInnerBytes) &&
        textEquals(suffix, suffixLength, listed, kSuffixBytes) && getU32(listed + kAtokSizeAt) == size)
      return true;
  }
  return false;
}

bool converterListed(int table, const FileEntry& entry, const Texts& t) {
  for (int row = 0; const uint8_t* listed = versionRecord(table, row); ++row) {
    if (textEquals(entry.innerVer, t.innerLength, listed + kConvInnerAt, kConvInnerBytes) &&
        getU32(listed) == entry.findRecord.size())
      return true;
  }
  return false;
}

// Only a program whose name the list carries is looked up: the first such
// row decides by its sizes.
void lookUpProgram(const FileEntry& entry, const Texts& t) {
  for (int row = 0; const uint8_t* program = versionRecord(kPrograms, row); ++row) {
    if (!textEquals(t.findName, t.findLength, program, kProgramNameBytes)) continue;
    for (int i = 0; i < program[kSizeCountAt]; ++i) {
      const uint8_t* size = versionRecord(kProgramSizes, program[kFirstSizeAt] + i);
      if (size != nullptr && getU32(size) == entry.findRecord.size()) return;
    }
    record(entry);
    return;
  }
}

bool isModuleExt(const FileEntry& entry) {
  return sameText(entry.ext, sizeof entry.ext, ".WEX") || sameText(entry.ext, sizeof entry.ext, ".JEX") ||
         sameText(entry.ext, sizeof entry.ext, ".VAF");
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void lookUpVersion(const FileEntry& entry) {
  Texts t;
  t.findLength = boundedLength(entry.findRecord.name(), kFindNameBytes);
  std::memcpy(t.findName, entry.findRecord.name(), t.findLength);
  t.findName[t.findLength] = '\0';
  t.nameLength = boundedLength(entry.name, sizeof entry.name);
  t.innerLength = boundedLength(entry.innerVer, sizeof entry.innerVer);
  const int kind = entry.kind;

  if (kind == kKindUnified && isModuleExt(entry)) {
    if (!moduleListed(entry, t)) record(entry);
  } else if (kind == kKindUnified && sameText(entry.name, sizeof entry.name, "INST") &&
             entry.ext[0] == '.' && isDigit(entry.ext[1])) {
    uint16_t disk = 0;
    for (size_t i = 1; i < sizeof entry.ext && isDigit(entry.ext[i]); ++i)
      disk = static_cast<uint16_t>(disk * 10 + (entry.ext[i] - '0'));
    if (!installDiskListed(entry, disk)) record(entry);
  } else if (kind >= kAtok7First && kind <= kAtok7Last) {
    // The kind tells where the 7 of "ATOK7" stands; the suffix follows it.
    if (std::strstr(t.findName, "A.S") != nullptr &&
        !atokListed(kAtok7Files, entry, t, static_cast<size_t>(kind - 28)))
      record(entry);
  } else if (kind >= kAtok8First && kind <= kAtok8Last) {
    if (!atokListed(kAtok8Files, entry, t, 5)) record(entry);
  } else if (kind == kConv7to6Kind || kind == kConv7to5Kind || kind == kConv8to6Kind) {
    const int table = kind == kConv7to6Kind ? kConv7to6 : kind == kConv7to5Kind ? kConv7to5 : kConv8to6;
    if (!converterListed(table, entry, t)) record(entry);
  } else if (kind == kKindUnknown) {
    lookUpProgram(entry, t);
  }
}

void reportUnknownVersions() {
  if (keptCount == 0) return;
  showMorePrompt();
  char header[kHeaderTextBytes];
  versionHeaderText(header);
  printOut("Find Unknown Version !!  %s", header);
  pagedNewline(2);
  printListHeader("urav", 1, 1);
  for (int i = 0; i < keptCount; ++i) printVersionRow(unknownEntries[i]);
  pagedNewline(1);
  printOut(text::kUnknownVersions, unknownTotal);
  printOut("%s\n\n", text::kUnknownContact);
}

void forgetUnknownVersions() {
  keptCount = 0;
  unknownTotal = 0;
}
