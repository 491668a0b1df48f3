#include "listing/json_rows.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "archive_fixtures.h"
#include "console/paged_console.h"
#include "dos/console_io.h"
#include "dos/dir_fields.h"
#include "dos/drives.h"
#include "dos/host_drive.h"
#include "dos/temp_tree.h"
#include "dos/memory_drive.h"
#include "fixtures.h"
#include "judge/judge.h"
#include "listing/entry_pipeline.h"
#include "search/search_from_path.h"
#include "search/walker.h"

namespace {

using Json = nlohmann::ordered_json;

// Each line of the output parsed; a line that is no JSON fails the test.
std::vector<Json> objects(const std::string& out) {
  std::vector<Json> all;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    Json j = Json::parse(out.substr(start, end - start), nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << out.substr(start, end - start);
    all.push_back(j);
  }
  EXPECT_EQ(start, out.size()) << "the output ends inside a line";
  return all;
}

class JsonRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = std::make_unique<dos::MemoryDrive>();
    drive = c.get();
    dos::mountDrive(2, std::move(c));
    dos::setCurrentDrive(2);
    dos::useTestConsole("");
    setQuiet(false);
  }
  void TearDown() override { dos::unmountAllDrives(); }

  // The walk of `path` with the JSON layout; its objects. Nothing else may
  // reach either stream.
  std::vector<Json> walkJson(const char* path, SearchMode mode = SearchMode::OneDirectory,
                             MasterDiskDate masterDisk = {}) {
    dos::useTestConsole("");
    OutputOptions output{};
    output.layout = OutputLayout::Json;
    VersionList versions;
    UnknownReleases releases(versions);
    ArchiveQueue archives;
    ExportFile exportFile;
    const SearchSpec spec = specOf(path);
    JsonRows rows(spec.driveNumber, masterDisk);
    EntryPipeline pipeline(output, releases, archives, exportFile, &rows);
    walk(mode, spec, pipeline);
    EXPECT_EQ(dos::testOutput(dos::Stream::Err), "");
    return objects(dos::testOutput(dos::Stream::Out));
  }

  dos::MemoryDrive* drive = nullptr;
};

TEST_F(JsonRowsTest, OneObjectPerEntryWithEveryKeyInOrder) {
  fixtures::UnifiedHeader header;
  header.ver[0] = 0x10;  // 03.10
  drive->addFile("\\MEMO.JXW", fixtures::unifiedFile(header, "Minutes", 300), fixtures::dosDate(1993, 7, 28),
                 fixtures::dosTime(12, 34, 56), dos::kAttrArchive | dos::kAttrReadOnly);
  drive->addDirectory("\\SUB");
  const std::vector<Json> all = walkJson("C:\\*.*");
  ASSERT_EQ(all.size(), 2u);
  const Json expected = {
      {"schema", 1},
      {"drive", "C:"},
      {"path", "\\MEMO.JXW"},
      {"name", "MEMO.JXW"},
      {"host_path", nullptr},
      {"image", nullptr},
      {"size", 300},
      {"date", "1993-07-28T12:34:56"},
      {"attributes", "RA"},
      {"kind", 1},
      {"kind_name", "unified-document"},
      {"size_check", "OK"},
      {"version", "03.10"},
      {"inner_version", "01(02)03"},
      {"update", "1992-05-27"},
      {"title", "Minutes"},
      {"release_listed", true},  // the built-in list knows the release
      {"archive", nullptr},
      {"master_disk", nullptr},
  };
  EXPECT_EQ(all[0], expected) << all[0].dump();
  std::vector<std::string> keys;
  for (auto it = all[1].begin(); it != all[1].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, std::vector<std::string>(std::begin(kJsonKeys), std::end(kJsonKeys)));
  EXPECT_EQ(all[1]["kind_name"], "directory-or-label");
  EXPECT_EQ(all[1]["attributes"], "D");
  for (const char* none : {"size_check", "version", "inner_version", "update", "title", "release_listed"}) {
    EXPECT_TRUE(all[1][none].is_null()) << none;
  }
}

