// The keys a test gives the terminal instead of standard input, the same on
// every platform: some typed ahead, then a script read one key at a time
// as the program asks.
//
//   TestKeys::set      starts giving these keys
//   TestKeys::clear    back to standard input
//   TestKeys::on       whether the keys come from here
//   TestKeys::waiting  whether a key typed ahead is left
//   TestKeys::next     the next key, typed ahead first; -1 past the last
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

class TestKeys {
 public:
  void set(std::string_view script, std::string_view typedAhead) {
    on_ = true;
    script_.assign(script);
    typedAhead_.assign(typedAhead);
    scriptAt_ = 0;
    typedAt_ = 0;
  }
  void clear() { on_ = false; }
  bool on() const { return on_; }
  bool waiting() const { return typedAt_ < typedAhead_.size(); }
  int next() {
    if (typedAt_ < typedAhead_.size()) return static_cast<unsigned char>(typedAhead_[typedAt_++]);
    if (scriptAt_ < script_.size()) return static_cast<unsigned char>(script_[scriptAt_++]);
    return -1;
  }

 private:
  bool on_ = false;
  std::string script_;
  std::string typedAhead_;
  size_t scriptAt_ = 0;
  size_t typedAt_ = 0;
};

}  // namespace dos
