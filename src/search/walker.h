// The directory walkers and the totals.
//
//   listDirectory            the entries of one directory that match
//   listTree                 /S: a directory, then every directory below
//   listInstallDirectories   /H: the root and the products' install directories
//   printTotals              the end-of-run totals from the counters
#pragma once

#include <cstdint>

#include "main/options.h"
#include "search/search_spec.h"

// What was written during the run: entries of any kind, files (kind not 0)
// and unified-format files (kinds 1 and 2).
struct RunCounters {
  int32_t entriesShown;
  int32_t filesShown;
  int32_t unifiedShown;
};

void listDirectory(SearchSpec spec, const RunOptions& options, RunCounters* counters);
void listTree(SearchSpec spec, const RunOptions& options, RunCounters* counters);
void listInstallDirectories(SearchSpec spec, const RunOptions& options, RunCounters* counters);
void printTotals(const SearchSpec& spec, const RunOptions& options, const RunCounters& counters);
