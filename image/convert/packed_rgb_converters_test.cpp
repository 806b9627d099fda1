/*
 * Checks the packed converters through LImageBuffer::ConvertFrom, so format lookup and row kernels
 * are exercised together. One test compares whole stores of random pixels with ReferencePixel, a
 * second model of the format rules that shares no code with the converters. The others use round
 * trips, hand-worked pixels and an odd-width YUYV row. Destinations are given known content before
 * a conversion wherever old bytes matter, because format 4 keeps its bit 15 and row padding has to
 * survive.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "image/buffer/image_buffer.h"
#include "tests/support/image_buffers_for_testing.h"

namespace {

using tarvel::test::AllocateForTesting;
using tarvel::test::FillStoreRandom;
using tarvel::test::PlaneRowBytes;
using tarvel::test::SetPlaneRowBytes;
using tarvel::test::StoreBytes;

// Valid for ids 0-6 only, since the id indexes the table directly; a caller holding another format
// has to supply the size itself, as ConvertOnePixel does for ids above 6.
uint32_t BytesPerPixel(int32_t id) {
  constexpr uint32_t kBytes[] = {4, 3, 2, 2, 2, 4, 3};
  return kBytes[id];
}

// A field of n bits widened to 8 by repeating its top bits.
uint32_t Widen(uint32_t field, int bits) {
  // Five bits: 16 gives 128 | 4 = 132 and 31 gives 248 | 7 = 255. Any other value of bits is taken
  // as six: 32 gives 128 | 2 = 130.
  return bits == 5 ? (field << 3 | field >> 2) : (field << 2 | field >> 4);
}

// The destination pixel of one pair, written from the rules of each format's fields rather than
// through 8-bit channels: `from` is the source pixel's bytes, `to` the destination's bytes, which
// it overwrites (it reads them first for format 4's bit 15).
void ReferencePixel(int32_t fromId, const uint8_t* from, int32_t toId, uint8_t* to) {
  // Callers pass two different ids from 0-6; the 16-bit branch below has no case for equal ids.
  const bool from16 = fromId >= 2 && fromId <= 4;
  const uint32_t word = from16 ? uint32_t(from[0] | from[1] << 8) : 0;
  // 16-bit to 16-bit first: fields move without passing through 8 bits.
  if (from16 && toId >= 2 && toId <= 4) {
    uint32_t out = 0;
    // Formats 3 and 4 have the same layout, so the word moves whole and bit 15 comes from the
    // source, even when the destination is format 4.
    if ((fromId == 3 && toId == 4) || (fromId == 4 && toId == 3)) {
      out = word;
    } else if (fromId == 2) {  // R5 G6 B5 -> R5 G5 B5
      // Green loses its lowest bit. For pure green 0x07E0, 63 >> 1 is 31, giving 0x03E0, and
      // format 3 adds bit 15 for 0x83E0.
      out = (word >> 11) << 10 | ((word >> 5 & 63) >> 1) << 5 | (word & 31);
      // Format 2 has no alpha and so counts as opaque in format 3, while format 4 takes bit 15
      // from the high byte already in the destination.
      out |= toId == 3 ? 0x8000 : uint32_t(to[1] & 0x80) << 8;
    } else {  // R5 G5 B5 -> R5 G6 B5
      // Green gains a sixth bit copied from its own top bit: 16 becomes 33, the same as widening
      // to 132 and keeping the top six bits. Bit 15 of the source is dropped.
      const uint32_t g5 = word >> 5 & 31;
      out = (word >> 10 & 31) << 11 | (g5 << 1 | g5 >> 4) << 5 | (word & 31);
    }
    to[0] = uint8_t(out);
    to[1] = uint8_t(out >> 8);
    return;
  }
  // Alpha starts opaque and is replaced only by formats that carry one: the fourth byte of 0 and
  // 5, or bit 15 of 3.
  uint32_t r = 0, g = 0, b = 0, a = 255;
  switch (fromId) {
    case 0:
      b = from[0], g = from[1], r = from[2], a = from[3];
      break;
    case 1:
      b = from[0], g = from[1], r = from[2];
      break;
    case 5:
      r = from[0], g = from[1], b = from[2], a = from[3];
      break;
    case 6:
      r = from[0], g = from[1], b = from[2];
      break;
    case 2:
      r = Widen(word >> 11, 5), g = Widen(word >> 5 & 63, 6), b = Widen(word & 31, 5);
      break;
    default:
      r = Widen(word >> 10 & 31, 5), g = Widen(word >> 5 & 31, 5), b = Widen(word & 31, 5);
      // Only format 3 gives bit 15 a meaning; in format 4 the pixel is opaque whether the bit is
      // set or clear.
      a = fromId == 3 && (word & 0x8000) == 0 ? 0 : 255;
      break;
  }
  uint32_t out = 0;
  switch (toId) {
    case 0:
      to[0] = uint8_t(b), to[1] = uint8_t(g), to[2] = uint8_t(r), to[3] = uint8_t(a);
      return;
    case 1:
      to[0] = uint8_t(b), to[1] = uint8_t(g), to[2] = uint8_t(r);
      return;
    case 5:
      to[0] = uint8_t(r), to[1] = uint8_t(g), to[2] = uint8_t(b), to[3] = uint8_t(a);
      return;
    case 6:
      to[0] = uint8_t(r), to[1] = uint8_t(g), to[2] = uint8_t(b);
      return;
    case 2:
      out = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
      break;
    case 3:
      // Comparing with 128 tests the top bit of alpha, so 127 clears bit 15 and 128 sets it.
      out = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3 | (a >= 128 ? 0x8000 : 0);
      break;
    case 4:
      // The old high byte has to be read here, before the two stores after the switch overwrite
      // it.
      out = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3 | uint32_t(to[1] & 0x80) << 8;
      break;
  }
  to[0] = uint8_t(out);
  to[1] = uint8_t(out >> 8);
}

// Covers 42 ordered pairs at 17 widths each, comparing the whole store rather than just the
// pixels, so a write past the end of a row shows up as changed padding.
TEST(PackedRgbConvertersTest, EveryPairMatchesTheFieldRulesAtWidthsOneToSeventeen) {
  // A fixed seed makes the generator yield the same sequence on every run, so a failure can be
  // repeated.
  std::mt19937 random(42);
  for (int32_t from = 0; from <= 6; ++from) {
    for (int32_t to = 0; to <= 6; ++to) {
      if (from == to)
        continue;
      // Small widths vary how much of a row is padding: five pixels of a 3-byte format fill 15
      // bytes and leave one over.
      for (int32_t width = 1; width <= 17; ++width) {
        SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to) + " at width " +
                     std::to_string(width));
        // Rows padded to 16 bytes: the padding must come through unchanged.
        LImageBuffer source;
        LImageBuffer destination;
        ASSERT_TRUE(AllocateForTesting(source, from, width, 3, 16));
        ASSERT_TRUE(AllocateForTesting(destination, to, width, 3, 16));
        FillStoreRandom(source, random);
        // Random destination bytes give format 4 both values of bit 15 to preserve, and make
        // overwritten padding visible.
        FillStoreRandom(destination, random);
        // Copied before the conversion, so that it holds the original padding and the old bit 15
        // values; ReferencePixel then rewrites just the pixels in place.
        std::vector<uint8_t> expected = StoreBytes(destination);
        const std::vector<uint8_t> in = StoreBytes(source);
        // The two strides are kept apart because source and destination may differ in pixel size,
        // and so in row length.
        const uint64_t inStride = source.GetFormat().rowStride;
        const uint64_t outStride = destination.GetFormat().rowStride;
        for (uint64_t y = 0; y < 3; ++y) {
          for (uint64_t x = 0; x < uint64_t(width); ++x)
            ReferencePixel(from, &in[y * inStride + x * BytesPerPixel(from)], to,
                           &expected[y * outStride + x * BytesPerPixel(to)]);
        }
        ASSERT_TRUE(destination.ConvertFrom(source));
        EXPECT_EQ(StoreBytes(destination), expected);
      }
    }
  }
}

// The middle format holds all the 8-bit channels of the outer one, so nothing is lost. From 24 to
// 32 bits an alpha of 255 is added and then dropped; between the two 32-bit formats alpha is
// carried across. No case passes through a 16-bit format, where narrowing would discard low bits.
TEST(PackedRgbConvertersTest, RoundTripsGiveTheBytesBack) {
  std::mt19937 random(5);
  struct Case {
    int32_t outer;
    int32_t inner;
  };
  for (const Case c :
       {Case{kImageFormatBgr24, kImageFormatBgra32}, Case{kImageFormatRgb24, kImageFormatRgba32},
        Case{kImageFormatBgra32, kImageFormatRgba32}, Case{kImageFormatBgr24, kImageFormatRgb24}}) {
    SCOPED_TRACE(std::to_string(c.outer) + " via " + std::to_string(c.inner));
    LImageBuffer original;
    LImageBuffer middle;
    LImageBuffer back;
    ASSERT_TRUE(AllocateForTesting(original, c.outer, 13, 4));
    ASSERT_TRUE(AllocateForTesting(middle, c.inner, 13, 4));
    ASSERT_TRUE(AllocateForTesting(back, c.outer, 13, 4));
    FillStoreRandom(original, random);
    ASSERT_TRUE(middle.ConvertFrom(original));
    ASSERT_TRUE(back.ConvertFrom(middle));
    // Compares pixel bytes only, 39 per row for a 3-byte format, since padding is not carried from
    // one buffer to another.
    const uint64_t rowBytes = 13 * BytesPerPixel(c.outer);
    EXPECT_EQ(PlaneRowBytes(back, ImagePlane::kMain, rowBytes),
              PlaneRowBytes(original, ImagePlane::kMain, rowBytes));
  }
}

// One pixel of `fromId` with the given bytes converted into a destination of `toId` whose pixel
// held `seed` before.
std::vector<uint8_t> ConvertOnePixel(int32_t fromId,
                                     const std::vector<uint8_t>& bytes,
                                     int32_t toId,
                                     const std::vector<uint8_t>& seed,
                                     int32_t width = 1) {
  LImageBuffer source;
  LImageBuffer destination;
  // EXPECT is used because the ASSERT macros return without a value, which a function returning a
  // vector cannot do.
  EXPECT_TRUE(AllocateForTesting(source, fromId, width, 1));
  EXPECT_TRUE(AllocateForTesting(destination, toId, width, 1));
  // Ids above 6 are counted at 2 bytes per pixel, which suits YUYV.
  const uint64_t outBytes = uint64_t(width) * (toId <= 6 ? BytesPerPixel(toId) : 2);
  // The row length comes from the vector and not from the width, so a three-pixel YUYV row can
  // supply all 8 bytes of its two groups.
  SetPlaneRowBytes(source, ImagePlane::kMain, bytes.size(), bytes);
  // The seed has to be in place before ConvertFrom, which reads it when writing format 4.
  SetPlaneRowBytes(destination, ImagePlane::kMain, seed.size(), seed);
  EXPECT_TRUE(destination.ConvertFrom(source));
  return PlaneRowBytes(destination, ImagePlane::kMain, outBytes);
}

TEST(PackedRgbConvertersTest, PointValues) {
  struct Case {
    const char* what;
    int32_t from;
    std::vector<uint8_t> source;
    int32_t to;
    std::vector<uint8_t> seed;
    std::vector<uint8_t> expected;
  };
  const std::vector<uint8_t> zero4 = {0, 0, 0, 0};
  // 16-bit pixels are listed low byte first. In the RGBA to 1555 case red 255 becomes 31 << 10 =
  // 0x7C00, alpha 128 adds 0x8000, and 0xFC00 is stored as 0x00, 0xFC.
  const Case cases[] = {
      {"565 green", 2, {0xE0, 0x07}, 0, zero4, {0, 255, 0, 255}},
      {"565 red", 2, {0x00, 0xF8}, 0, zero4, {0, 0, 255, 255}},
      {"565 white", 2, {0xFF, 0xFF}, 0, zero4, {255, 255, 255, 255}},
      {"565 red into RGBA", 2, {0x00, 0xF8}, 5, zero4, {255, 0, 0, 255}},
      {"alpha 127 into 1555", 0, {0, 0, 0, 127}, 3, {0xFF, 0xFF}, {0x00, 0x00}},
      {"alpha 128 into 1555", 0, {0, 0, 0, 128}, 3, {0x00, 0x00}, {0x00, 0x80}},
      {"RGBA alpha 128 into 1555", 5, {0xFF, 0, 0, 128}, 3, {0, 0}, {0x00, 0xFC}},
      {"1555 bit 15 clear", 3, {0xFF, 0x7F}, 0, zero4, {255, 255, 255, 0}},
      {"1555 bit 15 clear into RGBA", 3, {0xFF, 0x7F}, 5, zero4, {255, 255, 255, 0}},
      {"1555 bit 15 set", 3, {0x00, 0x80}, 0, zero4, {0, 0, 0, 255}},
      {"555 bit 15 clear is opaque", 4, {0x1F, 0x00}, 0, zero4, {255, 0, 0, 255}},
      {"555 into 1555 keeps bit 15 clear", 4, {0x1F, 0x00}, 3, {0xFF, 0xFF}, {0x1F, 0x00}},
      {"555 into 1555 keeps bit 15 set", 4, {0x1F, 0x80}, 3, {0, 0}, {0x1F, 0x80}},
      {"BGRA into 555 keeps the seeded bit 15", 0, {0, 0, 0, 0}, 4, {0x00, 0x80}, {0x00, 0x80}},
      {"BGR into 555 keeps a clear bit 15", 1, {255, 255, 255}, 4, {0, 0}, {0xFF, 0x7F}},
      {"565 into 1555 sets bit 15", 2, {0xE0, 0x07}, 3, {0, 0}, {0xE0, 0x83}},
      {"BGR into 1555 sets bit 15", 1, {0, 0, 0}, 3, {0, 0}, {0x00, 0x80}},
      // YUYV (Y0, U, Y1, V): black, white, and luma 255 whose 278 is clamped to 255.
      {"YUYV black",
       8,
       {16, 128, 16, 128},
       0,
       {9, 9, 9, 9, 9, 9, 9, 9},
       {0, 0, 0, 255, 0, 0, 0, 255}},
      {"YUYV white",
       8,
       {235, 128, 235, 128},
       1,
       {0, 0, 0, 0, 0, 0},
       {255, 255, 255, 255, 255, 255}},
      {"YUYV clamped", 8, {255, 128, 16, 128}, 2, {0, 0, 0, 0}, {0xFF, 0xFF, 0x00, 0x00}},
      {"YUYV into 1555", 8, {235, 128, 16, 128}, 3, {0, 0, 0, 0}, {0xFF, 0xFF, 0x00, 0x80}},
      {"YUYV into 555 keeps bit 15",
       8,
       {235, 128, 235, 128},
       4,
       {0x00, 0x80, 0x00, 0x00},
       {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One YUYV group holds two pixels sharing their chroma, so those cases convert a whole pair.
    const int32_t width = c.from == kImageFormatYuyv422 ? 2 : 1;
    EXPECT_EQ(ConvertOnePixel(c.from, c.source, c.to, c.seed, width), c.expected);
  }
}

// The two lumas of the last group differ on purpose, 16 at byte 0 and 235 at byte 2, so reading
// the wrong one would give black instead of white.
TEST(PackedRgbConvertersTest, YuyvOfOddWidthTakesTheLastPixelsLumaFromByteTwoOfItsPair) {
  // Three pixels: a whole black pair, then an incomplete pair whose byte 2 (which every YUYV
  // writer here fills with the last pixel's luma) says white.
  const std::vector<uint8_t> yuyv = {16, 128, 16, 128, 16, 128, 235, 128};
  // Formats 0-4 are the ones GetPackedRgbConverter offers for a YUYV source.
  for (int32_t to = 0; to <= 4; ++to) {
    SCOPED_TRACE(to);
    const uint32_t bytes = BytesPerPixel(to);
    const std::vector<uint8_t> out =
        ConvertOnePixel(kImageFormatYuyv422, yuyv, to, std::vector<uint8_t>(3 * bytes, 0), 3);
    // A fatal check, because the iterator arithmetic below needs at least one full pixel in the
    // result.
    ASSERT_EQ(out.size(), 3 * bytes);
    const std::vector<uint8_t> last(out.end() - bytes, out.end());
    const std::vector<uint8_t> first(out.begin(), out.begin() + bytes);
    // White sets every bit, alpha included. Black is all zero except for opacity: the alpha byte
    // of format 0, and bit 15 of format 3, which lies in the second byte.
    std::vector<uint8_t> white(bytes, 0xFF);
    std::vector<uint8_t> black(bytes, 0x00);
    if (to == 0)
      black[3] = 0xFF;
    if (to == 3)
      black[1] = 0x80;
    if (to == 4)
      white[1] = 0x7F;  // the seeded bit 15 was clear
    EXPECT_EQ(first, black);
    EXPECT_EQ(last, white);
  }
}

}  // namespace
