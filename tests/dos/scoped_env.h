// Sets (or, with nullptr, removes) one environment variable for the life of
// the object and puts the old value back; TZ changes take effect at once.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(had_ ? old_.c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const char* value) {
#if defined(_WIN32)
    // An empty value removes the variable there.
    _putenv_s(name_.c_str(), value != nullptr ? value : "");
    _tzset();
#else
    if (value != nullptr) {
      setenv(name_.c_str(), value, 1);
    } else {
      unsetenv(name_.c_str());
    }
    tzset();
#endif
  }

  std::string name_;
  bool had_ = false;
  std::string old_;
};
