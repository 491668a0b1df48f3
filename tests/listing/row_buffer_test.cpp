// The row fields, which read and store whole words, against printf and a
// plain copy over random field contents: NULs anywhere or nowhere, bytes
// from 0x80, and junk after the NUL that must never show.
#include "listing/row_buffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr int kRounds = 500;
constexpr size_t kAt = 24;  // where the field goes in the row

// A field's array: NULs anywhere (or, one time in four, none at all),
// bytes from 0x80 and plain ones.
template <size_t N>
void randomText(std::mt19937& random, char (&text)[N]) {
  const bool terminated = random() % 4 != 0;
  for (char& c : text) {
    switch (random() % 8) {
      case 0:
        c = terminated ? '\0' : 'x';
        break;
      case 1:
        c = static_cast<char>(0x80 + random() % 0x80);
        break;
      default:
        c = static_cast<char>(0x20 + random() % 0x5F);
    }
  }
}

template <size_t N>
std::string hexOf(const char (&text)[N]) {
  std::string out;
  char cell[4];
  for (char c : text) {
    std::snprintf(cell, sizeof cell, "%02X ", static_cast<uint8_t>(c));
    out += cell;
  }
  return out;
}

// printf's forms of the fields, and the plain copy of a text's first bytes.
template <size_t W, size_t N>
std::string plainLeft(const char (&text)[N]) {
  char out[W + 1];
  std::snprintf(out, sizeof out, "%-*.*s", static_cast<int>(W), static_cast<int>(W), text);
  return std::string(out, W);
}
template <size_t W, size_t N>
std::string plainRight(const char (&text)[N]) {
  char out[W + 1];
  std::snprintf(out, sizeof out, "%*.*s", static_cast<int>(W), static_cast<int>(W), text);
  return std::string(out, W);
}
std::string plainFirst(const char* text, size_t count, size_t width) {
  std::string out;
  for (size_t i = 0; i < count && i < width; ++i) out += text[i];
  return out;
}

// Runs `put` at kAt in a row full of marks: it must end `width` on, put
// `want` there and leave the bytes before the field alone.
template <typename Put>
void expectPiece(Put put, size_t width, const std::string& want) {
  RowBuffer row;
  std::memset(row.bytes, '#', sizeof row.bytes);
  char* end = put(row.bytes + kAt);
  ASSERT_EQ(static_cast<size_t>(end - row.bytes), kAt + width);
  EXPECT_EQ(std::string(row.bytes + kAt, width), want);
  EXPECT_EQ(std::string(row.bytes, kAt), std::string(kAt, '#'));
}

template <size_t W, size_t N>
void fieldsAgree(std::mt19937& random) {
  for (int round = 0; round < kRounds; ++round) {
    char text[N];
    randomText(random, text);
    SCOPED_TRACE("W " + std::to_string(W) + " N " + std::to_string(N) + ": " + hexOf(text));
    expectPiece([&](char* p) { return row::left<W>(p, text); }, W, plainLeft<W>(text));
    expectPiece([&](char* p) { return row::right<W>(p, text); }, W, plainRight<W>(text));

    const row::Words words = row::loadField<W>(text);
    char both[16];
    dos::storeWord(both, words.lo);
    dos::storeWord(both + 8, words.hi);
    const size_t length = strnlen(text, W);
    EXPECT_EQ(words.length, length);
    EXPECT_EQ(std::string(both, 16), std::string(text, length) + std::string(16 - length, ' '));
    if (::testing::Test::HasFailure()) return;  // one failing input is enough to read
  }
}

template <size_t W, size_t N>
void firstAgrees(std::mt19937& random) {
  for (int round = 0; round < kRounds; ++round) {
    char text[N];
    randomText(random, text);
    const size_t count = random() % (W + 4);
    SCOPED_TRACE("W " + std::to_string(W) + " N " + std::to_string(N) + " count " + std::to_string(count) +
                 ": " + hexOf(text));
    const size_t width = count < W ? count : W;
    expectPiece([&](char* p) { return row::first<W>(p, text, count); }, width, plainFirst(text, count, W));
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(RowBuffer, FieldsAgreeWithPrintf) {
  std::mt19937 random(2024);
  // The widths and arrays of the rows, and the edges of the two words.
  fieldsAgree<2, 3>(random);
  fieldsAgree<4, 5>(random);
  fieldsAgree<5, 6>(random);
  fieldsAgree<5, 9>(random);
  fieldsAgree<8, 9>(random);
  fieldsAgree<8, 11>(random);
  fieldsAgree<10, 11>(random);
  fieldsAgree<1, 1>(random);
  fieldsAgree<7, 7>(random);
  fieldsAgree<8, 8>(random);
  fieldsAgree<9, 9>(random);
  fieldsAgree<12, 13>(random);
  fieldsAgree<16, 16>(random);
}

TEST(RowBuffer, FirstBytesAgreeWithAPlainCopy) {
  std::mt19937 random(2025);
  firstAgrees<15, 61>(random);
  firstAgrees<16, 61>(random);
  firstAgrees<40, 61>(random);
  firstAgrees<1, 8>(random);
  firstAgrees<7, 8>(random);
  firstAgrees<8, 8>(random);
  firstAgrees<9, 16>(random);
}

// The digit pairs come from a table: every byte against printf.
TEST(RowBuffer, HexAgreesWithPrintfForEveryByte) {
  for (int value = 0; value < 256; ++value) {
    char want[3];
    std::snprintf(want, sizeof want, "%02X", value);
    expectPiece([&](char* p) { return row::hex2(p, static_cast<uint8_t>(value)); }, 2, want);
  }
}

}  // namespace
