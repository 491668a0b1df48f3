// Reads one host directory ahead, on a thread of its own, while the walk
// is still busy with the one before it.
//
//   start    begins reading a directory the caller has opened, dropping a
//            read nobody took
//   take     the scanner holding that directory, once read; nullptr when
//            another directory was read or the read failed
//   done     hands the scanner back after its result has been copied
//
//   readAheadPays  whether this process may run on more than one CPU
//
// Only one read is ever under way or waiting, so the memory is that of one
// more listing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "dos/host_scan.h"

namespace dos {

// On one CPU a second thread only adds its hand-overs to the walk's time.
bool readAheadPays();

class ReadAhead {
 public:
  explicit ReadAhead(std::string realRoot) : realRoot_(std::move(realRoot)) {}
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // `dirFd` as HostScanner::scan takes it; closed when the read is dropped
  // or cannot start.
  void start(int dirFd, const DirId& expected, const std::string& hostPath, const DirId* chain,
             int depth);
  // Waits for the read of `hostPath` when that is the one under way. The
  // scanner returned belongs to the caller until done(); the descriptor in
  // it is the caller's to keep.
  HostScanner* take(const std::string& hostPath);
  void done();

 private:
  enum class State { Idle, Asked, Reading, Read, Taken };
  void run();
  void drop(std::unique_lock<std::mutex>& lock);

  const std::string realRoot_;
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::Idle;
  bool quit_ = false;
  std::atomic<bool> cancel_{false};
  std::string hostPath_;
  int dirFd_ = -1;  // while a read is asked for and not yet begun
  DirId expected_{};
  DirId chain_[kMaxHostDepth];
  int depth_ = 0;
  bool ok_ = false;
  std::unique_ptr<HostScanner> scanner_;  // made with the first read ahead: a run of small directories makes none
  std::thread worker_;  // started with the first read
};

}  // namespace dos
