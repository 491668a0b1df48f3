// The process entry: console, the language of the messages, drives, the
// program's own DOS path, the arguments in Shift-JIS, then the run and the
// end of the process. `--volumes FILE...` lists the disks and partitions of
// images instead of a run.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "console/paged_console.h"
#include "console/texts.h"
#include "dos/console_io.h"
#include "dos/cp932.h"
#include "dos/drives.h"
#include "dos/environment.h"
#include "dos/host_error.h"
#include "dos/image_drive.h"
#include "main/run.h"

namespace {

// The DOS command line holds at most 126 characters, so every argument that
// can matter fits; the count of three user arguments is the most accepted.
constexpr int kMaxArgs = 4;
constexpr size_t kArgBytes = 128;

// A name typed in a UTF-8 terminal reaches the program as Shift-JIS; an
// argument that does not convert goes on as its bytes.
const char* toShiftJis(const char* argument, char (&buffer)[kArgBytes]) {
  size_t n = std::strlen(argument);
  if (dos::consoleEncoding() != dos::Encoding::Utf8 || !dos::isValidUtf8(argument, n)) return argument;
  return dos::utf8ToCp932(argument, n, buffer, sizeof buffer) ? buffer : argument;
}

constexpr int kDriveError = 3;

// One line for the image, one for each of its volumes, as FILE:N names it.
int listVolumes(int count, char** paths) {
  int code = 0;
  for (int i = 0; i < count; ++i) {
    dos::ImageSummary summary;
    dos::ImageRefusal why = dos::describeImage(paths[i], &summary);
    if (why == dos::ImageRefusal::kCompressed) {
      // The kind of compression is the container's name.
      printErr("telvo: %s: %s: %s\n", paths[i], dos::containerName(summary.container), dos::refusalText(why));
      code = kDriveError;
      continue;
    }
    if (why != dos::ImageRefusal::kNone) {
      printErr("telvo: %s: %s\n", paths[i], dos::refusalText(why));
      code = kDriveError;
      continue;
    }
    printOut("%s: %s, %d volume%s\n", paths[i], dos::containerName(summary.container), summary.count,
             summary.count == 1 ? "" : "s");
    for (int v = 0; v < summary.count; ++v) {
      const dos::ImageVolume& vol = summary.volumes[v];
      printOut("  %s:%u  %s %u at byte %" PRIu64 ": ", paths[i], vol.number, vol.partition ? "partition" : "disk",
               vol.number, vol.start);
      if (vol.bytes == 0) {
        printOut("no FAT volume\n");
      } else {
        printOut("FAT%d, %" PRIu64 " bytes\n", vol.fat16 ? 16 : 12, vol.bytes);
      }
    }
  }
  return code;
}

// Output that cannot reach its file is never lost without a word.
void tellOutputError(int hostError) { printErr(text::get(text::Msg::OutputWriteFailed), dos::hostErrorText(hostError)); }

}  // namespace

int main(int argc, char** argv) {
  dos::startConsole();
  text::useLanguage(dos::messageLanguage());
  // Host paths, as the host gave them.
  if (argc >= 3 && std::strcmp(argv[1], "--volumes") == 0) dos::endProcess(listVolumes(argc - 2, argv + 2));
  // The DOS arguments, in Shift-JIS where the host can give them so.
  argv = dos::programArguments(argc, argv);
  dos::setOutputErrorHook(tellOutputError);
  dos::mountDrivesFromEnvironment();

  char programPath[kArgBytes];
  if (!dos::hostPathToDos(dos::programHostPath(), programPath, sizeof programPath) ||
      std::strlen(programPath) <= 3)
    programPath[0] = '\0';
  // On no drive, the program's host directory stands for its own; the data
  // directory lies beside the directory of the installed program.
  static char hostDir[4096];
  static char dataDir[4096 + sizeof TELVO_DATA_FROM_BIN + 1];
  if (dos::programHostDirectory(hostDir, sizeof hostDir)) {
    std::snprintf(dataDir, sizeof dataDir, "%s/%s", hostDir, TELVO_DATA_FROM_BIN);
  }
  const ProgramPlace place{programPath, programPath[0] == '\0' ? hostDir : "", dataDir};

  // More arguments than are accepted are refused by their count alone, so
  // they need no conversion.
  char buffers[kMaxArgs][kArgBytes];
  const char* args[kMaxArgs];
  const char* const* argumentVector = argv;
  if (argc <= kMaxArgs) {
    for (int i = 0; i < argc; ++i) args[i] = i == 0 ? argv[0] : toShiftJis(argv[i], buffers[i]);
    argumentVector = args;
  }
  int code = runTelvo(argc, argumentVector, place);
  dos::endProcess(code < 0 ? 255 : code);
}
