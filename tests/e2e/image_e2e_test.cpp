// The binary on disk images named by TELVO_DRIVE_A: a D88 floppy without a
// BPB listed with /S, one volume in every container listed alike, images
// that hold no volume or a container that is not read with their cause on
// standard error, and the volumes of an image with --volumes.
#include <gtest/gtest.h>

#include <functional>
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

// The same volume, with a BPB so that a partition can hold it too, in every
// container: `telvo A: /S` lists it alike to its totals.
TEST(ImageE2E, EveryContainerListsTheSameVolume) {
  using namespace fixtures;
  TempTree t;
  std::vector<ImageEntry> root = {
      imageLabel("SAME DISK"),
      imageFile("DOC.JXW", unifiedFile(UnifiedHeader{}, "Report", 1500)),
      imageFile("README", "0123456789", 0x21),
      imageDirectory("SUB", {imageFile("INNER.TXT", "inner file")}, 0x1B21),
  };
  const std::string v = fatVolume(pc98TwoHdFormat(true), root);
  const std::string other = fatVolume(pc98TwoHdFormat(true), {imageFile("OTHER.TXT", "o")});
  struct Case {
    const char* name;
    std::string image;
    const char* suffix;  // what follows the file's name in TELVO_DRIVE_A
  };
  const Case cases[] = {
      {"raw", v, ""},
      {"fdi", fdiImage(v, 1024, 8, 2), ""},
      {"d88", d88Image(v, 1024, 8, 2), ""},
      {"d88 set, disk 2", d88Set({d88Image(other, 1024, 8, 2), d88Image(v, 1024, 8, 2)}), ":2"},
      {"nfd r0", nfdR0Image(v, 1024, 8, 2, true), ""},
      {"nfd r1", nfdR1Image(v, 1024, 8, 2, true), ""},
      {"fdd", fddImage(v, 1024, 8, 2), ""},
      {"dim", dimImage(v, 0), ""},
      {"mbr", mbrDisk(v, 63, 0x04), ""},
      {"pc98", pc98Disk({{1, ""}, {2, v}}), ""},
      {"pc98, second partition", pc98Disk({{1, other}, {12, v}}), ":2"},
      {"hdi", fdiImage(pc98Disk({{1, v}}, 8, 33, 256), 256, 33, 8, 0), ""},
      {"nhd", nhdImage(pc98Disk({{1, v}}), 8, 17, 512), ""},
      {"hdd", hddImage(pc98Disk({{1, v}}, 4, 17, 512), 4, 17, 512), ""},
      {"thd", thdImage(pc98Disk({{1, v}}, 8, 33, 256)), ""},
      {"slh", slhImage(pc98Disk({{1, v}}), 8, 17, 512), ""},
  };
  std::string first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(fixtures::writeFile(t.path("disk"), c.image));
    TelvoCall call;
    call.args = {"A:", "/S"};
    call.env = {"TELVO_DRIVE_A=" + t.path("disk") + c.suffix};
    call.cwd = t.root();
    TelvoRun r = runTelvo(call);
    EXPECT_EQ(r.exitCode, 0);
    const std::string totals = sjis("  表示ファイル総数は 3 個です");
    const size_t end = r.out.find(totals);
    ASSERT_NE(end, std::string::npos) << r.out << r.err;
    const std::string listing = r.out.substr(0, end);
    if (first.empty()) {
      first = listing;
      EXPECT_NE(first.find("SAME DISK     <VOL>"), std::string::npos) << first;
      EXPECT_NE(first.find("INNER   .TXT          10"), std::string::npos) << first;
    }
    EXPECT_EQ(listing, first);
  }
}

// A container that is recognised but not read, and a volume asked for that
// the image does not have: the drive message and code 3, then the cause.
TEST(ImageE2E, RefusedImagesSayWhy) {
  using namespace fixtures;
  TempTree t;
  const std::string v = fatVolume(pc98TwoHdFormat(true), {imageFile("A.TXT", "a")});
  std::string protectedNfd = nfdR1Image(v, 1024, 8, 2);
  protectedNfd[0x120 + 164 * 4 + 0x10 + 2] = 1;  // special-read entries on track 0
  struct Case {
    std::string image;
    std::string suffix;
    std::string cause;
  };
  const Case cases[] = {
      {protectedNfd, "", "NFD r1: " + sjis("コピープロテクトのデータ（特殊な読み込み、再試行のセクタ）は読みません")},
      {d88Set({d88Image(v, 1024, 8, 2), d88Image(v, 1024, 8, 2)}), ":3",
       "D88: " + sjis("指定したディスクはこのファイルにありません")},
      {std::string(5000, 'x'), "", sjis("FAT12 か FAT16 のボリュームが見つかりません")},
      {std::string("\x1F\x8B\x08\x00", 4) + std::string(5000, 'x'), "",
       "gzip: " + sjis("圧縮されたファイルです（展開したディスクイメージを指定してください）")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    ASSERT_TRUE(fixtures::writeFile(t.path("disk.img"), c.image));
    TelvoCall call;
    call.args = {"A:"};
    call.env = {"TELVO_DRIVE_A=" + t.path("disk.img") + c.suffix};
    call.cwd = t.root();
    TelvoRun r = runTelvo(call);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find(sjis("ドライブの指定が違います.")), std::string::npos);
    const std::string line = "telvo: TELVO_DRIVE_A: " + t.path("disk.img") + c.suffix + ": " + c.cause + "\n";
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
  }
  // --volumes names the kind of compression too (the last case's file).
  TelvoCall call;
  call.args = {"--volumes", "disk.img"};
  call.cwd = t.root();
  TelvoRun r = runTelvo(call);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err, "telvo: disk.img: gzip: a compressed file, whose disk image TELVO reads once it is unpacked\n");
}

TEST(ImageE2E, VolumesListsTheDisksAndPartitions) {
  using namespace fixtures;
  TempTree t;
  const std::string v = fatVolume(pc98TwoHdFormat(true), {imageFile("A.TXT", "a")});
  ASSERT_TRUE(writeFile(t.path("set.d88"), d88Set({d88Image(v, 1024, 8, 2), d88Image(std::string(184320, 'x'), 512, 9, 2)})));
  ASSERT_TRUE(writeFile(t.path("hd.img"), pc98Disk({{1, ""}, {2, fatVolume(fatFormat(512, 1, 32, 400, 0xF8), {})}})));
  TelvoCall call;
  call.args = {"--volumes", "set.d88", "hd.img"};
  call.cwd = t.root();
  TelvoRun r = runTelvo(call);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "set.d88: D88, 2 volumes\n"
            "  set.d88:1  disk 1 at byte 0: FAT12, 1261568 bytes\n"
            "  set.d88:2  disk 2 at byte 0: no FAT volume\n"
            "hd.img: raw image, 2 volumes\n"
            "  hd.img:1  partition 1 at byte 69632: no FAT volume\n"
            "  hd.img:2  partition 2 at byte 139264: FAT12, 204800 bytes\n");
}

}  // namespace
