// The Windows host drive (built and run in the Windows build, under Wine in
// CI): short names from the volume where it keeps them, attributes from the
// file system, files read and created through the drive, and the real
// drive letters.
#if defined(_WIN32)
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/host_drive.h"
#include "dos/windows_host.h"
#include "temp_tree.h"

namespace {

struct Found {
  std::string name;
  uint8_t attribute;
  uint32_t size;
};

std::vector<Found> find(const char* pattern) {
  std::vector<Found> all;
  dos::FindRecord r;
  for (bool ok = dos::findFirst(pattern, dos::kAttrAll, &r); ok; ok = dos::findNext(&r)) {
    all.push_back({r.name(), r.attribute(), r.size()});
  }
  return all;
}

std::wstring wide(const std::string& utf8) {
  wchar_t out[dos::win::kWidePath];
  return dos::win::toWide(utf8.c_str(), out, dos::win::kWidePath) ? out : L"";
}

// The volume's own short name of a host file, as DIR /X shows it.
std::string volumeShortName(const std::string& path) {
  wchar_t out[MAX_PATH];
  const DWORD n = GetShortPathNameW(wide(path).c_str(), out, MAX_PATH);
  std::string utf8;
  if (n == 0 || n >= MAX_PATH || !dos::win::toUtf8(out, n, &utf8)) return "";
  return utf8.substr(utf8.find_last_of("\\/") + 1);
}

class HostDriveWin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tree.root().empty());
    dos::unmountAllDrives();
  }
  void TearDown() override { dos::unmountAllDrives(); }
  void mount() {
    dos::mountDrive(3, dos::makeHostDrive(tree.root().c_str()));
    dos::setCurrentDrive(3);
  }
  TempTree tree;
};

TEST_F(HostDriveWin, LongNamesTakeTheVolumesShortNameShortOnesStay) {
  tree.file("Meeting minutes 1993.txt", "minutes");
  tree.file("memo.jxw", "m");
  tree.dir("Old Documents");
  mount();
  std::vector<std::string> names;
  for (const Found& f : find("D:\\*.*")) names.push_back(f.name);
  const std::string file = volumeShortName(tree.path("Meeting minutes 1993.txt"));
  const std::string dir = volumeShortName(tree.path("Old Documents"));
  ASSERT_FALSE(file.empty());
  // Listed in byte order of the short names, as on Linux.
  std::vector<std::string> expected = {file, "MEMO.JXW", dir};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  // The short name opens the file.
  dos::Handle h = dos::openRead(("D:\\" + file).c_str());
  ASSERT_NE(h, dos::kNoHandle);
  char buffer[16] = {};
  EXPECT_EQ(dos::readFile(h, buffer, sizeof buffer), 7);
  EXPECT_STREQ(buffer, "minutes");
  dos::closeFile(h);
}

TEST_F(HostDriveWin, AttributesComeFromTheFileSystem) {
  const struct {
    const char* name;
    DWORD set;
    uint8_t dos;
  } cases[] = {
      {"RO.TXT", FILE_ATTRIBUTE_READONLY, dos::kAttrReadOnly},
      {"HID.TXT", FILE_ATTRIBUTE_HIDDEN, dos::kAttrHidden},
      {"SYS.TXT", FILE_ATTRIBUTE_SYSTEM, dos::kAttrSystem},
      {"PLAIN.TXT", FILE_ATTRIBUTE_NORMAL, 0},
  };
  for (const auto& c : cases) {
    tree.file(c.name, "x");
    ASSERT_TRUE(SetFileAttributesW(wide(tree.path(c.name)).c_str(), c.set));
  }
  mount();
  for (const auto& c : cases) {
    const std::vector<Found> found = find((std::string("D:\\") + c.name).c_str());
    ASSERT_EQ(found.size(), 1u) << c.name;
    EXPECT_EQ(found[0].attribute & (dos::kAttrReadOnly | dos::kAttrHidden | dos::kAttrSystem), c.dos) << c.name;
    EXPECT_EQ(found[0].size, 1u);
  }
  for (const auto& c : cases) SetFileAttributesW(wide(tree.path(c.name)).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(HostDriveWin, AnExportIsCreatedNewAndNeverReplacesAFile) {
  tree.file("TELVO000.WJ2", "old");
  mount();
  EXPECT_EQ(dos::createNew("D:\\TELVO000.WJ2"), dos::kNoHandle);
  dos::Handle h = dos::createNew("D:\\TELVO001.WJ2");
  ASSERT_NE(h, dos::kNoHandle);
  EXPECT_EQ(dos::writeFile(h, "a\nb", 3), 3);
  EXPECT_TRUE(dos::closeFile(h));
  std::ifstream in(tree.path("TELVO001.WJ2"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "a\nb");  // no line ends changed
}

TEST_F(HostDriveWin, TheRealDrivesAreTheLettersAndTheWorkingDirectoryIsCurrent) {
  wchar_t cwd[dos::win::kWidePath];
  GetCurrentDirectoryW(dos::win::kWidePath, cwd);
  ASSERT_TRUE(SetCurrentDirectoryW(wide(tree.root()).c_str()));
  dos::mountDrivesFromEnvironment();
  SetCurrentDirectoryW(cwd);
  std::string root;
  ASSERT_TRUE(dos::win::realPath(tree.root().c_str(), &root));
  ASSERT_GE(root.size(), 3u);
  ASSERT_EQ(root[1], ':');
  const int letter = (root[0] & ~0x20) - 'A';
  EXPECT_EQ(dos::currentDrive(), letter);
  char dir[64];
  ASSERT_TRUE(dos::currentDirectory(0, dir));
  EXPECT_GT(std::strlen(dir), 0u);  // the working directory, not the root
  // The drive's root is the real one.
  dos::FindRecord r;
  EXPECT_TRUE(dos::findFirst((std::string(1, root[0]) + ":\\*.*").c_str(), dos::kAttrAll, &r));
}

}  // namespace
#endif
