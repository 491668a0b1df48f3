// Micro-benchmarks of the per-file work, on an in-memory drive so that the
// host's file system does not blur what the judge itself costs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "dos/dir_fields.h"
#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/memory_drive.h"
#include "fixtures.h"
#include "judge/header_items.h"
#include "judge/judge.h"
#include "versions/version_list.h"
#include "versions/version_lookup.h"

namespace {

constexpr size_t kBigSize = 3u << 20;

std::string atokDictionary() {
  std::string bytes(300000, '\0');
  bytes.replace(18, 4, "ATOK");
  bytes.replace(22, 6, "000100");
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) bytes[36 + i] = static_cast<char>(size >> (8 * i));
  bytes.replace(bytes.size() - 1500, 12, "ATOK7 Ver1.0");
  return bytes;
}

// One drive C: for the whole process: the benchmarks only read it.
dos::MemoryDrive* drive() {
  static dos::MemoryDrive* mounted = [] {
    auto d = std::make_unique<dos::MemoryDrive>();
    dos::MemoryDrive* raw = d.get();
    fixtures::UnifiedHeader header;
    raw->addFile("\\DOC.JXW", fixtures::unifiedFile(header, "Bench document", 30000));
    raw->addFile("\\ATOK7A.DIC", atokDictionary());
    raw->addFile("\\PLAIN.TXT", std::string(5000, 'a'));
    // The version text sits at the very end, so a search from the start
    // streams the whole file.
    std::string big(kBigSize, 'x');
    big.replace(big.size() - 10, 7, "Ver1.23");
    raw->addFile("\\BIG.DIC", big);
    dos::mountDrive(2, std::move(d));
    dos::setCurrentDrive(2);
    return raw;
  }();
  return mounted;
}

FileEntry entryOf(const char* path) {
  drive();
  FileEntry entry;
  std::memset(&entry, 0, sizeof entry);
  dos::findFirst(path, dos::kAttrAll, &entry.findRecord);
  const DirTexts texts = {entry.name,     entry.ext,      entry.sizeText,
                          entry.dateText, entry.timeText, entry.attrText};
  splitDirFields(texts, entry.findRecord);
  return entry;
}

void judgeFile(benchmark::State& state, const char* path) {
  FileEntry entry = entryOf(path);
  static HeadBuffer head;
  for (auto _ : state) {
    benchmark::DoNotOptimize(judge(&entry, &head, path));
    benchmark::DoNotOptimize(entry.kind);
  }
}

void BM_JudgeUnified(benchmark::State& state) { judgeFile(state, "C:\\DOC.JXW"); }
void BM_JudgeAtokDictionary(benchmark::State& state) { judgeFile(state, "C:\\ATOK7A.DIC"); }
void BM_JudgePlainFile(benchmark::State& state) { judgeFile(state, "C:\\PLAIN.TXT"); }

void BM_SearchVersionWholeFile(benchmark::State& state) {
  drive();
  char ver[6];
  for (auto _ : state) {
    searchVersion(ver, "C:\\BIG.DIC", 0, "Ver", 4);
    benchmark::DoNotOptimize(ver);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBigSize));
}

void BM_SearchVersionLastBlock(benchmark::State& state) {
  drive();
  char ver[6];
  for (auto _ : state) {
    searchVersion(ver, "C:\\BIG.DIC", static_cast<int64_t>(kBigSize) - 2048, "Ver", 4);
    benchmark::DoNotOptimize(ver);
  }
}

void BM_LookUpVersion(benchmark::State& state) {
  FileEntry entry = entryOf("C:\\ATOK7A.DIC");
  HeadBuffer head{};
  (void)judge(&entry, &head, "C:\\ATOK7A.DIC");
  static VersionList versions;
  for (auto _ : state) benchmark::DoNotOptimize(releaseListed(versions, entry));
}

BENCHMARK(BM_JudgeUnified);
BENCHMARK(BM_JudgeAtokDictionary);
BENCHMARK(BM_JudgePlainFile);
BENCHMARK(BM_SearchVersionWholeFile);
BENCHMARK(BM_SearchVersionLastBlock);
BENCHMARK(BM_LookUpVersion);

}  // namespace

BENCHMARK_MAIN();
