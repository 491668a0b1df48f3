// The DOS short names of the entries of one host directory.
//
//   keptShortName   the short name a host name keeps, when it has one
//   mangledName     "LONGNA~1.TXT": the n-th mangled name of a host name
//   shortNameParts / mangledFromParts   the two above in one pass
//   keepingNames / keepingName   the host names that keep a given short name
//   ShortNamer      unique, stable names for all entries of a directory
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace dos {

// A host name is kept when, after upper-casing its single-byte letters, it
// is a valid short name: ASCII and bytes that are no UTF-8 as they are,
// UTF-8 converted to code page 932 first.
bool keptShortName(const char* hostName, size_t length, char out[13]);
// The mangled name number `n` (1, 2, ... up to 9,999,999, where larger
// ones stop): up to six bytes of the name's legal characters (fewer as the
// number grows), "~n" and the first three of the last extension.
void mangledName(const char* hostName, size_t length, int n, char out[13]);
// Both at once, each character converted once: true with the kept name, or
// false with the mangled parts (base up to six bytes, extension up to three)
// that mangledFromParts numbers as mangledName does. The base is written
// first: ext may be base + 6, over its NUL.
bool shortNameParts(const char* hostName, size_t length, char kept[13], char base[7], char ext[4]);
void mangledFromParts(const char* base, const char* ext, int n, char out[13]);

// How many host names keep the short name `shortName` (valid, upper case)
// as theirs, when that can be told from the name alone: its letters in
// either case, every other byte as it stands. No character beyond ASCII
// converts to an ASCII byte, and a mangled name holds a "~", so for an ASCII
// name without one these are all. 0 when they cannot be told: a "~", a byte
// beyond ASCII, or more than kMaxKeepingLetters letters.
inline constexpr int kMaxKeepingLetters = 8;
int keepingNames(const char* shortName);
// The `n`-th of them (0 <= n < keepingNames): bit i of n lower-cases the
// i-th letter.
void keepingName(const char* shortName, int n, char out[13]);

struct HostNameRef {
  uint32_t offset;  // into the name pool
  uint32_t length;
};
struct ShortName {
  char text[13];
};

class ShortNamer {
 public:
  // Writes out[i], the short name of names[i] (all of one directory, each in
  // `pool`). Kept names go first, in byte order of the host names; the rest
  // are mangled with the lowest free numbers, so that the same directory
  // contents always give the same names and no two collide.
  void assign(const char* pool, const HostNameRef* names, int count, ShortName* out) {
    assign(pool, names, count, out[0].text, sizeof(ShortName));
  }
  // The same, name i written at out + i * stride (13 bytes): straight into
  // records that hold a name among other fields.
  void assign(const char* pool, const HostNameRef* names, int count, char* out, size_t stride);
  // Gives back the scratch space of the last assign.
  void release();

 private:
  // A name to mangle: its parts are the key's bytes (the base zero-padded
  // to six, the extension's first two) and keyLast (its third).
  struct Pending {
    uint64_t key;       // base and the first two bytes of ext, for the sort
    uint64_t hostHigh;  // the host name's first 16 bytes, for the order
    uint64_t hostLow;   // among equal keys
    int index;
    uint8_t keyLast;  // the last byte of ext
  };
  char* textOf(int index) const { return out_ + static_cast<size_t>(index) * stride_; }
  bool insert(int index);  // false when the name is taken
  // Numbers below *result are all taken in the family of mangled name
  // `text` (number n, n > 9); nullptr when the table is too full to say.
  struct Family {
    char text[14];  // the name without its digits, then their count
    int low;        // 0: a free slot
  };
  int* familyLow(const char* text, int n);
  // The pending names of one base and extension: the first and last of
  // them (linked through groupNext_) and how many.
  struct Group {
    int first;
    int last;
    int count;
  };
  void gatherGroups();  // by a hash of the parts

  char* out_ = nullptr;
  size_t stride_ = 0;

  std::vector<int> order_;
  std::unique_ptr<Pending[]> pending_;  // the first pendingCount_ in use
  size_t pendingCapacity_ = 0;
  size_t pendingCount_ = 0;
  // Open addressing over indexes into out, -1 free; a name is compared as
  // the two words of its record.
  void clearTable(size_t size);
  std::vector<int> table_;
  size_t tableMask_ = 0;
  std::vector<Family> families_;
  std::vector<int> groupSlots_;  // open addressing over groups_, -1 free
  std::unique_ptr<Group[]> groups_;  // the first groupCount_ in use
  size_t groupCapacity_ = 0;
  size_t groupCount_ = 0;
  std::vector<int> groupNext_;     // per pending name, the next of its group
  std::vector<int> checkedGroups_;  // the groups whose names are checked
  std::vector<int> members_;        // one such group's names
  size_t familyCount_ = 0;
  bool familiesReady_ = false;
};

}  // namespace dos