// Shift-JIS becomes UTF-8; a byte that is no character stays visible as
// \xNN; control bytes, quotes and backslashes are the library's to escape.
TEST_F(JsonRowsTest, TextsAreUtf8AndUnconvertibleBytesStayVisible) {
  const struct {
    const char* what;
    std::string title;
    std::string expected;
  } cases[] = {
      {"double-byte", "\x89\xEF\x8B\x63", "\xE4\xBC\x9A\xE8\xAD\xB0"},
      {"half-width kana", "\xB1\xB2", "\xEF\xBD\xB1\xEF\xBD\xB2"},
      {"lead byte without its trail", "A\x81 B", "A\\x81 B"},
      {"pair without a character", "\x85\x40!", "\\x85\\x40!"},
      {"single bytes without one", "\x80\xA0\xFD", "\\x80\\xA0\\xFD"},
      {"lead byte at the end", "end\x88", "end\\x88"},
      {"control, quote and backslash", "a\x01\"\\\tb", "a\x01\"\\\tb"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = "\\T" + std::to_string(n++) + ".DOC";
    drive->addFile(path.c_str(), fixtures::unifiedFile(fixtures::UnifiedHeader{}, c.title, 200));
  }
  const std::vector<Json> all = walkJson("C:\\*.*");
  ASSERT_EQ(all.size(), std::size(cases));
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]["title"], cases[i].expected) << cases[i].what;
}

TEST_F(JsonRowsTest, ArchiveMembersWhereTheKindHasThem) {
  fixtures::JsMember member;
  member.name = "JXW.EXE";
  member.packed = 1200;
  member.unpacked = 2048;
  member.date = fixtures::dosDate(1993, 4, 16);
  member.time = fixtures::dosTime(15, 33, 50);
  drive->addFile("\\DISK1.JSA", fixtures::jsArchive({member}));
  drive->addFile("\\SETUP.BFL", fixtures::bflArchive({{"SETUP.EXE", 56, 2400}, {"\x95\x5C.DAT", 156, 10}}, 200),
                 fixtures::dosDate(1993, 7, 28), fixtures::dosTime(12, 0, 0));
  drive->addFile("\\NOTES.TXT", "plain text");
  const std::vector<Json> all = walkJson("C:\\*.*");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]["kind_name"], "install-archive-js");
  EXPECT_EQ(all[0]["archive"], (Json{{"form", "js096"},
                                     {"members",
                                      {{{"name", "JXW.EXE"},
                                        {"size", 2048},
                                        {"packed", 1200},
                                        {"date", "1993-04-16T15:33:50"},
                                        {"method", "-js1-"}}}}}))
      << all[0]["archive"].dump();
  // BFL members carry no method and the archive's own date.
  const Json& bfl = all[1]["archive"];
  EXPECT_EQ(bfl["form"], "BFL F");
  ASSERT_EQ(bfl["members"].size(), 2u);
  EXPECT_EQ(bfl["members"][1]["name"], "\xE8\xA1\xA8.DAT");
  EXPECT_EQ(bfl["members"][1]["packed"], 200 - 156);
  EXPECT_TRUE(bfl["members"][0]["method"].is_null());
  EXPECT_EQ(bfl["members"][0]["date"], "1993-07-28T12:00:00");
  EXPECT_TRUE(all[2]["archive"].is_null());
  EXPECT_EQ(all[2]["title"], "non-just-form!!");
}

