#include "console/texts.h"

#include <cstddef>
#include <cstdint>

#include "dos/cp932_encode.h"

namespace text {

// Not defined: a call in a constant evaluation stops the compilation, which
// is how a text with a character outside code page 932, a table with a
// message missing or twice, or two forms whose printf conversions differ are
// refused.
void characterWithoutCp932Code();
void textIsNotUtf8();
void messageWithoutRow();
void messageWithTwoRows();
void englishFormIsNotAscii();
void formsConvertDifferently();

namespace {

template <size_t N>
struct Utf8Literal {
  char8_t chars[N];
  consteval Utf8Literal(const char8_t (&s)[N]) {
    for (size_t i = 0; i < N; ++i) chars[i] = s[i];
  }
};

// Shift-JIS is never longer than the UTF-8 it comes from.
template <size_t N>
struct Cp932Text {
  char bytes[N];
};

template <size_t N>
consteval Cp932Text<N> toCp932(const Utf8Literal<N>& in) {
  Cp932Text<N> out{};
  size_t used = 0;
  size_t pos = 0;
  while (pos + 1 < N) {
    uint32_t cp = 0;
    size_t len = dos::nextUtf8(in.chars + pos, N - 1 - pos, &cp);
    if (len == 0) textIsNotUtf8();
    int code = dos::cp932Code(cp);
    if (code < 0) characterWithoutCp932Code();
    if (code > 0xFF) out.bytes[used++] = static_cast<char>(code >> 8);
    out.bytes[used++] = static_cast<char>(code & 0xFF);
    pos += len;
  }
  out.bytes[used] = '\0';
  return out;
}

template <Utf8Literal S>
inline constexpr auto kSjis = toCp932(S);

// A Japanese form: written in UTF-8 here, stored as Shift-JIS.
template <Utf8Literal S>
inline constexpr const char* J = kSjis<S>.bytes;

struct Row {
  Msg message;
  const char* japanese;
  const char* english;
};

// Every message once, with both of its forms: adding a message is its name
// in Msg and one row here.
// clang-format off
constexpr Row kRows[] = {
    {Msg::ErrorParameters,  J<u8"パラメータの指定が違います.">,   "Invalid parameters."},
    {Msg::ErrorDirectory,   J<u8"ディレクトリの指定が違います.">, "Invalid directory."},
    {Msg::ErrorDrive,       J<u8"ドライブの指定が違います.">,     "Invalid drive."},
    {Msg::ErrorNoDirectory, J<u8"ディレクトリがありません.">,     "Directory not found."},
    {Msg::ErrorNoFiles,     J<u8"ファイルがありません.">,         "File not found."},
    {Msg::ErrorExtension,   J<u8"/F<ext> 拡張子指定が違います.">, "/F<ext> Invalid extension."},
    {Msg::ErrorDumpSize,    J<u8"/D<hex> サイズ指定が違います.">, "/D<hex> Invalid size."},

    {Msg::UsageLine,
     J<u8"Usage：>telvo [<d:>][<path>][<filename>] [/{S|H}][/{T|F[<ext>]|D[<hex>]}]">,
     "Usage: >telvo [<d:>][<path>][<filename>] [/{S|H}][/{T|F[<ext>]|D[<hex>]}]"},
    {Msg::UsagePathHeading,
     J<u8"(1) 基本仕様 <d:><path><filename>">,
     "(1) Basics <d:><path><filename>"},
    {Msg::UsagePathAsDir,
     J<u8"    MS-DOS のＤＩＲコマンドとまったく同じです.">,
     "    Exactly as for the DIR command of MS-DOS."},
    {Msg::UsageSearchHeading,
     J<u8"(2) スイッチ /S /H    ～ディレクトリ探索方法の指定～">,
     "(2) Switches /S /H    - which directories are searched -"},
    {Msg::UsageSearchTree,
     J<u8"  (ｲ) /S：階層下のディレクトリもすべて対象とします.">,
     "  (a) /S: every directory below is searched too."},
    {Msg::UsageSearchInstall,
     J<u8"  (ﾛ) /H：インストールの規定値のディレクトリを順次対象とします.">,
     "  (b) /H: the default install directories are searched in turn."},
    {Msg::UsageOutputHeading,
     J<u8"(3) スイッチ /T /F /D     ～出力内容の指定～">,
     "(3) Switches /T /F /D     - what is written -"},
    {Msg::UsageOutputTitles,
     J<u8"  (ｲ) /T：タイトルを優先して表示します.   （ジャスト統一形式＋旧データ対象）">,
     "  (a) /T: shows the titles first.          (unified format and older data)"},
    {Msg::UsageOutputExport,
     J<u8"  (ﾛ) /F：すべての内部情報をファイル出力します.     （ジャスト統一形式対象）">,
     "  (b) /F: writes all inner information to a file.        (unified format)"},
    {Msg::UsageOutputExportDefault,
     J<u8"          /F      デフォルトでＷＪ２形式のファイルを作成します.">,
     "          /F      makes a file of the WJ2 form by default."},
    {Msg::UsageOutputExportExtension,
     J<u8"          /F<ext> 拡張子を指定するとＫ３形式のファイルを作成します. ex./FK3">,
     "          /F<ext> makes a file of the K3 form with the extension given. ex./FK3"},
    {Msg::UsageOutputDump,
     J<u8"  (ﾊ) /D：ファイルの先頭部分をダンプ表示します.           （全ファイル対象）">,
     "  (c) /D: dumps the head of each file.                         (all files)"},
    {Msg::UsageOutputDumpDefault,
     J<u8"          /D      デフォルトで８０バイト（0x50）を表示します.">,
     "          /D      shows 80 bytes (0x50) by default."},
    {Msg::UsageOutputDumpSize,
     J<u8"          /D<hex> 指定したサイズ（１６進 0x50～0x800）を表示します. ex./D400">,
     "          /D<hex> shows the size given (hexadecimal 0x50 to 0x800). ex./D400"},

    {Msg::MorePrompt, J<u8"続きがあります. 何かキーを押してください.">, "More follows. Press any key."},

    {Msg::TotalsNoFiles,     J<u8"  表示ファイルはありません.">, "  No files shown."},
    {Msg::TotalsFiles,       J<u8"  表示ファイル総数は %ld 個です（ジャスト統一形式ファイルは">,
                             "  Files shown: %ld (unified-format files:"},
    {Msg::TotalsUnifiedNone, J<u8"ありません）.">, " none)."},
    {Msg::TotalsUnified,     J<u8" %ld 個です）.">, " %ld)."},

    {Msg::VersionListLoaded, J<u8"%-.27s を読み込みました.\n\n">,             "%-.27s loaded.\n\n"},
    {Msg::VersionListOld,    J<u8"%s：旧データのため読込みを中止します.\n\n">, "%s: older data, not loaded.\n\n"},
    {Msg::VersionListBroken, J<u8"%s：データが異常です.\n\n">,                 "%s: the data is damaged.\n\n"},

    {Msg::UnknownVersions,
     J<u8"  あなたのディスクには、未知のバージョンが %d ファイルあります.\n"
       u8"  お手数とは思いますが、下記までご連絡くだされば幸いです.\n\n">,
     "  Files of unknown versions on your disk: %d.\n"
     "  We would be grateful if you told us about them at the address below.\n\n"},
    {Msg::UnknownContact,
     J<u8"                              このＴＥＬＶＯの配布元まで">,
     "                              To the distributor of this TELVO"},

    {Msg::ExportOpenFailed, J<u8"ファイルがオープンできません.\n\n">, "The file cannot be opened.\n\n"},
    {Msg::ExportInProgress, J<u8"ファイル出力中 !!">,                 "Writing the file !!"},
    {Msg::ExportClosing,    J<u8"\x1b[u\x1b[0Jジャスト統一形式">,      "\x1b[u\x1b[0JUnified-format files"},
    {Msg::ExportNoFiles,    J<u8"ファイルはありません.\n\n">,          ": none.\n\n"},
    {Msg::ExportWritten,    J<u8" %ld ファイルを %s に出力しました.\n\n">, ": %ld written to %s.\n\n"},
    {Msg::ExportRowsLeftOut,
     J<u8"残り %ld ファイルは出力していません（ワークシートは %d 行までです）.\n\n">,
     "Files not written: %ld (a worksheet ends at row %d).\n\n"},

    {Msg::ArchiveQuestion,
     J<u8"\x1b[sジャストシステム版書庫ファイルが %d 個あります. リストを表示しますか？">,
     "\x1b[sJustSystem archive files: %d. Show their list?"},

    {Msg::MasterDiskStem,    J<u8"  このマスターディスクが作成された">, "  This master disk was made"},
    {Msg::MasterDiskInfo,    J<u8"%s  マスターディスク情報：%s  %02X-%02X-%02X %02X:%02X:%02X">,
                             "%s  Master disk: %s  %02X-%02X-%02X %02X:%02X:%02X"},
    {Msg::DiskAnalysing,     J<u8"\x1b[sディスク解析中 !!">, "\x1b[sAnalysing the disk !!"},
    {Msg::MasterDiskMade,    J<u8"%sのは %s です.">,         "%s on %s."},
    {Msg::MasterDiskLikely,  J<u8"%sのはおそらく %s です.">, "%s, probably on %s."},
    {Msg::MasterDiskUnknown, J<u8"%s年月日は不明です.">,     "%s on a date that cannot be told."},

    {Msg::OutputWriteFailed, J<u8"標準出力に書き込めません（%s）.\n">,
     "Standard output cannot be written (%s).\n"},
    {Msg::ExportWriteFailed, J<u8"ファイルに書き込めないため出力を取り消しました（%s）.\n\n">,
     "The file cannot be written, so the export was withdrawn (%s).\n\n"},
    {Msg::ErrorUnreadable, J<u8"ディレクトリが読めません（%s）.">, "The directory cannot be read (%s)."},
    {Msg::DirectorySkipped, J<u8"%s：ディレクトリが読めないため飛ばします（%s）.\n">,
     "%s: the directory cannot be read and is passed over (%s).\n"},

    {Msg::DriveNeitherFile,   J<u8"ディレクトリでもファイルでもありません">,        "neither a directory nor a file"},
    {Msg::DriveEmptyImage,    J<u8"空のファイルです">,                              "an empty file"},
    {Msg::DriveFat32,         J<u8"FAT32 のボリュームは読めません">,                "a FAT32 volume cannot be read"},
    {Msg::DriveNoVolume,      J<u8"FAT12 か FAT16 のボリュームが見つかりません">,   "no FAT12 or FAT16 volume is found"},
    {Msg::DriveDamagedHeader, J<u8"ディスクイメージのヘッダが壊れています">,        "the header of the disk image is damaged"},
    {Msg::ImageUnknownRevision, J<u8"TELVO が読まない版の形式です">,               "a revision of the format that TELVO does not read"},
    {Msg::ImageUnknownMedia,    J<u8"TELVO が読まない媒体の種類です">,             "a media type that TELVO does not read"},
    {Msg::ImageSpecialReads,    J<u8"コピープロテクトのデータ（特殊な読み込み、再試行のセクタ）は読みません">,
     "copy-protection data (special reads or retried sectors), not read"},
    {Msg::ImageNoSuchDisk,      J<u8"指定したディスクはこのファイルにありません">, "the file holds fewer disks than the one asked for"},
    {Msg::ImageNoSuchVolume,    J<u8"指定したボリュームはこのイメージにありません">, "the image holds fewer volumes than the one asked for"},
    {Msg::ImageNotFatVolume,    J<u8"指定したボリュームは FAT12 でも FAT16 でもありません">,
     "the volume asked for holds no FAT12 or FAT16 volume"},
    {Msg::ImageCompressed,      J<u8"圧縮されたファイルです（展開したディスクイメージを指定してください）">,
     "a compressed file: name the disk image it holds once unpacked"},

    {Msg::WorkingDirectoryUnnamed,
     J<u8"作業ディレクトリは DOS のパスで表せないため、カレントディレクトリは C:\\ です.\n\n">,
     "The working directory has no DOS path, so the current directory is C:\\.\n\n"},
};
// clang-format on

// The printf conversion at `at` (a '%' that is not "%%"), as its text up to
// and including the conversion letter: the end of that text.
consteval size_t conversionEnd(const char* s, size_t at) {
  constexpr char kLetters[] = "diouxXeEfFgGaAcspn";
  size_t i = at + 1;
  while (s[i] != '\0') {
    const char c = s[i++];
    for (char letter : kLetters) {
      if (letter != '\0' && c == letter) return i;
    }
  }
  return i;
}

// The next conversion at or after `from`, or the end of the text.
consteval size_t nextConversion(const char* s, size_t from) {
  size_t i = from;
  while (s[i] != '\0') {
    if (s[i] == '%' && s[i + 1] == '%') {
      i += 2;
    } else if (s[i] == '%') {
      return i;
    } else {
      ++i;
    }
  }
  return i;
}

// The same conversions, in the same order: either form can take the
// arguments of the other.
consteval bool sameConversions(const char* a, const char* b) {
  size_t i = nextConversion(a, 0);
  size_t j = nextConversion(b, 0);
  while (a[i] != '\0' && b[j] != '\0') {
    const size_t ei = conversionEnd(a, i);
    const size_t ej = conversionEnd(b, j);
    if (ei - i != ej - j) return false;
    for (size_t k = 0; k < ei - i; ++k) {
      if (a[i + k] != b[j + k]) return false;
    }
    i = nextConversion(a, ei);
    j = nextConversion(b, ej);
  }
  return a[i] == '\0' && b[j] == '\0';
}

consteval bool isAscii(const char* s) {
  for (; *s != '\0'; ++s) {
    if (static_cast<unsigned char>(*s) >= 0x80) return false;
  }
  return true;
}

struct Index {
  const Row* rows[kMessageCount];
};

consteval Index makeIndex() {
  Index index{};
  for (const Row& row : kRows) {
    const size_t at = static_cast<size_t>(row.message);
    if (index.rows[at] != nullptr) messageWithTwoRows();
    if (!isAscii(row.english)) englishFormIsNotAscii();
    if (!sameConversions(row.japanese, row.english)) formsConvertDifferently();
    index.rows[at] = &row;
  }
  for (const Row* row : index.rows) {
    if (row == nullptr) messageWithoutRow();
  }
  return index;
}

constexpr Index kIndex = makeIndex();

Language current = Language::Japanese;

}  // namespace

const char* get(Msg message) {
  const Row& row = *kIndex.rows[static_cast<size_t>(message)];
  return current == Language::English ? row.english : row.japanese;
}

Forms forms(Msg message) {
  const Row& row = *kIndex.rows[static_cast<size_t>(message)];
  return {row.japanese, row.english};
}

void useLanguage(Language language) { current = language; }

Language language() { return current; }

// clang-format off
constexpr const char* kSystemA        = kSjis<u8"Aｼｽﾃﾑ">.bytes;    // A system
constexpr const char* kSystemB        = kSjis<u8"Bｼｽﾃﾑ">.bytes;    // B system
constexpr const char* kSystemEx       = kSjis<u8"EXｼｽﾃﾑ">.bytes;   // EX system
constexpr const char* kSystemUnknown7 = kSjis<u8"?ｼｽﾃﾑ">.bytes;    // system not known (ATOK7)
constexpr const char* kSystemUnknown8 = kSjis<u8"ｼｽﾃﾑ ??">.bytes;  // system not known (ATOK8)

constexpr const char* kKindTwoMark = kSjis<u8"･">.bytes;  // half-width middle dot
// clang-format on

}  // namespace text
