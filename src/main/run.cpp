#include "main/run.h"

#include <cstdio>

#include "archive/archive_lister.h"
#include "console/paged_console.h"
#include "console/texts.h"
#include "dos/console_io.h"
#include "dos/drives.h"
#include "dos/host_error.h"
#include "export/export_file.h"
#include "listing/entry_pipeline.h"
#include "listing/json_rows.h"
#include "listing/release_report.h"
#include "listing/totals.h"
#include "main/options.h"
#include "masterdisk/master_disk.h"
#include "search/search_spec.h"
#include "search/walker.h"
#include "versions/unknown_releases.h"
#include "versions/version_list.h"

namespace {

constexpr int kUsageOnRequest = -1;
constexpr char kVersionText[] = "0.33";

// Everything one run accumulates, owned here and passed down by reference:
// the version list in use, the releases it does not know, the archives met
// and the export file. Nothing of it outlives the run.
struct Run {
  VersionList versions;
  UnknownReleases unknownReleases{versions};
  ArchiveQueue archives;
  ExportFile exportFile;
};

void printBanner() {
  printOut("TELVO.EXE  Ver0.33  A lister of JustSystem product files");
  endLines(2);
}

void printUsageRule() { printRule('-', 79, 1, dos::Stream::Err); }

template <int N>
void printLines(const text::Msg (&lines)[N]) {
  for (text::Msg line : lines) printErr("%s\n", text::get(line));
}

// The message of a container's own refusal.
text::Msg imageCause(dos::ImageRefusal why) {
  switch (why) {
    case dos::ImageRefusal::kUnknownRevision:
      return text::Msg::ImageUnknownRevision;
    case dos::ImageRefusal::kUnknownMedia:
      return text::Msg::ImageUnknownMedia;
    case dos::ImageRefusal::kSpecialReads:
      return text::Msg::ImageSpecialReads;
    case dos::ImageRefusal::kNoSuchDisk:
      return text::Msg::ImageNoSuchDisk;
    case dos::ImageRefusal::kNoSuchVolume:
      return text::Msg::ImageNoSuchVolume;
    case dos::ImageRefusal::kNotFatVolume:
      return text::Msg::ImageNotFatVolume;
    case dos::ImageRefusal::kCompressed:
      return text::Msg::ImageCompressed;
    default:
      return text::Msg::DriveDamagedHeader;
  }
}

// Why a drive mapping cannot be used, after the drive message: the
// variable, what it names and the cause.
void tellDriveRefusal(int driveNumber) {
  const int letter = driveNumber - 1;
  const char* target = dos::mappingTarget(letter);
  const dos::MappingRefusal refusal = dos::mappingRefusal(letter);
  if (target == nullptr || refusal.reason == dos::DriveRefusal::kNone) return;
  const char* reason = text::get(text::Msg::DriveNoVolume);
  switch (refusal.reason) {
    case dos::DriveRefusal::kNone:
    case dos::DriveRefusal::kNoVolume:
      break;
    case dos::DriveRefusal::kHostError:
      reason = dos::hostErrorText(refusal.hostError);
      break;
    case dos::DriveRefusal::kNeitherFile:
      reason = text::get(text::Msg::DriveNeitherFile);
      break;
    case dos::DriveRefusal::kEmptyImage:
      reason = text::get(text::Msg::DriveEmptyImage);
      break;
    case dos::DriveRefusal::kFat32:
      reason = text::get(text::Msg::DriveFat32);
      break;
    case dos::DriveRefusal::kDamagedHeader:
      reason = text::get(text::Msg::DriveDamagedHeader);
      break;
    case dos::DriveRefusal::kImage:
      break;
  }
  // A container's own refusal names the container and its cause.
  char containerCause[256];
  if (refusal.reason == dos::DriveRefusal::kImage) {
    std::snprintf(containerCause, sizeof containerCause, "%s: %s", dos::containerName(refusal.container),
                  text::get(imageCause(refusal.image)));
    reason = containerCause;
  }
  char variable[] = "TELVO_DRIVE_?";
  variable[12] = static_cast<char>('A' + letter);
  char shown[512];
  printErr("telvo: %s: %s: %s\n", variable, shownText(dos::Stream::Err, target, shown, sizeof shown), reason);
}

// The message of an error, the usage line and the usage sections, all on
// standard error. An error waits for a key before the sections, unless the
// run asks no questions; "/?" does not. A directory that is there but cannot
// be read is told so, with the cause, under the code it has; an unusable
// drive mapping is told why.
void showUsage(int result, const SearchFailure& failure, bool askNothing) {
  if ((result == 4 || result == 5) && failure.hostError != 0) {
    printErr(text::get(text::Msg::ErrorUnreadable), dos::hostErrorText(failure.hostError));
    printErr("\n\n");
  } else if (result >= 1 && result <= 7) {
    printErr("%s\n", text::get(text::kErrorMessages[result - 1]));
    if (result == 3) tellDriveRefusal(failure.driveNumber);
    printErr("\n");
  }
  printErr("%s\n", text::get(text::Msg::UsageLine));
  if (result >= 1 && result <= 7 && !askNothing) showMorePrompt();
  printUsageRule();
  printLines(text::kUsageSection1);
  printUsageRule();
  printLines(text::kUsageSection2);
  printUsageRule();
  printLines(text::kUsageSection3);
  printUsageRule();
}

// --json: one object per entry and nothing else on standard output, no
// pause and no question (only Ctrl-C is heard, as during an export): the
// members of archives and the master-disk date go into the objects.
void listAsJson(Run& run, const RunOptions& options, const SearchSpec& spec) {
  JsonRows rows(spec.driveNumber, readMasterDisk(spec.driveNumber));
  EntryPipeline pipeline(options.output, run.unknownReleases, run.archives, run.exportFile, &rows);
  setQuiet(true);
  walk(options.search, spec, pipeline);
  setQuiet(false);
}

}  // namespace

int runTelvo(int argc, const char* const* argv, const ProgramPlace& place) {
  ParserState state;
  RunOptions options;
  int result = parseCommandLine(argc, argv, &state, &options);
  if (result == kVersionRequested) {
    // The answer alone, as a script that asks for it wants it.
    printOut("telvo %s\n", kVersionText);
    return 0;
  }
  const bool json = options.output.layout == OutputLayout::Json;
  if (!json) printBanner();
  if (dos::workingDirectoryUnnamed()) printErr("%s", text::get(text::Msg::WorkingDirectoryUnnamed));
  SearchSpec spec{};
  SearchFailure failure{};
  if (result == 0) result = resolveSearchSpec(&spec, state.pathText, &failure);
  if (result != 0) {
    showUsage(result, failure, json);
    return result == kUsageOnRequest ? 255 : result;
  }
  Run run;
  run.versions.load(place);
  if (json) {
    listAsJson(run, options, spec);
    return 0;
  }
  const bool exporting = options.output.layout == OutputLayout::Export;
  if (exporting) run.exportFile.open(options.output.exportForm, options.output.exportExtension);
  EntryPipeline pipeline(options.output, run.unknownReleases, run.archives, run.exportFile);
  walk(options.search, spec, pipeline);
  if (exporting) {
    run.exportFile.close();
  } else {
    printTotals(spec, options.search, pipeline.counters());
  }
  run.archives.offerListing();
  checkMasterDisk(spec.driveNumber);
  reportUnknownReleases(run.unknownReleases);
  return 0;
}
