// End-to-end runs of the hex dump and the export on trees made here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dos/temp_tree.h"
#include "e2e/listing_texts.h"
#include "e2e/telvo_process.h"
#include "export/export_support.h"
#include "fixtures.h"

namespace {

std::string readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void put(const std::string& path, const std::string& content) {
  ASSERT_TRUE(fixtures::writeFile(path, content)) << path;
  ASSERT_TRUE(fixtures::setTimes(path, 1993, 7, 28, 12, 34, 56));
}

TelvoRun runOn(const TempTree& t, std::vector<std::string> args, std::vector<std::string> env = {}) {
  TelvoCall call;
  call.args = std::move(args);
  call.env = std::move(env);
  call.env.push_back("TELVO_DRIVE_C=" + t.root());
  return runTelvo(call);
}

// A unified document titled 文書 (Shift-JIS 95 B6 8F 91), 200 bytes.
std::string document() { return fixtures::unifiedFile(fixtures::UnifiedHeader{}, "\x95\xB6\x8F\x91", 200); }

TEST(DumpExportE2E, DumpOfASmallTree) {
  TempTree t;
  put(t.path("ALPHA.TXT"), "Hi \x82\xA0!");
  put(t.path("EMPTY.DAT"), "");
  t.dir("SUB");
  TelvoRun r = runOn(t, {"/d"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, std::string(kBanner) + "PATH = C:\\\n\n" + kDumpHeader +
                       "ALPHA  .TXT\n"
                       "      0000 : 48 69 20 82 A0 21" + std::string(30, ' ') + "  Hi \x82\xA0!\n"
                       "EMPTY  .DAT\n"
                       "      0000 : file-size 0byte\n\n" +
                       sjis("  表示ファイル総数は 2 個です（ジャスト統一形式ファイルはありません）.") + "\n\n");
}

TEST(DumpExportE2E, ExportsWorksheetThenCsvRawShiftJis) {
  TempTree t;
  t.dir("JUST5");
  put(t.path("JUST5/DOC.JXW"), document());
  put(t.path("JUST5/README"), "plain");
  TelvoRun r = runOn(t, {"C:\\JUST5", "/f"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(r.err, "\x1b[sTELVO000.WJ2 " + sjis("ファイル出力中 !!") + "\x1b[u\x1b[0J" +
                       sjis("ジャスト統一形式 1 ファイルを TELVO000.WJ2 に出力しました.") + "\n\n");
  std::vector<WorksheetRecord> records = readWorksheet(readHostFile(t.path("TELVO000.WJ2")));
  EXPECT_EQ(records.size(), 1u + 26 + 26 + 26 + 1);
  EXPECT_EQ(cellAt(records, 1, 25).labelText(), "\x95\xB6\x8F\x91");

  // The export file holds Shift-JIS whatever the console shows.
  TelvoRun csv = runOn(t, {"C:\\JUST5", "/fk3"}, {"TELVO_ENCODING=utf-8"});
  EXPECT_EQ(csv.exitCode, 0);
  EXPECT_NE(csv.err.find("ファイル出力中 !!"), std::string::npos) << "console text in UTF-8";
  std::string lines = readHostFile(t.path("TELVO001.K3"));
  EXPECT_EQ(lines.substr(0, 7), "\"No.\",\"");
  EXPECT_NE(lines.find(",\"\x95\xB6\x8F\x91\"\r\n"), std::string::npos);
  EXPECT_EQ(lines.find("\xE6\x96\x87"), std::string::npos);
}

TEST(DumpExportE2E, NoUnifiedFilesLeavesNoFile) {
  TempTree t;
  put(t.path("README"), "plain");
  TelvoRun r = runOn(t, {"/fk3"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "\x1b[sTELVO000.K3  " + sjis("ファイル出力中 !!") + "\x1b[u\x1b[0J" +
                       sjis("ジャスト統一形式ファイルはありません.") + "\n\n");
  EXPECT_FALSE(std::filesystem::exists(t.path("TELVO000.K3")));
}

TEST(DumpExportE2E, AllNamesTakenEndsWithElevenAndOverwritesNothing) {
  TempTree t;
  t.dir("JUST5");
  put(t.path("JUST5/DOC.JXW"), document());
  for (int n = 0; n < 1000; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "TELVO%03d.WJ2", n);
    t.file(name, "keep");
  }
  TelvoRun r = runOn(t, {"C:\\JUST5", "/f"});
  EXPECT_EQ(r.exitCode, 11);
  EXPECT_EQ(r.err, sjis("ファイルがオープンできません.") + "\n\n");
  EXPECT_EQ(readHostFile(t.path("TELVO000.WJ2")), "keep");
  EXPECT_EQ(readHostFile(t.path("TELVO999.WJ2")), "keep");
}

// Ctrl-C on the terminal during the export: whatever was written by then is
// a complete file (or, before the first record, no file), never a cut one.
TEST(DumpExportE2E, CtrlCDuringExportLeavesACompleteWorksheet) {
  TempTree t;
  t.dir("DOCS");
  const std::string doc = document();
  // Enough files that the walk outlasts the way of the key to the program,
  // even with the machine busy running the other tests.
  constexpr int kFiles = 20000;
  for (int n = 0; n < kFiles; ++n) t.file("DOCS/D" + std::to_string(n) + ".JXW", doc);
  TelvoCall call;
  call.args = {"C:\\DOCS", "/f"};
  call.env = {"TELVO_DRIVE_C=" + t.root()};
  call.terminalInput = true;
  call.typeAfter = sjis("ファイル出力中 !!");
  call.typedLater = "\x03";
  TelvoRun r = runTelvo(call);
  EXPECT_EQ(r.exitCode, 10);
  const std::string closing = "\x1b[u\x1b[0J" + sjis("ジャスト統一形式");
  size_t at = r.err.find(closing);
  ASSERT_NE(at, std::string::npos) << "the export was not finished";
  if (!std::filesystem::exists(t.path("TELVO000.WJ2"))) {
    EXPECT_EQ(r.err.substr(at + closing.size()), sjis("ファイルはありません.") + "\n\n");
    return;
  }
  std::vector<WorksheetRecord> records = readWorksheet(readHostFile(t.path("TELVO000.WJ2")));
  const size_t rows = (records.size() - 54) / 26;
  EXPECT_EQ(records.size(), 54 + 26 * rows);
  EXPECT_LT(rows, static_cast<size_t>(kFiles)) << "the walk ended before Ctrl-C";
  EXPECT_EQ(r.err.substr(at + closing.size()),
            " " + std::to_string(rows) + sjis(" ファイルを TELVO000.WJ2 に出力しました.") + "\n\n");
}

}  // namespace
