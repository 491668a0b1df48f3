// A growing array of plain records (trivially copyable) in storage of
// malloc(3), for the scratch space of huge directories.
//
//   GrowArray::resize / push / append   grow; false when storage runs out
//   GrowArray::take                     hands the storage over whole
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace dos {

// realloc(3) grows a large one in place of the pages (no second copy
// resident, where the allocator maps it), and its storage can be handed
// over to be freed with free(3).
template <typename T>
class GrowArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  GrowArray() = default;
  ~GrowArray() { std::free(data_); }
  GrowArray(const GrowArray&) = delete;
  GrowArray& operator=(const GrowArray&) = delete;

  T* data() const { return data_; }
  size_t size() const { return size_; }
  T& operator[](size_t i) const { return data_[i]; }
  bool resize(size_t n) {
    if (n > capacity_ && !reserve(std::max(n, capacity_ * 2))) return false;
    size_ = n;
    return true;
  }
  bool push(const T& value) {
    if (!resize(size_ + 1)) return false;
    data_[size_ - 1] = value;
    return true;
  }
  bool append(const T* values, size_t n) {
    const size_t at = size_;
    if (!resize(size_ + n)) return false;
    std::memcpy(data_ + at, values, n * sizeof(T));
    return true;
  }
  void clear() { size_ = 0; }
  // Gives the storage away (the taker frees it) or back.
  T* take() {
    T* data = data_;
    data_ = nullptr;
    size_ = capacity_ = 0;
    return data;
  }
  void release() { std::free(take()); }

 private:
  bool reserve(size_t n) {
    n = std::max<size_t>(n, 64);
    void* grown = std::realloc(data_, n * sizeof(T));
    if (grown == nullptr) return false;
    data_ = static_cast<T*>(grown);
    capacity_ = n;
    return true;
  }
  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace dos