TEST_F(JsonRowsTest, MasterDiskDateInEveryObject) {
  drive->addFile("\\A.TXT", "a");
  drive->addFile("\\B.TXT", "b");
  MasterDiskDate install{};
  install.source = MasterDiskSource::InstallFile;
  std::strcpy(install.installFile, "INST.001");
  const uint8_t stamp[6] = {0x93, 0x04, 0x16, 0x15, 0x33, 0x50};
  std::memcpy(install.stamp, stamp, 6);
  MasterDiskDate badStamp = install;
  badStamp.stamp[1] = 0x13;
  MasterDiskDate tails{};
  tails.source = MasterDiskSource::SectorTails;
  tails.date = fixtures::dosDate(1993, 6, 30);
  MasterDiskDate likely = tails;
  likely.certain = false;
  tails.certain = true;
  MasterDiskDate undated{};
  undated.source = MasterDiskSource::SectorTails;
  const struct {
    const char* what;
    MasterDiskDate found;
    Json expected;
  } cases[] = {
      {"none", MasterDiskDate{}, nullptr},
      {"install file", install,
       {{"source", "install-file"}, {"file", "INST.001"}, {"date", "1993-04-16T15:33:50"}, {"certain", true}}},
      {"install file, no date in its stamp", badStamp,
       {{"source", "install-file"}, {"file", "INST.001"}, {"date", nullptr}, {"certain", true}}},
      {"sector tails", tails,
       {{"source", "sector-tails"}, {"file", nullptr}, {"date", "1993-06-30"}, {"certain", true}}},
      {"sector tails, likely", likely,
       {{"source", "sector-tails"}, {"file", nullptr}, {"date", "1993-06-30"}, {"certain", false}}},
      {"sector tails, no date", undated,
       {{"source", "sector-tails"}, {"file", nullptr}, {"date", nullptr}, {"certain", false}}},
  };
  for (const auto& c : cases) {
    const std::vector<Json> all = walkJson("C:\\*.*", SearchMode::OneDirectory, c.found);
    ASSERT_EQ(all.size(), 2u) << c.what;
    EXPECT_EQ(all[0]["master_disk"], c.expected) << c.what << " " << all[0]["master_disk"].dump();
    EXPECT_EQ(all[1]["master_disk"], c.expected) << c.what;
  }
}

TEST_F(JsonRowsTest, DatesThatAreNoDatesAreNull) {
  fixtures::UnifiedHeader plain;
  plain.upDate[0] = 93;  // plain numbers, as the older key code keeps them
  plain.upDate[1] = 7;
  plain.upDate[2] = 28;
  fixtures::UnifiedHeader noDigits;
  noDigits.upDate[1] = 0x1A;
  drive->addFile("\\PLAIN.DOC", fixtures::unifiedFile(plain, "p", 200));
  drive->addFile("\\BADUP.DOC", fixtures::unifiedFile(noDigits, "b", 200), 0, 0);
  drive->addFile("\\LATE.TXT", "x", fixtures::dosDate(2079, 12, 31), fixtures::dosTime(23, 59, 58));
  const std::vector<Json> all = walkJson("C:\\*.*");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]["update"], "1993-07-28");
  EXPECT_TRUE(all[1]["update"].is_null());
  EXPECT_TRUE(all[1]["date"].is_null());  // the DOS date word 0 has month 0
  EXPECT_EQ(all[2]["date"], "2079-12-31T23:59:58");
}

