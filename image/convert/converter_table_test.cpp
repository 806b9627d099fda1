/*
 * Checks which format pairs convert, and what happens to the destination when a conversion
 * succeeds or is refused. The expected table is written out by hand as text, so a change to the
 * real table must be made here too. Most checks go through LImageBuffer::ConvertFrom, which tries
 * more than the table's own cells: a pair with an empty cell still converts when source to format
 * 0 and format 0 to destination both exist. Random pixels come from generators with fixed seeds,
 * so each run sees the same bytes.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "image/buffer/image_buffer.h"
#include "image/convert/image_converter.h"
#include "image/convert/vimage_yuv_functions.h"
#include "tests/support/image_buffers_for_testing.h"

namespace {

using tarvel::test::AllocateForTesting;
using tarvel::test::FillStoreRandom;
using tarvel::test::PlaneRowBytes;
using tarvel::test::StoreBytes;

// The conversion table by source (rows) and destination (columns): '=' a copy, 'R', 'Y' and 'B' a
// converter, '-' empty.
constexpr const char* kCells[kImageFormatCount] = {
    "=RRRRRR-YYY---",  // 0
    "R=RRRRR-YYY---",  // 1
    "RR=RRRR-YYY---",  // 2
    "RRR=RRR-YYY---",  // 3
    "RRRR=RR-YYY---",  // 4
    "RRRRR=R-YYY---",  // 5
    "RRRRRR=-YYY---",  // 6
    "B------=------",  // 7
    "YYYYY---=Y----",  // 8
    "YYYYY---Y=Y---",  // 9
    "YYYYY----Y=---",  // 10
    "---------Y-=--",  // 11
    "B-----------=-",  // 12
    "B------------=",  // 13
};

// Row is the source and column the destination; the '=' copies on the diagonal count as filled
// cells.
bool HasCell(int from, int to) {
  return kCells[from][to] != '-';
}

// Walks every pair and compares both the table lookup and the real conversion with the text table.
// The odd 5 x 3 size also exercises half-used chroma samples and YUYV pairs.
TEST(ConverterTableTest, ExactlyTheTablesPairsAndTheRouteThroughFormatZeroConvert) {
  std::mt19937 random(7);
  for (int from = 0; from < kImageFormatCount; ++from) {
    for (int to = 0; to < kImageFormatCount; ++to) {
      SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
      EXPECT_EQ(GetImageConverter(from, to) != nullptr, HasCell(from, to));
      LImageBuffer source;
      LImageBuffer destination;
      ASSERT_TRUE(AllocateForTesting(source, from, 5, 3));
      ASSERT_TRUE(AllocateForTesting(destination, to, 5, 3));
      FillStoreRandom(source, random);
      // From 12 to 9 the cell is empty, but [12][0] and [0][9] are filled, so the conversion
      // succeeds. From 11 nothing is routed, because [11][0] is empty.
      const bool routed = HasCell(from, 0) && HasCell(0, to);
      EXPECT_EQ(destination.ConvertFrom(source), HasCell(from, to) || routed);
      // Holds for refused pairs as well: a conversion leaves the destination's format alone.
      EXPECT_EQ(destination.GetFormat().formatId, to);
    }
  }
}

// Spells out single pairs by name, so that a wrong format constant shows up even if the numbered
// table agrees with itself. Only success or refusal is checked, not the pixels.
TEST(ConverterTableTest, NamedRoutes) {
  struct Case {
    int32_t from;
    int32_t to;
    bool converts;
  };
  const Case cases[] = {
      {kImageFormatYuyv422, kImageFormatRgba32, true},   // 8 -> 0 -> 5
      {kImageFormatYuvj420, kImageFormatYuyv422, true},  // 10 -> 0 -> 8
      {kImageFormatNv12, kImageFormatBgra32, false},     // no [11][0]
      {kImageFormatNv12, kImageFormatYuv420, true},
      {kImageFormatBgra32, kImageFormatNv12, false},
      {kImageFormatBgra32, kImageFormatOpaque32, false},
      {kImageFormat8Bit, kImageFormatBgra32, true},
      {kImageFormat4Bit, kImageFormatYuv420, true},  // 12 -> 0 -> 9
      {kImageFormatBgra32, kImageFormat8Bit, false},
      {kImageFormat4Bit, kImageFormat4Bit, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    LImageBuffer source;
    LImageBuffer destination;
    ASSERT_TRUE(AllocateForTesting(source, c.from, 4, 4));
    ASSERT_TRUE(AllocateForTesting(destination, c.to, 4, 4));
    EXPECT_EQ(destination.ConvertFrom(source), c.converts);
  }
}

// Converts YUYV to RGB24 once in a single call and once by hand through a BGRA buffer; both must
// give the same bytes. Each compared row is 7 pixels of 3 bytes, 21 in all.
TEST(ConverterTableTest, TheRouteThroughFormatZeroGivesTheTwoStepsResult) {
  std::mt19937 random(11);
  LImageBuffer yuyv;
  ASSERT_TRUE(AllocateForTesting(yuyv, kImageFormatYuyv422, 7, 5));
  FillStoreRandom(yuyv, random);
  LImageBuffer bgra;
  LImageBuffer viaBgra;
  LImageBuffer direct;
  ASSERT_TRUE(AllocateForTesting(bgra, kImageFormatBgra32, 7, 5));
  ASSERT_TRUE(AllocateForTesting(viaBgra, kImageFormatRgb24, 7, 5));
  ASSERT_TRUE(AllocateForTesting(direct, kImageFormatRgb24, 7, 5));
  ASSERT_TRUE(bgra.ConvertFrom(yuyv));
  ASSERT_TRUE(viaBgra.ConvertFrom(bgra));
  ASSERT_TRUE(direct.ConvertFrom(yuyv));
  // The rows only: the padding after them is not written.
  EXPECT_EQ(PlaneRowBytes(direct, ImagePlane::kMain, 7 * 3),
            PlaneRowBytes(viaBgra, ImagePlane::kMain, 7 * 3));
}

TEST(ConverterTableTest, RefusesOtherSizesAndInvalidBuffersWithoutTouchingTheDestination) {
  std::mt19937 random(3);
  LImageBuffer source;
  ASSERT_TRUE(AllocateForTesting(source, kImageFormatYuv420, 6, 4));
  FillStoreRandom(source, random);
  // The 4:2:0 source can reach each of these formats at its own size, so the refusals below come
  // from the size alone.
  for (int32_t to : {kImageFormatBgra32, kImageFormatRgb565, kImageFormatYuv420,
                     kImageFormatYuvj420, kImageFormatYuyv422, kImageFormatRgb24}) {
    // The 6 x 4 source meets a destination that differs in width only, in height only, and in
    // both.
    for (const auto& size : {std::pair{5, 4}, std::pair{6, 3}, std::pair{7, 5}}) {
      SCOPED_TRACE(std::to_string(to) + " at " + std::to_string(size.first) + "x" +
                   std::to_string(size.second));
      LImageBuffer destination;
      ASSERT_TRUE(AllocateForTesting(destination, to, size.first, size.second));
      FillStoreRandom(destination, random);
      // The snapshot covers the whole store, padding included, so a stray write outside the rows
      // would show too.
      const std::vector<uint8_t> before = StoreBytes(destination);
      const LImageFormat formatBefore = destination.GetFormat();
      EXPECT_FALSE(destination.ConvertFrom(source));
      EXPECT_EQ(StoreBytes(destination), before);
      EXPECT_EQ(destination.GetFormat(), formatBefore);
    }
  }

  // A destination without a format must not take on the source's format or gain a store.
  LImageBuffer empty;  // format -1
  EXPECT_FALSE(empty.ConvertFrom(source));
  EXPECT_EQ(empty.GetFormat().formatId, kImageFormatNone);
  EXPECT_EQ(empty.GetStore(), nullptr);

  LImageBuffer destination;
  ASSERT_TRUE(AllocateForTesting(destination, kImageFormatBgra32, 6, 4));
  FillStoreRandom(destination, random);
  const std::vector<uint8_t> before = StoreBytes(destination);
  LImageBuffer noSource;
  EXPECT_FALSE(destination.ConvertFrom(noSource));
  // Unlike the buffer before it, this one had a matching format and size; what it lacks is pixels
  // to read.
  LImageBuffer released;
  ASSERT_TRUE(AllocateForTesting(released, kImageFormatBgra32, 6, 4));
  released.ReleaseStore();
  EXPECT_FALSE(destination.ConvertFrom(released));
  EXPECT_EQ(StoreBytes(destination), before);
}

// Releasing the store keeps the format and size, which is what the conversion needs to create a
// new one. The fill colour 0xFF102030 is alpha, red, green, blue, so it reads back from BGRA
// memory as 0x30, 0x20, 0x10, 255. The RGB24 source carries no alpha, so the 255 comes from the
// converter.
TEST(ConverterTableTest, ADestinationWithoutAStoreGetsOneAndIsFilled) {
  LImageBuffer source;
  ASSERT_TRUE(AllocateForTesting(source, kImageFormatRgb24, 3, 2));
  ASSERT_EQ(source.Fill(nullptr, 0xFF102030), ImageResult::kDone);
  LImageBuffer destination;
  ASSERT_TRUE(AllocateForTesting(destination, kImageFormatBgra32, 3, 2));
  destination.ReleaseStore();
  ASSERT_TRUE(destination.ConvertFrom(source));
  const uint8_t* pixel = destination.GetPlane();
  ASSERT_NE(pixel, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{0x30, 0x20, 0x10, 255}));
}

TEST(ConverterTableTest, ConvertersRefuseStridesShorterThanARow) {
  LImageBuffer source;
  ASSERT_TRUE(AllocateForTesting(source, kImageFormatBgra32, 5, 2));
  struct Case {
    int32_t id;
    uint64_t stride;
  };
  // One byte short of a row each (YUYV rows hold whole pairs: 12 bytes for 5 pixels).
  for (const Case& c : {Case{kImageFormatBgr24, 14}, Case{kImageFormatRgb565, 9},
                        Case{kImageFormatYuyv422, 11}, Case{kImageFormatRgba32, 19}}) {
    SCOPED_TRACE(c.id);
    LImageBuffer destination;
    // The allocation itself accepts the short stride, which leaves the refusal to the converters.
    ASSERT_TRUE(destination.AllocateStore(LImageFormat::Make(c.id, 5, 2), c.stride, 0, 0));
    // The short plane is tried first as the one written, then as the one read, since each side has
    // its own check.
    EXPECT_FALSE(destination.ConvertFrom(source));
    EXPECT_FALSE(source.ConvertFrom(destination));
  }
}

// Expects an environment where the lookup finds no vImage functions. The lookup runs before the
// question, so that the answer reflects a search that has been made.
TEST(ConverterTableTest, NoPlatformYuvFunctionsAreFound) {
  LookUpVImageYuvFunctions();
  EXPECT_FALSE(HasVImageYuvFunctions());
}

}  // namespace
