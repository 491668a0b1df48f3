#include "dos/drives.h"

#include <sys/stat.h>
#if defined(_WIN32)
#include <windows.h>

#include "dos/windows_host.h"
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/dos.h"
#include "dos/dos_path.h"
#include "dos/host_drive.h"
#include "dos/image_drive.h"

namespace dos {

namespace {

struct DriveSlot {
  std::unique_ptr<Drive> drive;
  char dir[kMaxDirText + 2] = "\\";
  std::string imagePath;
  std::string target;  // what TELVO_DRIVE_<L> named
  MappingRefusal refusal;
};

DriveSlot gDrives[kDriveCount];
int gCurrentDrive = 2;  // C:
uint32_t gMounts = 0;
bool gWorkingDirectoryUnnamed = false;

bool validLetter(int letter) { return letter >= 0 && letter < kDriveCount; }

}  // namespace

void mountDrive(int letter, std::unique_ptr<Drive> drive, const char* currentDir) {
  if (!validLetter(letter)) return;
  DriveSlot& slot = gDrives[letter];
  // Handles must not outlive the drive they point into.
  if (slot.drive != nullptr) closeAllFiles();
  slot.drive = std::move(drive);
  ++gMounts;
  setDriveDirectory(letter, currentDir);
}

void unmountAllDrives() {
  closeAllFiles();
  ++gMounts;
  for (DriveSlot& slot : gDrives) {
    slot.drive.reset();
    std::strcpy(slot.dir, "\\");
    slot.imagePath.clear();
    slot.target.clear();
    slot.refusal = MappingRefusal{};
  }
  gCurrentDrive = 2;
  gWorkingDirectoryUnnamed = false;
}

bool workingDirectoryUnnamed() { return gWorkingDirectoryUnnamed; }

uint32_t mountCount() { return gMounts; }

Drive* driveAt(int letter) { return validLetter(letter) ? gDrives[letter].drive.get() : nullptr; }

void setCurrentDrive(int letter) {
  if (validLetter(letter)) gCurrentDrive = letter;
}

int currentDrive() { return gCurrentDrive; }

const char* driveDirectory(int letter) { return validLetter(letter) ? gDrives[letter].dir : "\\"; }

void setDriveDirectory(int letter, const char* canonicalDir) {
  if (!validLetter(letter)) return;
  if (canonicalDir == nullptr || canonicalDir[0] != '\\' ||
      std::strlen(canonicalDir) > static_cast<size_t>(kMaxDirText) + 1) {
    canonicalDir = "\\";
  }
  std::strcpy(gDrives[letter].dir, canonicalDir);
}

MappingRefusal mappingRefusal(int letter) { return validLetter(letter) ? gDrives[letter].refusal : MappingRefusal{}; }

const char* mappingTarget(int letter) {
  if (!validLetter(letter) || gDrives[letter].target.empty()) return nullptr;
  return gDrives[letter].target.c_str();
}

const char* diskImagePath(int letter) {
  if (!validLetter(letter) || gDrives[letter].imagePath.empty()) return nullptr;
  return gDrives[letter].imagePath.c_str();
}

namespace {

// What a TELVO_DRIVE_ value names: the file or directory itself when it
// exists; else, for "FILE:N" or "FILE:all" where FILE is a regular file,
// volume N (or every volume) of that image. An existing name always wins, so
// a mapping that worked before means what it meant.
struct Target {
  std::string path;
  uint32_t volume = 0;
  bool all = false;
};

#if defined(_WIN32)
// Only the kind of the entry counts here: directory or file (of a UTF-8 path).
int statPath(const char* path, struct stat* st) {
  wchar_t wide[win::kWidePath];
  if (!win::toWide(path, wide, win::kWidePath)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    errno = win::errnoOf(GetLastError());
    return -1;
  }
  *st = {};
  st->st_mode = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? S_IFDIR : S_IFREG;
  return 0;
}

// The working directory as a UTF-8 host path.
bool workingDirectory(char* out, size_t cap) {
  wchar_t wide[win::kWidePath];
  const DWORD n = GetCurrentDirectoryW(win::kWidePath, wide);
  std::string utf8;
  if (n == 0 || n >= win::kWidePath || !win::toUtf8(wide, n, &utf8) || utf8.size() >= cap) return false;
  std::memcpy(out, utf8.c_str(), utf8.size() + 1);
  return true;
}
// A mapping's value as Windows keeps it (UTF-16), as the UTF-8 host path the
// drives take: a name outside the ANSI code page still reaches them.
const char* driveVariable(int letter, const char* variable) {
  static std::string values[kDriveCount];
  wchar_t name[16];
  wchar_t value[win::kWidePath];
  const DWORD n = win::toWide(variable, name, 16) ? GetEnvironmentVariableW(name, value, win::kWidePath) : 0;
  if (n == 0 || n >= win::kWidePath || !win::toUtf8(value, n, &values[letter])) return std::getenv(variable);
  return values[letter].c_str();
}
#else
const char* driveVariable(int, const char* variable) { return std::getenv(variable); }
int statPath(const char* path, struct stat* st) { return stat(path, st); }
bool workingDirectory(char* out, size_t cap) { return getcwd(out, cap) != nullptr; }
#endif

bool parseTarget(const char* value, Target* out, struct stat* st) {
  out->path = value;
  if (statPath(value, st) == 0) return true;
  const char* colon = std::strrchr(value, ':');
  if (colon == nullptr || colon == value || colon[1] == '\0') return false;
  const char* suffix = colon + 1;
  if (std::strcmp(suffix, "all") == 0) {
    out->all = true;
  } else {
    uint32_t n = 0;
    for (const char* p = suffix; *p != 0; ++p) {
      if (*p < '0' || *p > '9' || n > static_cast<uint32_t>(kMaxImageVolumes)) return false;
      n = n * 10 + static_cast<uint32_t>(*p - '0');
    }
    if (n == 0 || n > static_cast<uint32_t>(kMaxImageVolumes)) return false;
    out->volume = n;
  }
  out->path.assign(value, static_cast<size_t>(colon - value));
  return statPath(out->path.c_str(), st) == 0 && S_ISREG(st->st_mode);
}

void mountImage(int letter, const char* value, const std::string& path, uint32_t volume) {
  ImageRefusal why = ImageRefusal::kNone;
  Container container = Container::kRaw;
  // An image that holds no usable volume leaves the drive unusable.
  errno = 0;
  std::unique_ptr<Drive> image = makeImageDrive(path.c_str(), volume, &why, &container);
  const int hostError = errno;
  if (image != nullptr) mountDrive(letter, std::move(image));
  gDrives[letter].imagePath = value;
  gDrives[letter].refusal = imageMappingRefusal(why, container, hostError);
}

// Every volume of the image from `letter` on, over the letters that no
// variable of their own maps; the first letter reports the image's refusal.
void mountAllVolumes(int letter, const char* value, const std::string& path, bool (&claimed)[kDriveCount]) {
  ImageSummary summary;
  ImageRefusal why = describeImage(path.c_str(), &summary);
  int placed = 0;
  for (int i = 0; i < summary.count && letter < kDriveCount; ++i) {
    if (summary.volumes[i].bytes == 0) continue;
    while (letter < kDriveCount && placed > 0 && claimed[letter]) ++letter;
    if (letter >= kDriveCount) break;
    std::string named = path + ":" + std::to_string(summary.volumes[i].number);
    mountImage(letter, named.c_str(), path, summary.volumes[i].number);
    claimed[letter] = true;
    ++placed;
    ++letter;
  }
  if (placed == 0) {
    mountImage(letter, value, path, 0);
    if (why != ImageRefusal::kNone) gDrives[letter].refusal = imageMappingRefusal(why, summary.container, 0);
  }
}

}  // namespace

MappingRefusal imageMappingRefusal(ImageRefusal why, Container container, int hostError) {
  switch (why) {
    case ImageRefusal::kNone:
      return {};
    case ImageRefusal::kCannotOpen:
      return {DriveRefusal::kHostError, hostError != 0 ? hostError : EIO};
    case ImageRefusal::kEmpty:
      return {DriveRefusal::kEmptyImage, 0, why, container};
    case ImageRefusal::kFat32:
      return {DriveRefusal::kFat32, 0, why, container};
    case ImageRefusal::kNoVolume:
      return {DriveRefusal::kNoVolume, 0, why, container};
    case ImageRefusal::kHeaderPastEnd:
    case ImageRefusal::kSizesDoNotAddUp:
    case ImageRefusal::kMapPastEnd:
      return {DriveRefusal::kDamagedHeader, 0, why, container};
    default:
      return {DriveRefusal::kImage, 0, why, container};
  }
}

ImageRefusal driveRefusal(int letter, Container* container) {
  if (!validLetter(letter)) return ImageRefusal::kNone;
  if (container != nullptr) *container = gDrives[letter].refusal.container;
  return gDrives[letter].refusal.image;
}

#if defined(_WIN32)
// The letters no variable maps are the real drives of Windows, each at its
// root. C: stays the current drive, as on Linux, when a variable maps it and
// its mapping holds the working directory; otherwise the working
// directory's own drive is, at that directory. Without a letter (a UNC
// path) the working directory is C:, as on Linux.
void mountWindowsDrives(const char* const (&values)[kDriveCount], const char* cwd) {
  // A drive without a medium fails quietly instead of asking for one.
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const DWORD present = GetLogicalDrives();
  const bool cMapped = values[2] != nullptr && *values[2] != 0;
  int cwdLetter = -1;
  if (cwd != nullptr && ((cwd[0] >= 'A' && cwd[0] <= 'Z') || (cwd[0] >= 'a' && cwd[0] <= 'z')) && cwd[1] == ':') {
    cwdLetter = (cwd[0] & ~0x20) - 'A';
  }
  for (int letter = 0; letter < kDriveCount; ++letter) {
    if ((values[letter] != nullptr && *values[letter] != 0) || !(present & (1u << letter))) continue;
    char root[] = "?:\\";
    root[0] = static_cast<char>('A' + letter);
    char dir[kMaxDirText + 2] = "\\";
    std::unique_ptr<Drive> drive = makeHostDrive(root);
    if (drive == nullptr) continue;
    if (letter == cwdLetter && !hostDirToDos(drive.get(), cwd, dir, sizeof dir)) {
      gWorkingDirectoryUnnamed = true;
      std::strcpy(dir, "\\");
    }
    mountDrive(letter, std::move(drive), dir);
  }
  gCurrentDrive = 2;
  if (cwd == nullptr) return;
  if (cwdLetter < 0) {
    if (!cMapped) mountDrive(2, makeHostDrive(cwd));
    return;
  }
  const bool cHoldsCwd = cMapped && gDrives[2].drive != nullptr && hostDirInside(gDrives[2].drive.get(), cwd);
  if (!cHoldsCwd && gDrives[cwdLetter].drive != nullptr && (values[cwdLetter] == nullptr || *values[cwdLetter] == 0)) {
    gCurrentDrive = cwdLetter;
  }
}
#endif

void mountDrivesFromEnvironment() {
  unmountAllDrives();
  char cwd[PATH_MAX];
  bool haveCwd = workingDirectory(cwd, sizeof cwd);
  const char* values[kDriveCount];
  // Letters that a variable of their own maps, and C: (the working
  // directory without one): the volumes of FILE:all pass them over.
  bool claimed[kDriveCount] = {};
  for (int letter = 0; letter < kDriveCount; ++letter) {
    char variable[] = "TELVO_DRIVE_?";
    variable[12] = static_cast<char>('A' + letter);
    values[letter] = driveVariable(letter, variable);
    claimed[letter] = letter == 2 || (values[letter] != nullptr && *values[letter] != 0);
  }
  for (int letter = 0; letter < kDriveCount; ++letter) {
    const char* target = values[letter];
    if (target == nullptr || *target == 0) continue;
    DriveSlot& slot = gDrives[letter];
    slot.target = target;
    // A mapping that cannot be used leaves the drive unusable, and says why.
    Target parsed;
    struct stat st;
    errno = 0;
    if (!parseTarget(target, &parsed, &st)) {
      slot.refusal = MappingRefusal{DriveRefusal::kHostError, errno != 0 ? errno : ENOENT};
      continue;
    }
    if (S_ISREG(st.st_mode)) {
      if (parsed.all) {
        mountAllVolumes(letter, target, parsed.path, claimed);
      } else {
        mountImage(letter, target, parsed.path, parsed.volume);
      }
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      slot.refusal = MappingRefusal{DriveRefusal::kNeitherFile, 0};
      continue;
    }
    errno = 0;
    std::unique_ptr<Drive> drive = makeHostDrive(target);
    if (drive == nullptr) {
      slot.refusal = MappingRefusal{DriveRefusal::kHostError, errno != 0 ? errno : EACCES};
      continue;
    }
    char dir[kMaxDirText + 2] = "\\";
    if (letter == 2 && haveCwd && !hostDirToDos(drive.get(), cwd, dir, sizeof dir)) {
      gWorkingDirectoryUnnamed = hostDirInside(drive.get(), cwd);
      std::strcpy(dir, "\\");
    }
    mountDrive(letter, std::move(drive), dir);
  }
#if defined(_WIN32)
  mountWindowsDrives(values, haveCwd ? cwd : nullptr);
#else
  const char* mappedC = values[2];
  if ((mappedC == nullptr || *mappedC == 0) && haveCwd) {
    mountDrive(2, makeHostDrive(cwd));
  }
  gCurrentDrive = 2;
#endif
}

bool hostPathToDos(const char* hostPath, char* out, size_t cap) {
  // The current drive first: the program's own path is usually on it.
  for (int i = -1; i < kDriveCount; ++i) {
    int letter = i < 0 ? gCurrentDrive : i;
    if (i == gCurrentDrive || gDrives[letter].drive == nullptr) continue;
    char path[kMaxPath + 1];
    if (!hostFileToDos(gDrives[letter].drive.get(), hostPath, path, sizeof path)) continue;
    int n = std::snprintf(out, cap, "%c:%s", 'A' + letter, path);
    if (n < 0 || static_cast<size_t>(n) >= cap || n > kMaxPath) return false;
    return true;
  }
  return false;
}

}  // namespace dos
