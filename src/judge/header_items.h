// The readers that take items from places other than the judge's fixed
// tests, and the two byte routines that every test uses.
//
//   checkSize        sizeVerdict from the size a header records
//   searchVersion    ver from the text after a marker, streaming the file
//   printableCopy    innerVer from head bytes, unprintable ones filled
//   compareBytes / copyBytes
#pragma once

#include <cstddef>
#include <cstdint>

// -1, 0 or 1 by the first differing byte, compared as unsigned.
int compareBytes(const void* a, const void* b, size_t count);
void copyBytes(void* dest, const void* src, size_t count);

// verdict: 3 bytes. dirSize from the find record, recorded from the header.
void checkSize(char* verdict, const char* fullPath, uint32_t dirSize, uint32_t recorded);

// ver: 6 bytes. start may lie before the file's start or past its end.
void searchVersion(char* ver, const char* fullPath, int64_t start, const char* marker,
                   int chars);

// dest: count + 1 bytes.
void printableCopy(char* dest, const uint8_t* src, size_t count, char fill);
