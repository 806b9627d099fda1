#pragma once

#include <cstdint>

// The Huffman code tables of MPEG audio Layer III as the standard gives them: one code word per
// value, read most significant bit first. Constant data shared by every decoder and by the
// test-side encoder; any thread.
struct MpegLayer3CodeTable {
  // Values per dimension: a pair table codes x and y in 0..size-1 (code index x * size + y); a
  // quadruple table (size 2) codes v, w, x, y in 0..1 (code index v * 8 + w * 4 + x * 2 + y).
  // 0: the table codes nothing and all its values are zero.
  uint8_t size;
  // Code words in `codes` and `lengths`: size x size for a pair table, 16 for a quadruple table.
  uint16_t codeCount;
  // Extra bits after an x or y of 15 (pair tables 16 to 31).
  uint8_t linbits;
  const uint16_t* codes;
  const uint8_t* lengths;
};

inline constexpr int kMpegLayer3PairTableCount = 32;

// The 32 pair tables by table_select. Tables 0, 4 and 14 code nothing.
extern const MpegLayer3CodeTable kMpegLayer3PairTables[kMpegLayer3PairTableCount];
// The count1 quadruple tables A and B by count1table_select.
extern const MpegLayer3CodeTable kMpegLayer3QuadTables[2];
