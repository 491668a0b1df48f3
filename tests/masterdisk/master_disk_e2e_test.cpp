#include <gtest/gtest.h>

#include <string>

#include "archive_fixtures.h"
#include "dos/temp_tree.h"
#include "e2e/telvo_process.h"

namespace {

TEST(MasterDiskE2E, InstallFileInTheSearchedRootIsReportedAfterTheListing) {
  TempTree t;
  const uint8_t date2[3] = {0x93, 0x07, 0x28};
  const uint8_t time2[3] = {0x12, 0x34, 0x56};
  t.file("INST.001", fixtures::instFile(date2, time2, 200));
  TelvoCall call;
  call.args = {"C:\\"};
  call.env = {"TELVO_DRIVE_C=" + t.root()};
  TelvoRun r = runTelvo(call);
  EXPECT_EQ(r.exitCode, 0);
  size_t banner = r.out.find("BEKAT mini Ver0.21  (built into TELVO)\n\n  ");
  ASSERT_NE(banner, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("INST.001  93-07-28 12:34:56\n\n", banner), std::string::npos) << r.out;
  EXPECT_LT(r.out.find("INST    .001"), banner) << "the listing comes first";
}

}  // namespace
