// Every message of the program in its two forms, Japanese (Shift-JIS bytes,
// as the program has always shown them) and English (ASCII), kept side by
// side in one table, and the parts of the rows that are the same in every
// language. Texts are NUL-terminated; those with % are printf formats, with
// the same conversions in both forms.
//
//   Msg                 the name of every message
//   get                 a message in the language of the run
//   forms               both forms of a message (the tests, the manual page)
//   useLanguage / language   chosen once at the start; Japanese until then
//   kErrorMessages      the messages of the error codes 1 to 7, in order
//   kUsageSection1..3   the lines of the usage text's sections
//   kSystemA ... kKindTwoMark   row texts, not messages
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/environment.h"

namespace text {

enum class Msg : uint8_t {
  // Command-line and path errors, codes 1 to 7.
  ErrorParameters,
  ErrorDirectory,
  ErrorDrive,
  ErrorNoDirectory,
  ErrorNoFiles,
  ErrorExtension,
  ErrorDumpSize,

  // The usage text: the usage line and its three sections, one line each,
  // without line ends.
  UsageLine,
  UsagePathHeading,
  UsagePathAsDir,
  UsageSearchHeading,
  UsageSearchTree,
  UsageSearchInstall,
  UsageOutputHeading,
  UsageOutputTitles,
  UsageOutputExport,
  UsageOutputExportDefault,
  UsageOutputExportExtension,
  UsageOutputDump,
  UsageOutputDumpDefault,
  UsageOutputDumpSize,

  // The "more follows" prompt.
  MorePrompt,

  // Totals of a listing.
  TotalsNoFiles,
  TotalsFiles,         // %ld files shown
  TotalsUnifiedNone,
  TotalsUnified,       // %ld unified-format files

  // The version list data file.
  VersionListLoaded,   // %-.27s header text
  VersionListOld,      // %s file name
  VersionListBroken,   // %s file name

  // The report of unknown versions and its contact line.
  UnknownVersions,     // %d files
  UnknownContact,

  // The export file.
  ExportOpenFailed,
  ExportInProgress,
  ExportClosing,       // the first part of the two below
  ExportNoFiles,
  ExportWritten,       // %ld files, %s file name
  ExportRowsLeftOut,   // %ld files, %d last row

  // The archive lister's question.
  ArchiveQuestion,     // %d archives

  // The master-disk check.
  MasterDiskStem,      // the first argument of the three below
  MasterDiskInfo,      // banner, name, six bytes
  DiskAnalysing,
  MasterDiskMade,      // %s stem, %s date
  MasterDiskLikely,    // %s stem, %s date
  MasterDiskUnknown,   // %s stem

  // Failures of the host: each names its cause with the host's text (%s).
  OutputWriteFailed,   // %s cause
  ExportWriteFailed,   // %s cause
  ErrorUnreadable,     // %s cause; in place of the message of codes 4 and 5
  DirectorySkipped,    // %s directory, %s cause

  // The reasons, other than a host error, of the line after the drive
  // message ("telvo: VARIABLE: FILE: REASON").
  DriveNeitherFile,
  DriveEmptyImage,
  DriveFat32,
  DriveNoVolume,
  DriveDamagedHeader,
  // A container's own refusal, after its name ("D88: ...").
  ImageUnknownRevision,
  ImageUnknownMedia,
  ImageSpecialReads,
  ImageNoSuchDisk,
  ImageNoSuchVolume,
  ImageNotFatVolume,
  ImageCompressed,

  // The working directory, where no DOS directory of C: names it.
  WorkingDirectoryUnnamed,

  Count
};

inline constexpr size_t kMessageCount = static_cast<size_t>(Msg::Count);

using Language = dos::Language;

struct Forms {
  const char* japanese;  // Shift-JIS
  const char* english;   // ASCII
};

// The message in the language in use.
const char* get(Msg message);
Forms forms(Msg message);
void useLanguage(Language language);
Language language();

inline constexpr Msg kErrorMessages[7] = {Msg::ErrorParameters, Msg::ErrorDirectory, Msg::ErrorDrive,
                                          Msg::ErrorNoDirectory, Msg::ErrorNoFiles, Msg::ErrorExtension,
                                          Msg::ErrorDumpSize};

inline constexpr Msg kUsageSection1[2] = {Msg::UsagePathHeading, Msg::UsagePathAsDir};
inline constexpr Msg kUsageSection2[3] = {Msg::UsageSearchHeading, Msg::UsageSearchTree,
                                          Msg::UsageSearchInstall};
inline constexpr Msg kUsageSection3[8] = {
    Msg::UsageOutputHeading,       Msg::UsageOutputTitles,          Msg::UsageOutputExport,
    Msg::UsageOutputExportDefault, Msg::UsageOutputExportExtension, Msg::UsageOutputDump,
    Msg::UsageOutputDumpDefault,   Msg::UsageOutputDumpSize,
};

// Parts of the rows, not messages: the rows keep their format in every
// language.
// Titles of the ATOK dictionary kinds, half-width katakana.
extern const char* const kSystemA;
extern const char* const kSystemB;
extern const char* const kSystemEx;
extern const char* const kSystemUnknown7;
extern const char* const kSystemUnknown8;
// The mark of a kind 2 unified-format file in the rows: the byte 0xA5.
extern const char* const kKindTwoMark;

}  // namespace text
