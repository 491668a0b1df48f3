#include "search/walker.h"

#include <cstring>

#include "console/paged_console.h"
#include "console/texts.h"
#include "dos/dir_fields.h"
#include "dos/dos.h"
#include "dos/host_error.h"

namespace {

void setParts(SearchSpec* spec) {
  PathParts parts;
  splitPath(spec->fullPath, &parts);
  std::memcpy(spec->drivePart, parts.drive, sizeof spec->drivePart);
  std::memcpy(spec->dirPart, parts.dir, sizeof spec->dirPart);
  std::memcpy(spec->namePart, parts.name, sizeof spec->namePart);
  std::memcpy(spec->extPart, parts.ext, sizeof spec->extPart);
}

// Drive and directory of the listing: 2 and 65 characters fit the 80 bytes.
void setDirText(char (&dir)[80], const SearchSpec& spec) {
  size_t driveLength = strnlen(spec.drivePart, sizeof spec.drivePart - 1);
  size_t dirLength = strnlen(spec.dirPart, sizeof spec.dirPart - 1);
  std::memcpy(dir, spec.drivePart, driveLength);
  std::memcpy(dir + driveLength, spec.dirPart, dirLength);
  dir[driveLength + dirLength] = '\0';
}

// A directory that is there but cannot be read is passed over with a
// warning: a walk must not hide what it did not see. False when the last
// search found it so.
bool readable(const SearchSpec& spec) {
  const int error = dos::lastHostError();
  if (error == 0) return true;
  char dir[80];
  setDirText(dir, spec);
  size_t n = std::strlen(dir);
  if (n > 3 && dir[n - 1] == '\\') dir[n - 1] = '\0';
  char shown[sizeof dir];
  printErr(text::get(text::Msg::DirectorySkipped), shownText(dos::Stream::Err, dir, shown, sizeof shown), dos::hostErrorText(error));
  return false;
}

bool isDotEntry(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// The subdirectory `name` of `parent`, with the same patterns; false when
// its directory or its path would pass the DOS limits.
bool subdirectorySpec(const SearchSpec& parent, const char* name, SearchSpec* sub) {
  size_t dirLength = std::strlen(parent.dirPart);
  size_t nameLength = strnlen(name, 12);
  if (dirLength + nameLength + 1 >= sizeof sub->dirPart) return false;
  char dir[sizeof sub->dirPart];
  std::memcpy(dir, parent.dirPart, dirLength);
  std::memcpy(dir + dirLength, name, nameLength);
  dir[dirLength + nameLength] = '\\';
  dir[dirLength + nameLength + 1] = '\0';
  *sub = parent;
  if (!joinPath(parent.drivePart, dir, parent.namePart, parent.extPart, sub->fullPath)) return false;
  setParts(sub);
  return true;
}

// Directory texts of at most 15 characters; the first empty slot ends the table.
constexpr char kInstallDirectoryTable[24][16] = {
    "\\",         "\\JUST5\\",  "\\JW2\\",    "\\TARO5\\", "\\HANA3\\", "\\SANSIRO\\",
    "\\ATOK8\\",  "\\JSDOC\\",  "\\JSW\\",    "\\TARO4\\", "\\HANA2\\", "\\JDASH\\",
    "\\KATARO\\", "\\IROHA\\",  "\\WARABE\\", "\\DAITI\\", "\\DTARO4\\", "\\DHANA2\\",
    "\\JSLP\\",   "\\JSUT\\",   "\\JSFONT\\",
};

}  // namespace

bool listDirectory(SearchSpec spec, EntryVisitor& visitor) {
  // One record, head buffer and path for the whole directory, reused entry
  // by entry.
  FileEntry entry{};
  HeadBuffer head{};
  char fullPath[kFullPathSize];
  const DirTexts texts = {entry.name,     entry.ext,      entry.sizeText,
                          entry.dateText, entry.timeText, entry.attrText};
  // The drive and directory part of every entry's path, joined once and
  // kept in the path: each entry writes only its name after it.
  const bool prefixFits = joinPath(spec.drivePart, spec.dirPart, "", "", fullPath);
  const size_t prefixLength = strnlen(fullPath, sizeof fullPath - 1);
  // The same for every entry; nothing else writes it.
  setDirText(entry.dir, spec);
  bool found = dos::findFirst(spec.fullPath, dos::kAttrAll, &entry.findRecord);
  const bool listed = found || readable(spec);
  while (found) {
    pollKeys();
    splitDirFields(texts, entry.findRecord);
    // Drive 2, directory 65, name 8 and extension 4 make 79: a prefix short
    // enough for the words is the common case.
    if (!prefixFits || !appendEntryName(fullPath, sizeof fullPath, prefixLength, entry.name, entry.ext)) {
      joinPath(spec.drivePart, spec.dirPart, entry.name, entry.ext, fullPath);
    }
    visitor.visitEntry(spec, entry, head, fullPath);
    found = dos::findNext(&entry.findRecord);
  }
  visitor.endDirectory();
  return listed;
}

void listTree(SearchSpec spec, EntryVisitor& visitor) {
  if (!listDirectory(spec, visitor)) return;
  char scan[80];
  if (!joinPath(spec.drivePart, spec.dirPart, "*", ".*", scan)) return;
  dos::FindRecord record;
  bool found = dos::findFirstDirectory(scan, &record);
  while (found) {
    pollKeys();
    char name[13];
    size_t nameLength = strnlen(record.name(), 12);
    std::memcpy(name, record.name(), nameLength);
    name[nameLength] = '\0';
    SearchSpec sub;
    // A subdirectory past the DOS limits is skipped: its texts would not fit.
    if ((record.attribute() & dos::kAttrDirectory) && !isDotEntry(name) &&
        subdirectorySpec(spec, name, &sub))
      listTree(sub, visitor);
    found = dos::findNext(&record);
  }
}

void listInstallDirectories(SearchSpec spec, EntryVisitor& visitor) {
  for (int slot = 0; slot < 24; ++slot) {
    pollKeys();
    const char* dir = kInstallDirectoryTable[slot];
    if (dir[0] == '\0') break;
    joinPath(spec.drivePart, dir, "*", ".*", spec.fullPath);
    setParts(&spec);
    if (slot == 0) {
      listDirectory(spec, visitor);
      continue;
    }
    dos::FindRecord record;
    if (dos::findFirst(spec.fullPath, dos::kAttrAll, &record)) {
      listTree(spec, visitor);
    } else {
      readable(spec);
    }
  }
}

void walk(SearchMode mode, const SearchSpec& spec, EntryVisitor& visitor) {
  switch (mode) {
    case SearchMode::OneDirectory:
      listDirectory(spec, visitor);
      break;
    case SearchMode::Tree:
      listTree(spec, visitor);
      break;
    case SearchMode::InstallDirectories:
      listInstallDirectories(spec, visitor);
      break;
  }
}
