#include "versions/builtin_list.h"

#include <array>

#include "versions/version_image.h"

namespace {

using namespace versions;

struct InstallDiskRow {
  uint16_t disk;
  uint8_t date[3];  // the Date-2 bytes, packed decimal
  uint8_t time[3];  // the Time-2 bytes, packed decimal
};

struct KeyedModuleRow {
  const char* name;
  uint8_t firstMark;
  uint8_t markCount;
};

// U-Date bytes, then the Ver. byte.
struct ReleaseMark {
  uint8_t bytes[4];
};

struct AtokRow {
  const char* suffix;
  uint32_t size;
  const char* innerVersion;
};

struct ConverterRow {
  uint32_t size;
  const char* innerVersion;
};

struct ProgramRow {
  const char* name;
  uint8_t firstSize;
  uint8_t sizeCount;
};

constexpr InstallDiskRow kInstallDiskRows[] = {
    {1, {0x93, 0x04, 0x16}, {0x15, 0x33, 0x50}},
    {2, {0x93, 0x04, 0x16}, {0x10, 0x22, 0x43}},
    {3, {0x93, 0x04, 0x16}, {0x04, 0x09, 0x38}},
    {4, {0x93, 0x04, 0x16}, {0x04, 0x09, 0x38}},
    {5, {0x93, 0x04, 0x16}, {0x15, 0x33, 0x50}},
    {6, {0x93, 0x04, 0x16}, {0x15, 0x33, 0x50}},
    {7, {0x93, 0x03, 0x31}, {0x15, 0x59, 0x10}},
    {8, {0x93, 0x03, 0x31}, {0x15, 0x59, 0x10}},
    {9, {0x93, 0x04, 0x16}, {0x04, 0x09, 0x38}},
    {10, {0x93, 0x04, 0x15}, {0x00, 0x57, 0x32}},
    {11, {0x93, 0x03, 0x31}, {0x15, 0x59, 0x10}},
    {12, {0x93, 0x03, 0x31}, {0x15, 0x59, 0x10}},
    {13, {0x93, 0x04, 0x13}, {0x14, 0x39, 0x39}},
    {14, {0x93, 0x04, 0x13}, {0x14, 0x39, 0x39}},
    {1, {0x93, 0x04, 0x27}, {0x16, 0x11, 0x42}},
    {2, {0x93, 0x04, 0x27}, {0x16, 0x11, 0x42}},
    {3, {0x93, 0x04, 0x27}, {0x16, 0x11, 0x42}},
    {5, {0x93, 0x04, 0x28}, {0x09, 0x26, 0x21}},
    {6, {0x93, 0x04, 0x28}, {0x09, 0x26, 0x21}},
    {1, {0x93, 0x05, 0x28}, {0x10, 0x07, 0x36}},
    {2, {0x93, 0x05, 0x28}, {0x10, 0x07, 0x36}},
    {3, {0x93, 0x05, 0x19}, {0x12, 0x48, 0x55}},
    {4, {0x93, 0x05, 0x19}, {0x12, 0x48, 0x55}},
    {5, {0x93, 0x05, 0x19}, {0x12, 0x48, 0x55}},
};

constexpr KeyedModuleRow kKeyedModuleRows[] = {
    {"JXW.JEX", 0, 27},
    {"HANA.JEX", 27, 13},
    {"JDASH.JEX", 40, 10},
    {"KATARO.JEX", 50, 2},
    {"JUEDIT.JEX", 52, 2},
    {"IROHA.JEX", 54, 1},
    {"JMAIL.JEX", 55, 2},
    {"JCONF.JEX", 57, 1},
    {"JSCHE.JEX", 58, 1},
    {"JEDIT.JEX", 59, 1},
    {"DF.JEX", 60, 2},
    {"JW.WEX", 62, 36},
    {"HJW.WEX", 98, 11},
    {"DJW.WEX", 109, 6},
    {"XJW.WEX", 115, 2},
    {"XDT.JEX", 117, 2},
    {"XDJXW.JEX", 119, 1},
    {"XDHANA.JEX", 120, 1},
    {"JVMATH.VAF", 121, 1},
    {"JVSPELL.VAF", 122, 1},
    {"JV123CNV.VAF", 123, 3},
    {"JVPARTS.VAF", 126, 1},
    {"JVSMG.VAF", 127, 2},
    {"JVOLN.VAF", 129, 1},
    {"JVSTYLE.VAF", 130, 2},
    {"JVFUNC.VAF", 132, 2},
    {"JVPAPER.VAF", 134, 1},
    {"JVDXF.VAF", 135, 1},
    {"JVTIFF.VAF", 136, 1},
    {"JVPLOT.VAF", 137, 2},
    {"JSH.JEX", 139, 1},
};

// The marks of each module follow one another in the order of the modules.
constexpr ReleaseMark kReleaseMarkRows[] = {
    // JXW.JEX
    {0x89, 0x06, 0x06, 0x04}, {0x89, 0x06, 0x15, 0x04}, {0x89, 0x09, 0x12, 0xA4}, {0x89, 0x09, 0x18, 0xC4},
    {0x89, 0x10, 0x16, 0xA4}, {0x89, 0x11, 0x29, 0xA4}, {0x89, 0x12, 0x12, 0xA4}, {0x89, 0x12, 0x25, 0xA4},
    {0x89, 0x12, 0x27, 0xA4}, {0x90, 0x01, 0x09, 0xA4}, {0x90, 0x03, 0x26, 0xA4}, {0x90, 0x05, 0x24, 0xD4},
    {0x90, 0x05, 0x24, 0xA4}, {0x90, 0x07, 0x16, 0xA4}, {0x90, 0x07, 0x18, 0xA4}, {0x90, 0x07, 0x28, 0xA4},
    {0x90, 0x10, 0x24, 0xA4}, {0x90, 0x12, 0x21, 0xA4}, {0x91, 0x06, 0x25, 0x94}, {0x91, 0x07, 0x06, 0xD4},
    {0x91, 0x07, 0x24, 0xA4}, {0x92, 0x01, 0x23, 0xA4}, {0x92, 0x03, 0x27, 0x04}, {0x92, 0x06, 0x01, 0x04},
    {0x92, 0x06, 0x01, 0xA4}, {0x93, 0x04, 0x16, 0x00}, {0x93, 0x04, 0x27, 0x00},
    // HANA.JEX
    {0x89, 0x09, 0x21, 0xA2}, {0x89, 0x10, 0x12, 0xA2}, {0x89, 0x10, 0x20, 0xA2}, {0x89, 0x12, 0x07, 0xA2},
    {0x90, 0x04, 0x05, 0xA2}, {0x90, 0x05, 0x28, 0xA2}, {0x90, 0x06, 0x15, 0xA2}, {0x90, 0x07, 0x16, 0x00},
    {0x91, 0x02, 0x05, 0xA2}, {0x91, 0x06, 0x26, 0xA2}, {0x91, 0x07, 0x12, 0xD2}, {0x92, 0x05, 0x27, 0x02},
    {0x92, 0x05, 0x27, 0xA2},
    // JDASH.JEX
    {0x89, 0x10, 0x26, 0xC1}, {0x89, 0x12, 0x03, 0xA1}, {0x89, 0x12, 0x15, 0xA1}, {0x90, 0x03, 0x01, 0xC1},
    {0x90, 0x03, 0x08, 0xA1}, {0x90, 0x07, 0x16, 0xA1}, {0x90, 0x12, 0x22, 0xC1}, {0x90, 0x12, 0x26, 0xA1},
    {0x91, 0x01, 0x09, 0xD1}, {0x91, 0x02, 0x19, 0xA1},
    // KATARO.JEX
    {0x90, 0x04, 0x12, 0xA1}, {0x90, 0x12, 0x13, 0xA1},
    // JUEDIT.JEX
    {0x90, 0x12, 0x10, 0xA1}, {0x91, 0x07, 0x25, 0xA1},
    // IROHA.JEX
    {0x92, 0x09, 0x14, 0xA1},
    // JMAIL.JEX
    {0x91, 0x08, 0x07, 0xA1}, {0x92, 0x04, 0x01, 0x01},
    // JCONF.JEX
    {0x92, 0x04, 0x06, 0x01},
    // JSCHE.JEX
    {0x92, 0x04, 0x13, 0x01},
    // JEDIT.JEX
    {0x92, 0x04, 0x01, 0x01},
    // DF.JEX
    {0x91, 0x12, 0x05, 0xA1}, {0x92, 0x06, 0x16, 0xA1},
    // JW.WEX
    {0x89, 0x06, 0x04, 0x01}, {0x89, 0x06, 0x14, 0x01}, {0x89, 0x08, 0x31, 0xA1}, {0x89, 0x09, 0x14, 0xA1},
    {0x89, 0x09, 0x19, 0xC1}, {0x89, 0x10, 0x16, 0xA1}, {0x89, 0x10, 0x19, 0xA1}, {0x89, 0x10, 0x26, 0xC1},
    {0x89, 0x11, 0x22, 0xA1}, {0x89, 0x12, 0x25, 0xA1}, {0x90, 0x03, 0x29, 0xA1}, {0x90, 0x04, 0x20, 0xA1},
    {0x90, 0x05, 0x16, 0xA1}, {0x90, 0x05, 0x24, 0xD1}, {0x90, 0x06, 0x15, 0xA1}, {0x90, 0x07, 0x26, 0xA1},
    {0x90, 0x10, 0x24, 0xA1}, {0x91, 0x02, 0x05, 0xA1}, {0x91, 0x06, 0x28, 0xA1}, {0x91, 0x07, 0x20, 0xD1},
    {0x91, 0x07, 0x16, 0xA1}, {0x91, 0x08, 0x30, 0xA1}, {0x91, 0x09, 0x12, 0xA1}, {0x91, 0x11, 0x12, 0x91},
    {0x90, 0x07, 0x25, 0xA1}, {0x91, 0x12, 0x07, 0xA1}, {0x92, 0x02, 0x28, 0xA1}, {0x92, 0x03, 0x31, 0xA1},
    {0x92, 0x04, 0x01, 0x91}, {0x92, 0x04, 0x01, 0xC1}, {0x92, 0x04, 0x01, 0xF1}, {0x92, 0x05, 0x27, 0xA1},
    {0x92, 0x05, 0x27, 0x91}, {0x92, 0x05, 0x27, 0xC1}, {0x92, 0x05, 0x27, 0xD1}, {0x92, 0x08, 0x26, 0xF1},
    // HJW.WEX
    {0x90, 0x04, 0x22, 0xA1}, {0x90, 0x05, 0x22, 0xA1}, {0x90, 0x06, 0x15, 0xA1}, {0x90, 0x07, 0x26, 0xA1},
    {0x91, 0x07, 0x22, 0xA1}, {0x91, 0x07, 0x31, 0xA1}, {0x91, 0x09, 0x02, 0xA1}, {0x91, 0x09, 0x19, 0xA1},
    {0x92, 0x05, 0x27, 0xA1}, {0x92, 0x06, 0x16, 0xA1}, {0x92, 0x08, 0x26, 0xF1},
    // DJW.WEX
    {0x89, 0x12, 0x01, 0xA1}, {0x90, 0x03, 0x01, 0xC1}, {0x90, 0x03, 0x07, 0xA1}, {0x91, 0x01, 0x08, 0xC1},
    {0x91, 0x02, 0x25, 0xA1}, {0x92, 0x02, 0x12, 0xD1},
    // XJW.WEX
    {0x91, 0x05, 0x31, 0xA1}, {0x92, 0x03, 0x19, 0xA1},
    // XDT.JEX
    {0x91, 0x06, 0x28, 0xA1}, {0x92, 0x04, 0x06, 0xA1},
    // XDJXW.JEX
    {0x91, 0x03, 0x27, 0xA4},
    // XDHANA.JEX
    {0x91, 0x03, 0x26, 0xA2},
    // JVMATH.VAF
    {0x90, 0x07, 0x28, 0xA1},
    // JVSPELL.VAF
    {0x91, 0x04, 0x05, 0xA1},
    // JV123CNV.VAF
    {0x92, 0x02, 0x05, 0xA1}, {0x92, 0x02, 0x17, 0xA1}, {0x92, 0x06, 0x16, 0xA1},
    // JVPARTS.VAF
    {0x91, 0x09, 0x30, 0xA1},
    // JVSMG.VAF
    {0x90, 0x03, 0x12, 0xA1}, {0x90, 0x05, 0x21, 0xA1},
    // JVOLN.VAF
    {0x90, 0x06, 0x15, 0xA1},
    // JVSTYLE.VAF
    {0x90, 0x06, 0x20, 0xA1}, {0x91, 0x02, 0x22, 0xA1},
    // JVFUNC.VAF
    {0x90, 0x06, 0x26, 0xA1}, {0x90, 0x10, 0x24, 0xA1},
    // JVPAPER.VAF
    {0x90, 0x06, 0x25, 0xA1},
    // JVDXF.VAF
    {0x90, 0x06, 0x07, 0xA1},
    // JVTIFF.VAF
    {0x90, 0x06, 0x25, 0xA1},
    // JVPLOT.VAF
    {0x90, 0x06, 0x14, 0xA1}, {0x91, 0x06, 0x18, 0xA1},
    // JSH.JEX
    {0x93, 0x04, 0x15, 0x00},
};

// JVUSER.VAF stands twice, and JMAIL.JEX also among the keyed modules: an
// earlier row decides, so both are kept as they are.
constexpr const char* kNamedModuleRows[] = {
    "JACALC.JEX",
    "JACALEN.JEX",
    "JACLOCK.JEX",
    "JACOLOR.JEX",
    "JMAIL.JEX",
    "JUGAIJ.JEX",
    "JUJWSET.JEX",
    "JUKEY.JEX",
    "JUPRINT.JEX",
    "JUSCAN.JEX",
    "JUSHELL.JEX",
    "JVHDASH.VAF",
    "JVHJXW.VAF",
    "JVIMAGE.VAF",
    "JVTANG.VAF",
    "JVUSER.VAF",
    "WRB.JEX",
    "WRBHLP.VAF",
    "JASAVER1.JEX",
    "JASAVER2.JEX",
    "JUMSNET.JEX",
    "JUNWNET.JEX",
    "JUMARK.JEX",
    "JVDEF.VAF",
    "JVHOM.VAF",
    "JVUSER.VAF",
    "JUFPRN.JEX",
    "JUFSCAN.JEX",
    "JUFTDR.JEX",
    "JUFTSET.JEX",
    "JUOGAIJ.JEX",
    "DJVHDF.VAF",
    "DJVHY.VAF",
    "DJVKEI.VAF",
    "XJUBIND.JEX",
    "XJUDSCAN.JEX",
    "XDJVHDT.VAF",
    "XDJVHJXW.VAF",
    "XDJVIMA.VAF",
    "JUATOK.JEX",
    "JUCOLOR.JEX",
    "JUFIG.JEX",
    "JUFTCTL.JEX",
    "JUICON.JEX",
    "JUPRSET.JEX",
    "JUUNDEL.JEX",
    "JUVIEW.JEX",
    "JUWPSET.JEX",
    "KERNEL.WEX",
    "MENU.WEX",
    "MON.WEX",
    "FIND.VAF",
    "TRANS.VAF",
};

constexpr AtokRow kAtok7Rows[] = {
    {"A", 16885, "0001__"},
    {"A", 17365, "0001__"},
    {"A", 17363, "0001__"},
    {"A", 17387, "0001__"},
    {"A", 17539, "000110"},
    {"A", 17688, "000111"},
    {"A", 17832, "000112"},
    {"A", 17846, "000113"},
    {"A", 18004, "000115"},
    {"RA", 18009, "0001__"},
    {"RA", 18103, "0001__"},
    {"RA", 18203, "000111"},
    {"RA", 18235, "000120"},
    {"A", 17861, "0001__"},
    {"A", 18009, "000121"},
    {"A", 18707, "000111"},
    {"A", 21405, "000114"},
    {"A", 21383, "000130"},
    {"A", 20957, "000231"},
    {"A", 21063, "000234"},
    {"A", 21071, "000235"},
    {"DA", 21019, "000234"},
};

constexpr AtokRow kAtok8Rows[] = {
    {"A", 190464, "00____"},
    {"EX", 6144, "0001__"},
    {"B", 13312, "50110001"},
    {"B", 13312, "50110002"},
};

constexpr ConverterRow kConv7to6Rows[] = {
    {5139, "0200000"},
    {5183, "0200000"},
    {4015, "********"},
    {4019, "********"},
    {5279, "0500000"},
    {5292, "0500000"},
    {5306, "0500000"},
    {4796, "0200000"},
    {4853, "********"},
    {4231, "0500000"},
    {4370, "0100000"},
    {4245, "********"},
    {4869, "********"},
    {4553, "********"},
};

constexpr ConverterRow kConv7to5Rows[] = {
    {4838, "********"},
    {4895, "********"},
    {5072, "********"},
};

constexpr ConverterRow kConv8to6Rows[] = {
    {8192, "0100000"},
};

constexpr ProgramRow kProgramRows[] = {
    {"JXW.EXE", 0, 6},
    {"HANA.EXE", 6, 3},
    {"ATOK6A.SYS", 9, 2},
};

constexpr uint32_t kProgramSizeRows[] = {
    // JXW.EXE
    514264, 525528, 525832, 527064, 527448, 532080,
    // HANA.EXE
    361280, 374080, 375184,
    // ATOK6A.SYS
    54265, 54353,
};

constexpr char kHeaderText[] = "MORUN Ver6.00  Now 93-07-28";
constexpr int16_t kRevision = 600;

template <typename Row, size_t N>
constexpr size_t rowCount(const Row (&)[N]) {
  return N;
}

// Each module's marks and each program's sizes start where those of the row
// before end.
template <typename Row, size_t N>
constexpr bool rangesFollowOneAnother(const Row (&rows)[N], size_t total, auto first, auto count) {
  size_t next = 0;
  for (const Row& row : rows) {
    if (row.*first != next) return false;
    next += row.*count;
  }
  return next == total;
}
static_assert(rangesFollowOneAnother(kKeyedModuleRows, rowCount(kReleaseMarkRows),
                                     &KeyedModuleRow::firstMark, &KeyedModuleRow::markCount));
static_assert(rangesFollowOneAnother(kProgramRows, rowCount(kProgramSizeRows),
                                     &ProgramRow::firstSize, &ProgramRow::sizeCount));

// Records of one table, written in place, then laid out by assembleImage.
template <int T, size_t N>
struct Records {
  uint8_t bytes[N * kRecordBytes[T]]{};
  bool fits = true;  // every text fitted its field

