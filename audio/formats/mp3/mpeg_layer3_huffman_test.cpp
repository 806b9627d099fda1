/*
 * Checks the Huffman code data first and then the decoder built on it. The first test looks at the
 * code words alone: they must fit their lengths, fill the code space and not prefix one another.
 * The other two act as a small encoder: they write known values with the same code tables, keep
 * the expected list alongside, and compare it with what DecodeMpegLayer3Spectrum returns. An error
 * in the code data could cancel out in such a round trip, which is why the first test is needed.
 */
#include "audio/formats/mp3/mpeg_layer3_huffman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/formats/mp3/mpeg_layer3_bit_writer_for_testing.h"
#include "audio/formats/mp3/mpeg_layer3_huffman_codes.h"
#include "audio/formats/mp3/mpeg_layer3_tables.h"

namespace tarvel::test {
namespace {

// Every table must be a complete prefix code: a typing error in the code data breaks one of these.
TEST(MpegLayer3HuffmanCodes, EveryTableIsACompletePrefixCode) {
  std::vector<const MpegLayer3CodeTable*> tables;
  for (const MpegLayer3CodeTable& t : kMpegLayer3PairTables)
    tables.push_back(&t);
  tables.push_back(&kMpegLayer3QuadTables[0]);
  tables.push_back(&kMpegLayer3QuadTables[1]);
  for (const MpegLayer3CodeTable* t : tables) {
    if (t->size == 0)
      continue;
    // The sum of 2^-length reaches 1 when no bit pattern is left without a code. Powers of two
    // this small add up exactly in a double.
    double kraft = 0;
    std::vector<std::string> words;
    for (int i = 0; i < t->codeCount; ++i) {
      ASSERT_LT(t->codes[i], 1u << t->lengths[i]);
      kraft += 1.0 / double(1u << t->lengths[i]);
      std::string word;
      for (int b = t->lengths[i] - 1; b >= 0; --b)
        word += char('0' + ((t->codes[i] >> b) & 1));
      words.push_back(word);
    }
    EXPECT_DOUBLE_EQ(kraft, 1.0);
    for (size_t a = 0; a < words.size(); ++a) {
      for (size_t b = 0; b < words.size(); ++b) {
        if (a != b) {
          // rfind from position 0 can match only at the start, so 0 means a prefix. Indexes are
          // compared rather than words, so a duplicated code word fails too.
          EXPECT_NE(words[b].rfind(words[a], 0), 0u) << words[a] << " prefixes " << words[b];
        }
      }
    }
  }
}

const int16_t kHuffmanTestEdges[23] = {0,  4,  8,   12,  16,  20,  24,  30,  36,  44,  52, 62,
                                       74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576};

// All pairs of a table, coded with signs (x and y signed independently) and linbits (the largest
// escape among them), decode back through the lookup tables.
TEST(MpegLayer3Huffman, DecodesEveryPairOfEveryTable) {
  const int16_t* edges = kHuffmanTestEdges;
  for (int table = 1; table < kMpegLayer3PairTableCount; ++table) {
    const MpegLayer3CodeTable& t = kMpegLayer3PairTables[table];
    if (t.size == 0)
      continue;
    MpegLayer3BitWriter w;
    std::vector<int32_t> expected;
    // 288 pairs fill all 576 lines. The largest table has 256 codes, so each code is used at least
    // once and the first ones again.
    for (int pair = 0; pair < 288; ++pair) {
      const int code = pair % t.codeCount;
      int x = code / t.size;
      int y = code % t.size;
      w.Write(t.codes[code], t.lengths[code]);
      for (int k = 0; k < 2; ++k) {
        int value = k == 0 ? x : y;
        // Tables without linbits code 15 as a plain value. With linbits the escape must follow
        // each 15, even when it adds 0.
        if (t.linbits && value == 15) {
          const uint32_t mask = (1u << t.linbits) - 1;
          // With 4 linbits, pair 240 (x 15, y 0) gets the full mask, so x is 15 + 15 = 30; pair 31
          // (x 1, y 15) gets 217 & 15 = 9, so y is 24.
          const uint32_t extra = pair % 4 == k ? mask : uint32_t(pair * 7) & mask;
          w.Write(extra, t.linbits);
          value += int(extra);
        }
        // The sign comes after the escape bits, and a zero has none; the decoder takes them in
        // this order.
        if (value) {
          const bool negative = (pair >> k) & 1;
          w.Write(negative, 1);
          value = negative ? -value : value;
        }
        expected.push_back(value);
      }
    }
    const uint32_t endBit = uint32_t(w.BitCount());
    std::vector<uint8_t> bytes = w.Bytes(MpegLayer3BitStream::kPaddingBytes);
    MpegLayer3GranuleInfo info;
    info.bigValues = 288;
    info.tableSelect[0] = info.tableSelect[1] = info.tableSelect[2] = uint8_t(table);
    info.region0Count = 15;
    info.region1Count = 7;
    info.part23Length = uint16_t(endBit);
    std::vector<int32_t> values(576);
    MpegLayer3BitStream stream(bytes.data(), 0);
    EXPECT_EQ(DecodeMpegLayer3Spectrum(&stream, endBit, info, edges, 0, values.data()), 576);
    EXPECT_EQ(values, expected) << "table " << table;
  }
}

// Every quadruple of both count1 tables with mixed signs decodes back; a quadruple that runs past
// the granule's data is not part of it.
TEST(MpegLayer3Huffman, DecodesEveryQuadrupleOfBothCount1Tables) {
  for (int table = 0; table < 2; ++table) {
    const MpegLayer3CodeTable& t = kMpegLayer3QuadTables[table];
    MpegLayer3BitWriter w;
    std::vector<int32_t> expected;
    // 144 quadruples go through the 16 codes nine times.
    for (int quad = 0; quad < kMpegLayer3LinesPerGranule / 4; ++quad) {
      const int code = quad % 16;
      w.Write(t.codes[code], t.lengths[code]);
      for (int k = 0; k < 4; ++k) {
        int value = (code >> (3 - k)) & 1;
        if (value) {
          // Signs alternate within a quadruple and flip with each round of 16: code 15 gives 1,
          // -1, 1, -1 first and -1, 1, -1, 1 the next time.
          const bool negative = (quad / 16 + k) & 1;
          w.Write(negative, 1);
          value = negative ? -1 : 1;
        }
        expected.push_back(value);
      }
    }
    std::vector<uint8_t> bytes = w.Bytes(MpegLayer3BitStream::kPaddingBytes);
    MpegLayer3GranuleInfo info;
    info.count1Table = uint8_t(table);
    const uint32_t bits = uint32_t(w.BitCount());
    // The last quadruple (code 15: four ones and their signs) loses its last bit in the second run.
    for (const uint32_t endBit : {bits, bits - 1}) {
      info.part23Length = uint16_t(endBit);
      // Starting from 7 shows up a line the decoder fails to write, including those it should
      // zero.
      std::vector<int32_t> values(kMpegLayer3LinesPerGranule, 7);
      MpegLayer3BitStream stream(bytes.data(), 0);
      // The cut quadruple is dropped whole, which leaves 572 lines.
      const int lines =
          endBit == bits ? kMpegLayer3LinesPerGranule : kMpegLayer3LinesPerGranule - 4;
      EXPECT_EQ(
          DecodeMpegLayer3Spectrum(&stream, endBit, info, kHuffmanTestEdges, 0, values.data()),
          lines);
      std::vector<int32_t> want = expected;
      std::fill(want.begin() + lines, want.end(), 0);
      EXPECT_EQ(values, want) << "table " << table << ", end " << endBit;
      // The decoder has read past the shorter end by the time it drops the quadruple, yet must
      // leave the stream exactly at endBit.
      EXPECT_EQ(stream.Position(), endBit);
    }
  }
}

}  // namespace
}  // namespace tarvel::test
