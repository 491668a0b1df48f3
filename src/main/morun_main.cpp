// telvo-morun: the version list as editable text, and such a text turned
// back into a MORUN.DAT that telvo accepts. Host files are read and written
// directly (dos/host_file.h): this tool is no part of the DOS program.
#include <cstdio>
#include <cstring>
#include <string>

#include "dos/host_file.h"
#include "versions/builtin_list.h"
#include "versions/morun_text.h"
#include "versions/version_image.h"

namespace {

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;
constexpr size_t kMaxTextBytes = 1 << 20;  // far beyond any list that fits

int usage() {
  std::fputs(
      "usage: telvo-morun dump [MORUN.DAT]          the list as text (the built-in one\n"
      "                                             without a file) on standard output\n"
      "       telvo-morun build FILE -o MORUN.DAT   a new data file from such a text\n",
      stderr);
  return kBadUsage;
}

int fail(const char* path, const char* what) {
  std::fprintf(stderr, "telvo-morun: %s: %s\n", path, what);
  return kFailed;
}

int dump(const char* path) {
  std::string bytes;
  if (path == nullptr) {
    bytes.assign(reinterpret_cast<const char*>(builtInVersionImage()), kBuiltInVersionBytes);
  } else if (const char* why = dos::readWholeHostFile(path, versions::kMaxImageBytes, &bytes)) {
    return fail(path, why);
  }
  std::string text;
  if (!dumpVersionText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &text))
    return fail(path, "not a sound version list (at most 4096 bytes, tables inside the file)");
  return dos::writeStandardOutput(text.data(), text.size()) ? 0 : fail("standard output", "write failed");
}

int build(const char* source, const char* target) {
  std::string text;
  if (const char* why = dos::readWholeHostFile(source, kMaxTextBytes, &text)) return fail(source, why);
  if (text.size() > kMaxTextBytes) return fail(source, "too long for a version list text");
  uint8_t image[versions::kMaxImageBytes];
  MorunError error{};
  size_t size = buildVersionImage(text, image, &error);
  if (size == 0) {
    if (error.line > 0) {
      std::fprintf(stderr, "telvo-morun: %s:%d: %s\n", source, error.line, error.message);
    } else {
      std::fprintf(stderr, "telvo-morun: %s: %s\n", source, error.message);
    }
    return kFailed;
  }
  // Created exclusively: an existing file is never replaced.
  const char* why = nullptr;
  switch (dos::createHostFile(target, image, size, &why)) {
    case dos::CreateResult::kWritten:
      return 0;
    case dos::CreateResult::kExists:
      return fail(target, "exists already; it is not replaced");
    case dos::CreateResult::kFailed:
      break;
  }
  return fail(target, why != nullptr ? why : "write failed");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "dump") == 0 && argc <= 3) return dump(argc == 3 ? argv[2] : nullptr);
  if (argc == 5 && std::strcmp(argv[1], "build") == 0) {
    if (std::strcmp(argv[3], "-o") == 0) return build(argv[2], argv[4]);
    if (std::strcmp(argv[2], "-o") == 0) return build(argv[4], argv[3]);
  }
  return usage();
}
