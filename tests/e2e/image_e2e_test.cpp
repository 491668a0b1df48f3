// The binary on disk images named by TELVO_DRIVE_A: a D88 floppy without a
// BPB listed with /S, and images that hold no volume.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/temp_tree.h"
#include "e2e/listing_texts.h"
#include "e2e/telvo_process.h"
#include "fixtures.h"
#include "image_fixtures.h"

namespace {

TelvoRun runOnImage(const TempTree& t, const std::string& image, std::vector<std::string> args) {
  EXPECT_TRUE(fixtures::writeFile(t.path("disk.d88"), image));
  TelvoCall call;
  call.args = std::move(args);
  call.env = {"TELVO_DRIVE_A=" + t.path("disk.d88")};
  call.cwd = t.root();
  return runTelvo(call);
}

TEST(ImageE2E, D88FloppyListedWithSubdirectories) {
  using namespace fixtures;
  TempTree t;
  std::vector<ImageEntry> root = {
      imageLabel("MASTER DISK"),
      imageFile("DOC.JXW", unifiedFile(UnifiedHeader{}, "Report", 1500)),
      imageDeleted("GONE.TXT", "deleted"),
      imageFile("README", "0123456789", 0x21),
      imageFile("HID.SYS", "hidden", 0x22),
      imageFile("IO.SYS", "system", 0x24),
      imageDirectory("SUB", {imageFile("INNER.TXT", "inner file")}, 0x1B21),
  };
  std::string image = d88Image(fatVolume(pc98TwoHdFormat(false), root), 1024, 8, 2);
  TelvoRun r = runOnImage(t, image, {"A:", "/S"});
  const std::string expected =
      std::string(kBanner) + "PATH = A:\\\n\n" + kVersionHeader +
      "MASTER DISK   <VOL>       93-07-28\n"
      "DOC     .JXW  OK    1500  93-07-28  92-05-27  03.00  01(02)03  Report\n"
      "README                10  93-07-28  ********  *****  ********  non-just-form!!\n"
      "HID     .SYS           6  93-07-28  ********  *****  ********  non-just-form!!\n"
      "IO      .SYS           6  93-07-28  ********  *****  ********  non-just-form!!\n"
      "SUB           <DIR>       93-09-01\n\n"
      "PATH = A:\\SUB\n\n" + kVersionHeader +
      ".             <DIR>       93-09-01\n"
      "..            <DIR>       93-09-01\n" +
      "INNER   .TXT          10  93-07-28  ********  *****  ********  non-just-form!!\n\n" +
      sjis("  表示ファイル総数は 5 個です（ジャスト統一形式ファイルは 1 個です）.") + "\n\n";
  EXPECT_EQ(r.exitCode, 0);
  // What the end-of-run checks add after the totals is theirs to test.
  EXPECT_EQ(r.out.substr(0, expected.size()), expected);
}

TEST(ImageE2E, ImageWithoutVolumeIsABadDrive) {
  TempTree t;
  std::string d88Header = fixtures::d88Image(std::string(16384, '\0'), 1024, 8, 2).substr(0, 0x2B0);
  for (const std::string& image : {std::string(5000, 'x'), d88Header}) {
    TelvoRun r = runOnImage(t, image, {"A:"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find(sjis("ドライブの指定が違います.")), std::string::npos);
  }
}

}  // namespace
