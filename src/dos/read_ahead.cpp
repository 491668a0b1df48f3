#include "dos/read_ahead.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <system_error>

namespace dos {

bool readAheadPays() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
  return CPU_COUNT(&set) > 1;
}

ReadAhead::~ReadAhead() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    quit_ = true;
    cancel_.store(true, std::memory_order_relaxed);
    changed_.notify_all();
  }
  if (worker_.joinable()) worker_.join();
  if (ok_ && state_ == State::Read && scanner_->fd >= 0) close(scanner_->fd);
  if (state_ == State::Asked) close(dirFd_);
}

void ReadAhead::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return quit_ || state_ == State::Asked; });
    if (quit_) return;
    state_ = State::Reading;
    const int dirFd = dirFd_;
    dirFd_ = -1;
    lock.unlock();
    bool ok = scanner_->scan(dirFd, &expected_, hostPath_, chain_, depth_, realRoot_, &cancel_);
    lock.lock();
    ok_ = ok;
    state_ = State::Read;
    changed_.notify_all();
  }
}

// Waits for a read under way to end and forgets what it read.
void ReadAhead::drop(std::unique_lock<std::mutex>& lock) {
  if (state_ == State::Asked) {
    close(dirFd_);
    dirFd_ = -1;
    state_ = State::Idle;
    return;
  }
  if (state_ == State::Reading) {
    cancel_.store(true, std::memory_order_relaxed);
    changed_.wait(lock, [this] { return state_ == State::Read; });
    cancel_.store(false, std::memory_order_relaxed);
  }
  if (state_ == State::Read) {
    if (ok_ && scanner_->fd >= 0) close(scanner_->fd);
    scanner_->fd = -1;
    state_ = State::Idle;
  }
}

void ReadAhead::start(int dirFd, const DirId& expected, const std::string& hostPath,
                      const DirId* chain, int depth) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Not while the caller still holds the scanner.
  if (depth < 0 || depth >= kMaxHostDepth || state_ == State::Taken) {
    close(dirFd);
    return;
  }
  if (scanner_ == nullptr) scanner_.reset(new (std::nothrow) HostScanner);
  if (scanner_ == nullptr) {  // the directory is read when it is needed
    close(dirFd);
    return;
  }
  drop(lock);
  hostPath_ = hostPath;
  dirFd_ = dirFd;
  expected_ = expected;
  std::copy(chain, chain + depth, chain_);
  depth_ = depth;
  state_ = State::Asked;
  if (!worker_.joinable()) {
    // Signals stay with the walk's thread, where the console handles them:
    // the worker starts with all of them blocked. Without a thread the
    // directory is simply read when it is needed.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
      worker_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      state_ = State::Idle;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (state_ == State::Idle) {
      close(dirFd_);
      dirFd_ = -1;
      return;
    }
  }
  changed_.notify_all();
}

HostScanner* ReadAhead::take(const std::string& hostPath) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (state_ == State::Idle || state_ == State::Taken) return nullptr;
  if (hostPath != hostPath_) {
    drop(lock);
    return nullptr;
  }
  changed_.wait(lock, [this] { return state_ == State::Read; });
  if (!ok_) {
    state_ = State::Idle;
    return nullptr;
  }
  state_ = State::Taken;
  return scanner_.get();
}

void ReadAhead::done() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (state_ == State::Taken) {
    scanner_->trim();
    state_ = State::Idle;
  }
}

}  // namespace dos
