// A scratch directory for tests of the host drive, removed afterwards.
#pragma once

#if defined(_WIN32)
#include <chrono>
#include <random>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

class TempTree {
 public:
  // In `base` when it is given and can be written to (/dev/shm for files
  // that are mostly holes), else in the temporary directory.
#if defined(_WIN32)
  // Windows has neither /dev/shm nor mkdtemp: a fresh name in the temporary directory.
  explicit TempTree(const char* = nullptr) {
    std::random_device random;
    std::error_code ec;
    for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
      std::filesystem::path dir = std::filesystem::temp_directory_path() / ("telvo-" + std::to_string(random()));
      if (std::filesystem::create_directory(dir, ec)) root_ = dir.generic_string();
    }
  }
#else
  explicit TempTree(const char* base = nullptr) {
    std::filesystem::path dir = base != nullptr && access(base, W_OK) == 0
                                    ? std::filesystem::path(base)
                                    : std::filesystem::temp_directory_path();
    std::string pattern = (dir / "telvo-XXXXXX").string();
    root_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
#endif
  ~TempTree() {
    // Read-only entries must not stop the cleanup.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  void file(const std::string& relative, const std::string& content) const {
    std::ofstream(path(relative), std::ios::binary) << content;
  }
#if defined(_WIN32)
  void dir(const std::string& relative) const {
    std::error_code ec;
    std::filesystem::create_directory(path(relative), ec);
  }
  // No links on Windows: the tests that need one are POSIX only.
  void link(const std::string&, const std::string&) const {}
  void mtime(const std::string& relative, time_t seconds) const {
    using namespace std::chrono;
    std::error_code ec;
    std::filesystem::last_write_time(path(relative), file_clock::from_sys(sys_seconds(seconds * 1s)), ec);
  }
#else
  void dir(const std::string& relative) const { mkdir(path(relative).c_str(), 0755); }
  void link(const std::string& relative, const std::string& target) const {
    // A link that cannot be made shows in the test that needs it.
    if (symlink(target.c_str(), path(relative).c_str()) != 0) return;
  }
  void mtime(const std::string& relative, time_t seconds) const {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
#endif

 private:
  std::string root_;
};
