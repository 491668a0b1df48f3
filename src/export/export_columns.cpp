#include "export/export_columns.h"

const char* const kColumnTitles[kColumnCount] = {
    "No.",    "Dir",    "Filename", "ext",      "Judge",  "Dir-Size", "I-Size", "Dir-Date", "Dir-Time",
    "Header-1", "Header-2", "??",   "I-Ver.",   "U-Date", "I-Size",   "Ver.",   "??",       "Password",
    "?\?\?\?-1", "Date-1", "Time-1",   "?\?\?\?-2",   "Date-2", "Time-2",   "Key-Code", "Title",
};

const HexItem kHexItems[kHexItemCount] = {
    {11, 16, 2}, {12, 18, 3}, {13, 21, 3}, {14, 24, 4}, {15, 28, 2}, {16, 30, 2}, {17, 32, 8},
    {18, 40, 4}, {19, 44, 3}, {20, 47, 3}, {21, 50, 4}, {22, 54, 3}, {23, 57, 3}, {24, 60, 4},
};

const char* maskedPassword(const uint8_t* head) {
  for (int i = 32; i < 40; ++i) {
    if (head[i] != 0) return "****************";
  }
  return "0000000000000000";
}

int32_t recordedSize(const uint8_t* head) {
  uint32_t v = static_cast<uint32_t>(head[24]) | static_cast<uint32_t>(head[25]) << 8 |
               static_cast<uint32_t>(head[26]) << 16 | static_cast<uint32_t>(head[27]) << 24;
  return static_cast<int32_t>(v);
}