  constexpr uint8_t* at(size_t row) { return bytes + row * kRecordBytes[T]; }
  constexpr void text(size_t row, size_t offset, const char* value, size_t width) {
    fits = putText(at(row) + offset, value, width) && fits;
  }
  constexpr TableRecords table() const { return {bytes, static_cast<int>(N)}; }
};

template <int T, size_t N>
constexpr void putAtokRows(Records<T, N>& r, const AtokRow (&rows)[N]) {
  for (size_t i = 0; i < N; ++i) {
    r.text(i, 0, rows[i].suffix, kSuffixBytes);
    putU32(r.at(i) + kAtokSizeAt, rows[i].size);
    r.text(i, kAtokInnerAt, rows[i].innerVersion, kAtokInnerBytes);
  }
}

template <int T, size_t N>
constexpr void putConverterRows(Records<T, N>& r, const ConverterRow (&rows)[N]) {
  for (size_t i = 0; i < N; ++i) {
    putU32(r.at(i), rows[i].size);
    r.text(i, kConvInnerAt, rows[i].innerVersion, kConvInnerBytes);
  }
}

struct Image {
  std::array<uint8_t, kBuiltInVersionBytes> bytes{};
  size_t size = 0;
  bool fits = false;
};

constexpr Image buildImage() {
  Records<kInstallDisks, rowCount(kInstallDiskRows)> disks;
  for (size_t i = 0; i < rowCount(kInstallDiskRows); ++i) {
    const InstallDiskRow& row = kInstallDiskRows[i];
    putU16(disks.at(i), row.disk);
    for (size_t b = 0; b < 3; ++b) {
      disks.at(i)[kDiskDateAt + b] = row.date[b];
      disks.at(i)[kDiskTimeAt + b] = row.time[b];
    }
  }
  Records<kKeyedModules, rowCount(kKeyedModuleRows)> keyed;
  for (size_t i = 0; i < rowCount(kKeyedModuleRows); ++i) {
    keyed.text(i, 0, kKeyedModuleRows[i].name, kKeyedNameBytes);
    keyed.at(i)[kFirstMarkAt] = kKeyedModuleRows[i].firstMark;
    keyed.at(i)[kMarkCountAt] = kKeyedModuleRows[i].markCount;
  }
  Records<kReleaseMarks, rowCount(kReleaseMarkRows)> marks;
  for (size_t i = 0; i < rowCount(kReleaseMarkRows); ++i) {
    for (size_t b = 0; b < kMarkBytes; ++b) marks.at(i)[b] = kReleaseMarkRows[i].bytes[b];
  }
  Records<kNamedModules, rowCount(kNamedModuleRows)> named;
  for (size_t i = 0; i < rowCount(kNamedModuleRows); ++i) named.text(i, 0, kNamedModuleRows[i], kNamedNameBytes);
  Records<kAtok7Files, rowCount(kAtok7Rows)> atok7;
  putAtokRows(atok7, kAtok7Rows);
  Records<kAtok8Files, rowCount(kAtok8Rows)> atok8;
  putAtokRows(atok8, kAtok8Rows);
  Records<kConv7to6, rowCount(kConv7to6Rows)> conv7to6;
  putConverterRows(conv7to6, kConv7to6Rows);
  Records<kConv7to5, rowCount(kConv7to5Rows)> conv7to5;
  putConverterRows(conv7to5, kConv7to5Rows);
  Records<kConv8to6, rowCount(kConv8to6Rows)> conv8to6;
  putConverterRows(conv8to6, kConv8to6Rows);
  Records<kPrograms, rowCount(kProgramRows)> programs;
  for (size_t i = 0; i < rowCount(kProgramRows); ++i) {
    programs.text(i, 0, kProgramRows[i].name, kProgramNameBytes);
    programs.at(i)[kFirstSizeAt] = kProgramRows[i].firstSize;
    programs.at(i)[kSizeCountAt] = kProgramRows[i].sizeCount;
  }
  Records<kProgramSizes, rowCount(kProgramSizeRows)> sizes;
  for (size_t i = 0; i < rowCount(kProgramSizeRows); ++i) putU32(sizes.at(i), kProgramSizeRows[i]);

  const TableRecords tables[kTableCount] = {
      disks.table(),    keyed.table(),    marks.table(),    named.table(),
      atok7.table(),    atok8.table(),    conv7to6.table(), conv7to5.table(),
      conv8to6.table(), programs.table(), sizes.table()};
  Image image;
  image.size = assembleImage(kHeaderText, kRevision, tables, image.bytes.data(), image.bytes.size());
  image.fits = keyed.fits && named.fits && atok7.fits && atok8.fits && conv7to6.fits &&
               conv7to5.fits && conv8to6.fits && programs.fits;
  return image;
}

constexpr Image kImage = buildImage();
static_assert(kImage.fits, "a text of the built-in list is too long for its field");
static_assert(kImage.size == kBuiltInVersionBytes);

}  // namespace

const uint8_t* builtInVersionImage() { return kImage.bytes.data(); }
