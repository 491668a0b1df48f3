#include "dos/listing_cache.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "dos/cp932.h"

namespace dos {

namespace {

constexpr size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

}  // namespace

size_t lastComponentAt(const char* dir, size_t length) {
  size_t at = 1;
  for (size_t i = 0; i < length; ++i) {
    if (isLeadByte(static_cast<uint8_t>(dir[i])) && i + 1 < length) {
      ++i;
    } else if (dir[i] == '\\') {
      at = i + 1;
    }
  }
  return at;
}

ListingCache::ListingCache(size_t budget, size_t extraBytes, Release release, void* context)
    : budget_(budget), extraBytes_(extraBytes), release_(release), context_(context) {}

ListingCache::~ListingCache() {
  for (Slot& slot : slots_) {
    std::free(slot.block);
    for (void* p : slot.adopted) std::free(p);
  }
}

uint32_t ListingCache::hashOf(const char* dir, size_t length) {
  // Eight bytes a step: every path resolution hashes its directory.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, dir + i, 8);
    h = (h ^ word) * 0x100000001B3ull;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, dir + i, length - i);
  h = (h ^ tail) * 0x100000001B3ull;
  h ^= h >> 32;
  return static_cast<uint32_t>(h) | 1u;  // 0 marks a free slot
}

bool ListingCache::holds(int slot, const char* dir, size_t length) const {
  const Slot& s = slots_[slot];
  return s.dirLength == length && std::memcmp(s.dir, dir, length) == 0;
}

int ListingCache::find(const char* dir) {
  const size_t length = std::strlen(dir);
  // A file's path asks for the same few directories again and again.
  for (int i : recent_) {
    if (hashes_[i] != 0 && holds(i, dir, length)) return i;
  }
  const uint32_t h = hashOf(dir, length);
  for (int i = 0; i < kSlots; ++i) {
    if (hashes_[i] == h && holds(i, dir, length)) {
      std::copy_backward(recent_, recent_ + kRecent - 1, recent_ + kRecent);
      recent_[0] = i;
      return i;
    }
  }
  return -1;
}

// True when `slot` lists `dir` or a directory on the way to it.
bool ListingCache::onTheWayTo(const Slot& slot, const char* dir, size_t length) const {
  if (slot.dirLength == 1) return true;  // the root
  return length >= slot.dirLength && std::memcmp(dir, slot.dir, slot.dirLength) == 0 &&
         (length == slot.dirLength || dir[slot.dirLength] == '\\');
}

void ListingCache::forget(int i) {
  Slot& slot = slots_[i];
  if (release_ != nullptr) release_(context_, i);
  held_ -= slot.bytes;
  std::free(slot.block);
  for (void* p : slot.adopted) std::free(p);
  slot = Slot{};
  hashes_[i] = 0;
  tokens_[i] = 0;
  lastUses_[i] = 0;
  usedSlots_ &= ~(uint64_t{1} << i);
}

// A free slot for a listing of `need` bytes of `dir`: the least recently
// used listings go until it fits the budget, but never one on the way to
// `dir`. During a walk every file's path passes through its ancestors, so
// they are always more recent than the finished directories beside them.
int ListingCache::makeRoom(const char* dir, size_t length, size_t need) {
  for (;;) {
    const int free = usedSlots_ != ~uint64_t{0} ? std::countr_one(usedSlots_) : -1;
    const bool fits = held_ + need <= budget_;
    // Within the budget the oldest is not wanted: no path compared.
    if (free >= 0 && fits) return free;
    int oldest = -1;
    uint64_t oldestAge = UINT64_MAX;
    for (int i = 0; i < kSlots; ++i) {
      // A free slot's 0 wraps to the greatest age, older than none. The
      // cheap test first: most slots are not older than the oldest so far.
      const uint64_t age = lastUses_[i] - 1;
      if (age < oldestAge && !onTheWayTo(slots_[i], dir, length)) {
        oldest = i;
        oldestAge = age;
      }
    }
    if (free >= 0 && oldest < 0) return free;
    if (oldest < 0) return -1;  // cannot happen: a path is shorter than the slots
    forget(oldest);
  }
}

// Fills the free slot `i` with the listing of `dir` in `block`, its name at
// the block's end.
void ListingCache::take(int i, const char* dir, size_t length, unsigned char* block, size_t bytes) {
  Slot& slot = slots_[i];
  slot.block = block;
  slot.bytes = bytes;
  char* name = reinterpret_cast<char*>(block) + (slot.adopted[0] != nullptr ? 0 : bytes - length - 1);
  std::memcpy(name, dir, length + 1);
  slot.dir = name;
  slot.dirLength = length;
  slot.token = nextSerial_ * kSlots + static_cast<uint32_t>(i);
  if (++nextSerial_ == kSerials) nextSerial_ = 1;
  lastUses_[i] = ++clock_;
  usedSlots_ |= uint64_t{1} << i;
  held_ += bytes;
  peakHeld_ = std::max(peakHeld_, held_);
  hashes_[i] = hashOf(dir, length);
  tokens_[i] = slot.token;
}

int ListingCache::add(const char* dir, size_t count, size_t poolBytes, int sortedFrom) {
  const size_t length = std::strlen(dir);
  const size_t entriesAt = 0;
  const size_t extrasAt = entriesAt + roundUp(count * sizeof(DirEntry), kAlign);
  const size_t poolAt = extrasAt + roundUp(count * extraBytes_, kAlign);
  const size_t dirAt = poolAt + poolBytes;
  const size_t need = dirAt + length + 1;
  const int i = makeRoom(dir, length, need);
  if (i < 0) return -1;
  auto* block = static_cast<unsigned char*>(std::malloc(need));
  if (block == nullptr) return -1;
  Slot& slot = slots_[i];
  slot.entries = reinterpret_cast<DirEntry*>(block + entriesAt);
  slot.count = static_cast<int>(count);
  slot.sortedFrom = sortedFrom;
  slot.extras = block + extrasAt;
  slot.pool = reinterpret_cast<char*>(block + poolAt);
  take(i, dir, length, block, need);
  return i;
}

int ListingCache::adopt(const char* dir, size_t count, int sortedFrom, DirEntry* entries, void* extras,
                        char* pool, size_t poolBytes) {
  const size_t length = std::strlen(dir);
  const size_t need = count * (sizeof(DirEntry) + extraBytes_) + poolBytes + length + 1;
  const int i = makeRoom(dir, length, need);
  auto* block = i < 0 ? nullptr : static_cast<unsigned char*>(std::malloc(length + 1));
  if (block == nullptr) {
    std::free(entries);
    std::free(extras);
    std::free(pool);
    return -1;
  }
  Slot& slot = slots_[i];
  slot.adopted[0] = entries;
  slot.adopted[1] = extras;
  slot.adopted[2] = pool;
  slot.entries = entries;
  slot.count = static_cast<int>(count);
  slot.sortedFrom = sortedFrom;
  slot.extras = extras;
  slot.pool = pool;
  take(i, dir, length, block, need);
  return i;
}

void ListingCache::drop(const char* dir) {
  const size_t n = std::strlen(dir);
  for (int i = 0; i < kSlots; ++i) {
    const Slot& slot = slots_[i];
    if (slot.block == nullptr) continue;
    const bool below = n == 1 || (slot.dirLength >= n && std::memcmp(slot.dir, dir, n) == 0 &&
                                  (slot.dirLength == n || slot.dir[n] == '\\'));
    if (below) forget(i);
  }
}

}  // namespace dos
