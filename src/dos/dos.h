// The MS-DOS services the rest of the program calls, provided on the host.
//
//   findFirst / findNext        directory search (4Eh/4Fh) into a 43-byte find record
//   findFirstDirectory          the same search for subdirectories alone
//   currentDrive / currentDirectory / setCurrentDirectory   (19h, 47h, 3Bh)
//   openRead / openFound / readFoundHead / createNew / readFile / writeFile / seekFile / closeFile / closeAllFiles
//   openHostFile / fileSize     a host file beside the drives, and the size of an open file
//   foundHostPath               where the host keeps what a search found
//   removeFile
//   allocationInfo / absoluteRead   (1Ch, INT 25h)
//
// Paths are Shift-JIS DOS paths ("C:\SUB\FILE.TXT", relative ones against the
// drive's current directory); single-byte letters are upper-cased before use,
// as DOS does. Every call reports failure by its result; none throws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/byte_reader.h"

namespace dos {

inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;
inline constexpr uint8_t kAttrAll = 0xFF;

// The DOS find record: 21 bytes of search state, attribute, time, date, size
// and the NUL-terminated "NAME.EXT".
struct FindRecord {
  uint8_t bytes[43];

  uint8_t attribute() const { return bytes[21]; }
  uint16_t time() const { return ByteReader::le16<22>(bytes); }
  uint16_t date() const { return ByteReader::le16<24>(bytes); }
  uint32_t size() const { return ByteReader::le32<26>(bytes); }
  const char* name() const { return reinterpret_cast<const char*>(bytes + 30); }
};
static_assert(sizeof(FindRecord) == 43);

// Find First File: true when an entry matches `pattern` (DOS wildcards) and
// the attribute mask; the record then holds it and the state for findNext.
// When false, lastHostError (host_error.h) is the host's errno where the
// directory is there but cannot be read, 0 otherwise.
bool findFirst(const char* pattern, uint8_t attrMask, FindRecord* record);
// findFirst with kAttrAll that passes over every entry but the
// directories, for a walk that looks for its subdirectories: findNext goes
// on the same way. The directories come in the order findFirst gives them.
bool findFirstDirectory(const char* pattern, FindRecord* record);
// Find Next File: the next match of the search held in `record`.
bool findNext(FindRecord* record);

// Get Current Drive: 0 for A:, 1 for B:, ...
int currentDrive();
// Get Current Directory of `drive` (0 the current drive, 1 A:, 2 B:, ...): the
// directory without drive and leading backslash ("" at the root, "JUST5\SUB"),
// at most 63 characters and a NUL. False when the drive cannot be used.
bool currentDirectory(int drive, char out[64]);
// Set Current Directory of the drive named in `path` (or the current drive);
// the current drive stays. False when the path names no directory.
bool setCurrentDirectory(const char* path);

using Handle = int;
inline constexpr Handle kNoHandle = -1;

// Opens an existing file for reading. Only regular files open; nothing that
// could block (FIFOs, devices) and no directory.
Handle openRead(const char* path);
// Opens a regular host file by its host path, outside every drive, for
// reading (the version list beside an installed program); nothing that
// could block. Reads end at the size it had when opened.
Handle openHostFile(const char* hostPath);
// The size of an open file as it was when opened; false for no handle.
bool fileSize(Handle handle, uint32_t* size);
// Opens the file that findFirst or findNext has just put in `record`, from
// the listing the search holds, without resolving a path again. `path` names
// the same file; it is opened by path when that listing has been dropped.
Handle openFound(const FindRecord& record, const char* path);
// Opens what openFound opens, reads up to `count` bytes from its start and
// closes it, without taking a handle past the check that one is free: the
// bytes read, or -1 when it does not open.
long readFoundHead(const FindRecord& record, const char* path, void* buffer, size_t count);
// The host path of the entry that findFirst or findNext has just put in
// `record`, from the listing the search holds; false when the drive keeps
// no host files (a disk image), for "." and "..", when that listing has been
// dropped or when the path does not fit in `cap` bytes with its NUL.
bool foundHostPath(const FindRecord& record, char* out, size_t cap);
// Creates a new file for writing; fails when any entry of that name exists,
// so an existing file is never replaced.
Handle createNew(const char* path);
// Bytes read (0 at the end), or -1 on an error.
long readFile(Handle handle, void* buffer, size_t count);
// Reads on after partial reads until `count` bytes, the end or an error;
// the bytes read.
size_t readUpTo(Handle handle, void* buffer, size_t count);
// Bytes written, or -1 on an error; fewer than `count` when the host
// refused the rest. Then lastHostError (host_error.h) holds the host's
// errno, or ENOSPC where the host gave none.
long writeFile(Handle handle, const void* buffer, size_t count);
// Moves to an absolute offset; false on an error.
bool seekFile(Handle handle, uint32_t offset);
// False when the host refused to close a file written through it (its
// errno in lastHostError); the handle is free either way.
bool closeFile(Handle handle);
// Closes every open handle (when drives are unmounted and at the end).
void closeAllFiles();
bool removeFile(const char* path);

// Get Allocation Information: drive 0 the current drive, 1 A:, ...
struct AllocationInfo {
  uint8_t sectorsPerCluster;
  uint8_t mediaByte;
  uint16_t clusters;
  uint16_t bytesPerSector;
};
bool allocationInfo(int drive, AllocationInfo* info);
// Absolute Disk Read of one logical sector; drive counted from 0 (A:). The
// buffer must hold bytesPerSector bytes of the drive.
bool absoluteRead(int drive, uint32_t sector, void* buffer, size_t bufferSize);

}  // namespace dos