// On a host drive the paths go with the host's names, directory after
// directory: quotes, control bytes and bytes that are no UTF-8 in a host
// name, a double-byte DOS name whose second byte is a backslash.
// Host paths with "/" and UTF-8 file names made by narrow calls: POSIX only.
#if !defined(_WIN32)
TEST_F(JsonRowsTest, PathsAndHostPathsFollowEveryDirectory) {
  TempTree tree;
  tree.file("top.txt", "t");
  const struct {
    std::string hostDir;
    std::string hostShown;  // as the host path shows it
  } dirs[] = {
      {"\xE8\xA1\xA8", "\xE8\xA1\xA8"},  // 表, 95 5C in Shift-JIS
      {"q\"d", "q\"d"},
      {"c\x01", "c\x01"},
      {"bad\xFF", "bad\\xFF"},
      {"c1\xC2\x9B", "c1\\xC2\\x9B"},  // U+009B, a terminal's CSI
  };
  for (const auto& d : dirs) {
    tree.dir(d.hostDir);
    tree.file(d.hostDir + "/in.txt", "i");
  }
  dos::mountDrive(3, dos::makeHostDrive(tree.root().c_str()));
  const std::vector<Json> all = walkJson("D:\\*.*", SearchMode::Tree);
  const std::string real = std::filesystem::canonical(tree.root()).string();
  std::map<std::string, std::string> hostOf;  // the DOS path of each file, its host path
  for (const Json& j : all) {
    if (j["kind_name"] == "directory-or-label") continue;
    hostOf[j["path"].get<std::string>()] = j["host_path"].get<std::string>();
    EXPECT_EQ(j["drive"], "D:");
    const std::string path = j["path"];
    EXPECT_EQ(path.substr(path.rfind('\\') + 1), j["name"].get<std::string>());
  }
  EXPECT_EQ(hostOf["\\TOP.TXT"], real + "/top.txt");
  EXPECT_EQ(hostOf["\\\xE8\xA1\xA8\\IN.TXT"], real + "/\xE8\xA1\xA8/in.txt");
  std::vector<std::string> hosts;
  for (const auto& [path, host] : hostOf) hosts.push_back(host);
  for (const auto& d : dirs) {
    EXPECT_NE(std::find(hosts.begin(), hosts.end(), real + "/" + d.hostShown + "/in.txt"), hosts.end())
        << d.hostShown;
  }
  EXPECT_EQ(hostOf.size(), 1 + std::size(dirs));
}

// The object and the writer are made once: an entry, archives and its
// members included, allocates nothing.
#endif

TEST_F(JsonRowsTest, WritingAnEntryAllocatesNothing) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "F" + std::to_string(i) + (i % 3 == 0 ? ".BFL" : i % 3 == 1 ? ".DOC" : ".TXT");
    const std::string content =
        i % 3 == 0 ? fixtures::bflArchive({{"A.EXE", 56, 10}, {"B.EXE", 60, 10}, {"C.EXE", 64, 10}}, 100)
        : i % 3 == 1 ? fixtures::unifiedFile(fixtures::UnifiedHeader{}, std::string(40 + i, '\x88'), 300)
                     : std::string(i + 1, 'x');
    drive->addFile(("\\" + name).c_str(), content);
    names.push_back(name);
  }
  std::vector<FileEntry> entries(names.size());
  std::vector<std::string> paths;
  HeadBuffer head{};
  for (size_t i = 0; i < names.size(); ++i) {
    paths.push_back("C:\\" + names[i]);
    FileEntry& e = entries[i];
    ASSERT_TRUE(dos::findFirst(paths[i].c_str(), dos::kAttrAll, &e.findRecord));
    splitDirFields({e.name, e.ext, e.sizeText, e.dateText, e.timeText, e.attrText}, e.findRecord);
    (void)judge(&e, &head, paths[i].c_str());
  }
  dos::useTestConsole("");
  JsonRows rows(3, MasterDiskDate{});
  auto passes = [&] {
    for (int pass = 0; pass < 3; ++pass) {
      for (size_t i = 0; i < entries.size(); ++i) {
        const ReleaseState release = i % 3 == 0 ? ReleaseState::Unlisted : ReleaseState::NotChecked;
        rows.write(entries[i], paths[i].c_str(), pass == 1 ? ReleaseState::Listed : release);
      }
    }
    dos::flushOutput();
  };
  // The first passes let every string grow to what it needs, the test
  // console's capture too; emptying it keeps its room.
  passes();
  dos::useTestConsole("");
  const long before = allocationCount();
  passes();
  EXPECT_EQ(allocationCount() - before, 0);
  EXPECT_EQ(objects(dos::testOutput(dos::Stream::Out)).size(), 3 * entries.size());
}

}  // namespace
