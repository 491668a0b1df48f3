// The listings a drive has read, kept by directory, so that a directory is
// read once while it is in use. A fixed number of slots; each listing lives
// in one block of storage of its own size: its entries, a record of the
// drive's own per entry, a pool of the drive's bytes and the directory's
// name. When the slots or the byte budget run out, the least recently used
// listings go, their storage with them, but never one on the way to the
// directory being added: a walk is in the middle of their searches.
//
//   ListingCache::find       the slot that lists a directory, or -1
//   ListingCache::use        counts a slot as used now
//   ListingCache::byToken    the slot whose listing a token names, now used, or -1
//   ListingCache::add        a slot for a new listing, with storage of its size
//   ListingCache::adopt      a slot for a new listing in storage made elsewhere
//   ListingCache::drop       drops a directory's listing and those below it
//   ListingCache::fill       a slot's listing as the DOS services see it
//   lastComponentAt          where the last component of a directory starts
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "dos/drive.h"

namespace dos {

// Where the last component of a canonical directory (`length` bytes) starts,
// after its "\"; a 0x5C that is the second byte of a pair is no separator.
size_t lastComponentAt(const char* dir, size_t length);

class ListingCache {
 public:
  // More than the directories of the deepest DOS path (the root and 32
  // levels), so that the searches of a walk's ancestors stay cached.
  static constexpr int kSlots = 64;

  // Called before slot `slot` is emptied (dropped, or its storage taken for
  // another listing), for what the drive keeps of the slot beside it; not
  // when the cache itself goes, as the drive is going then too.
  using Release = void (*)(void* context, int slot);

  // `budget`: the bytes all listings may hold, unless one alone is larger.
  // `extraBytes`: the size of the drive's record per entry (at most 8-byte
  // aligned; 0 for none).
  ListingCache(size_t budget, size_t extraBytes, Release release = nullptr, void* context = nullptr);
  ~ListingCache();
  ListingCache(const ListingCache&) = delete;
  ListingCache& operator=(const ListingCache&) = delete;

  // The slot listing `dir` (canonical), or -1. Not counted as a use.
  int find(const char* dir);
  void use(int slot) { lastUses_[slot] = ++clock_; }
  int byToken(uint32_t token) {
    // The token carries its slot; the serial above it tells a slot's
    // listing from the ones it held before.
    const int i = static_cast<int>(token % kSlots);
    if (token == 0 || tokens_[i] != token) return -1;
    use(i);
    return i;
  }

  // A slot for `count` entries and `poolBytes` bytes of pool of the
  // directory `dir` (canonical, not held yet, and not a name from this
  // cache: making room may free that), with a fresh token; its entries,
  // records and pool are the caller's to fill. `sortedFrom` is the
  // listing's, as in Listing. -1 when no storage could be had.
  int add(const char* dir, size_t count, size_t poolBytes, int sortedFrom);
  // The same for a listing whose entries, records and pool were filled
  // elsewhere, in storage of malloc(3) that the cache takes (and frees, on
  // failure too): a huge listing is not copied, so not held twice. -1 when
  // no slot could be had.
  int adopt(const char* dir, size_t count, int sortedFrom, DirEntry* entries, void* extras, char* pool,
            size_t poolBytes);
  // Drops the listings of `dir` and of every directory below it.
  void drop(const char* dir);

  void fill(int slot, Listing* out) const {
    const Slot& s = slots_[slot];
    out->entries = s.entries;
    out->count = s.count;
    out->sortedFrom = s.sortedFrom;
    out->token = s.token;
  }
  DirEntry* entries(int slot) const { return slots_[slot].entries; }
  int count(int slot) const { return slots_[slot].count; }
  template <typename T>
  T* extras(int slot) const {
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= kAlign);
    return reinterpret_cast<T*>(slots_[slot].extras);
  }
  char* pool(int slot) const { return slots_[slot].pool; }
  const char* dir(int slot) const { return slots_[slot].dir; }
  size_t dirLength(int slot) const { return slots_[slot].dirLength; }
  bool used(int slot) const { return slots_[slot].block != nullptr; }
  uint64_t lastUse(int slot) const { return lastUses_[slot]; }

  size_t bytesHeld() const { return held_; }
  size_t peakBytesHeld() const { return peakHeld_; }
  size_t budget() const { return budget_; }

 private:
  static constexpr size_t kAlign = 8;
  struct Slot {
    unsigned char* block = nullptr;  // all of the listing (or its name); null when the slot is free
    void* adopted[3] = {};           // storage taken over, if any
    size_t bytes = 0;
    DirEntry* entries = nullptr;
    int count = 0;
    int sortedFrom = -1;
    void* extras = nullptr;
    char* pool = nullptr;
    const char* dir = nullptr;
    size_t dirLength = 0;
    uint32_t token = 0;
  };

  static uint32_t hashOf(const char* dir, size_t length);
  bool holds(int slot, const char* dir, size_t length) const;
  bool onTheWayTo(const Slot& slot, const char* dir, size_t length) const;
  int makeRoom(const char* dir, size_t length, size_t need);
  void take(int slot, const char* dir, size_t length, unsigned char* block, size_t bytes);
  void forget(int slot);

  const size_t budget_;
  const size_t extraBytes_;
  const Release release_;
  void* const context_;
  Slot slots_[kSlots];
  // Every path resolution asks for the chain of ancestors, so the slots are
  // told apart by a hash (kept apart from the slots, in one short array)
  // before their names are compared.
  uint32_t hashes_[kSlots] = {};  // of each used slot's directory; 0 when free
  uint32_t tokens_[kSlots] = {};  // each used slot's token; 0 when free
  // Making room looks at every slot's age; 0 when free.
  uint64_t lastUses_[kSlots] = {};
  static_assert(kSlots == 64, "one bit of usedSlots_ a slot");
  uint64_t usedSlots_ = 0;
  static constexpr int kRecent = 4;
  int recent_[kRecent] = {};  // the slots found last, newest first
  uint64_t clock_ = 0;
  // A token is a serial times kSlots plus the slot; serial 0 is never given,
  // so no token is 0.
  static constexpr uint32_t kSerials = UINT32_MAX / kSlots;
  uint32_t nextSerial_ = 1;
  size_t held_ = 0;
  size_t peakHeld_ = 0;
};

}  // namespace dos
