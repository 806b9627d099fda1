/*
 * Checks LImageBuffer::Blend at its end weights, in its rounding and in its refusals. Formats 0,
 * 1, 2 and 9 are blended in place and keep their format, while the others go through format 0 and
 * leave the output in it, so the first test expects two kinds of result. Comparisons use only the
 * bytes of the pixels in each row, which keeps row padding out of them. The rounding cases have
 * literal expected bytes, worked out from the truncating arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>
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

// The bytes that Blend reads and writes in each plane of a buffer of its own size.
std::vector<uint8_t> PixelBytes(const LImageBuffer& buffer) {
  const LImageFormat& format = buffer.GetFormat();
  const uint64_t width = uint64_t(format.width);
  if (format.formatId == kImageFormatYuv420) {
    std::vector<uint8_t> bytes = PlaneRowBytes(buffer, ImagePlane::kMain, width);
    for (ImagePlane plane : {ImagePlane::kU, ImagePlane::kV}) {
      // Chroma rows round up: 7 pixels give 4 bytes. The planes are joined in the order Y, U, V.
      const std::vector<uint8_t> chroma = PlaneRowBytes(buffer, plane, (width + 1) / 2);
      bytes.insert(bytes.end(), chroma.begin(), chroma.end());
    }
    return bytes;
  }
  // Two bytes is the fallback for any format not named here. It suits 5-6-5, but would cut short
  // an odd-width YUYV row, where 7 pixels fill 16 bytes and not 14; a new format may need its own
  // case.
  const uint64_t pixelBytes = format.formatId == kImageFormatBgr24 || format.formatId == 6    ? 3
                              : format.formatId == kImageFormatBgra32 || format.formatId == 5 ? 4
                                                                                              : 2;
  return PlaneRowBytes(buffer, ImagePlane::kMain, width * pixelBytes);
}

// The format-0 picture of `buffer`.
std::vector<uint8_t> BgraOf(const LImageBuffer& buffer) {
  LImageBuffer bgra;
  // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
  EXPECT_TRUE(AllocateForTesting(bgra, kImageFormatBgra32, buffer.GetFormat().width,
                                 buffer.GetFormat().height));
  EXPECT_TRUE(bgra.ConvertFrom(buffer));
  return PixelBytes(bgra);
}

// At weight 0 the result must equal the first input and at 1 the second, exactly, since the other
// term is multiplied by zero. The 7 x 5 size makes chroma rows and columns round up.
TEST(ImageBufferBlendTest, EndWeightsGiveEachInputAndOtherFormatsBecomeFormatZero) {
  std::mt19937 random(9);
  // The first four formats have their own blending loops; the remaining six take the route through
  // format 0.
  for (int32_t id : {0, 1, 2, 9, 3, 4, 5, 6, 8, 10}) {
    for (uint32_t alignment : {1u, 16u}) {
      for (float t : {0.0f, 1.0f}) {
        SCOPED_TRACE("format " + std::to_string(id) + " alignment " + std::to_string(alignment) +
                     " t " + std::to_string(t));
        LImageBuffer first;
        LImageBuffer second;
        LImageBuffer out;
        ASSERT_TRUE(AllocateForTesting(first, id, 7, 5, alignment));
        ASSERT_TRUE(AllocateForTesting(second, id, 7, 5, alignment));
        ASSERT_TRUE(AllocateForTesting(out, id, 7, 5, alignment));
        FillStoreRandom(first, random);
        FillStoreRandom(second, random);
        ASSERT_EQ(out.Blend(first, second, t), ImageResult::kDone);
        const LImageBuffer& chosen = t == 0.0f ? first : second;
        if (id == 0 || id == 1 || id == 2 || id == 9) {
          EXPECT_EQ(out.GetFormat().formatId, id);
          EXPECT_EQ(PixelBytes(out), PixelBytes(chosen));
        } else {
          // The output was allocated in the inputs' format, so this shows that the blend replaced
          // it.
          EXPECT_EQ(out.GetFormat().formatId, kImageFormatBgra32);
          // The inputs are converted before they are mixed, so the expected picture is the chosen
          // input's own conversion.
          EXPECT_EQ(PixelBytes(out), BgraOf(chosen));
        }
      }
    }
  }
}

// Each case blends a single pixel whose bytes are listed in memory order, with 5-6-5 words low
// byte first. Halving 20 and 21 gives 20.5, kept as 20, and half of 255 gives 127, so rounding to
// nearest would fail here. In the green case the other term is 672, and 1312 + 672 = 1984, or
// 0x07C0.
TEST(ImageBufferBlendTest, MixesBytesAndFieldsWithTruncation) {
  struct Case {
    const char* what;
    int32_t id;
    std::vector<uint8_t> first, second;
    float t;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {"BGRA half", 0, {10, 20, 255, 0}, {20, 21, 0, 255}, 0.5f, {15, 20, 127, 127}},
      {"BGR quarter", 1, {0, 100, 255}, {200, 0, 255}, 0.25f, {50, 75, 255}},
      // 565 red field 0xF800 halves to 0x7800 after masking; blue 31 halves to 15.
      {"565 half", 2, {0x00, 0xF8}, {0x1F, 0x00}, 0.5f, {0x0F, 0x78}},
      // Green (0x07E0) against itself at a third: 2016 x 0.6666666 truncates to 1343, which the
      // mask takes down to 1312, so the sum loses a step of the field.
      {"565 green third", 2, {0xE0, 0x07}, {0xE0, 0x07}, 1.0f / 3.0f, {0xC0, 0x07}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LImageBuffer first;
    LImageBuffer second;
    LImageBuffer out;
    ASSERT_TRUE(AllocateForTesting(first, c.id, 1, 1));
    ASSERT_TRUE(AllocateForTesting(second, c.id, 1, 1));
    ASSERT_TRUE(AllocateForTesting(out, c.id, 1, 1));
    // The picture is 1 x 1, so the pixel's byte count is also the length of its row.
    SetPlaneRowBytes(first, ImagePlane::kMain, c.first.size(), c.first);
    SetPlaneRowBytes(second, ImagePlane::kMain, c.second.size(), c.second);
    ASSERT_EQ(out.Blend(first, second, c.t), ImageResult::kDone);
    EXPECT_EQ(PixelBytes(out), c.expected);
  }
}

TEST(ImageBufferBlendTest, RefusesOtherWeightsFormatsAndSizes) {
  LImageBuffer first;
  LImageBuffer second;
  LImageBuffer out;
  ASSERT_TRUE(AllocateForTesting(first, kImageFormatBgra32, 4, 4));
  ASSERT_TRUE(AllocateForTesting(second, kImageFormatBgra32, 4, 4));
  ASSERT_TRUE(AllocateForTesting(out, kImageFormatBgra32, 4, 4));
  // NaN fails every comparison, so it is refused only because the weight is tested for being
  // inside the range and not for being outside it.
  for (float t : {-0.01f, 1.01f, NAN}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(out.Blend(first, second, t), ImageResult::kFailed);
  }
  LImageBuffer other;
  ASSERT_TRUE(AllocateForTesting(other, kImageFormatRgb565, 4, 4));
  // A differing format is refused both as an input and, in the next check, as the output; neither
  // is converted to match.
  EXPECT_EQ(out.Blend(first, other, 0.5f), ImageResult::kFailed);
  EXPECT_EQ(other.Blend(first, second, 0.5f), ImageResult::kFailed);
  LImageBuffer smaller;
  ASSERT_TRUE(AllocateForTesting(smaller, kImageFormatBgra32, 4, 3));
  EXPECT_EQ(out.Blend(first, smaller, 0.5f), ImageResult::kFailed);
  // Through format 0, the inputs' sizes must match this buffer's too.
  LImageBuffer rgba;
  LImageBuffer rgbaSmaller;
  ASSERT_TRUE(AllocateForTesting(rgba, kImageFormatRgba32, 4, 4));
  ASSERT_TRUE(AllocateForTesting(rgbaSmaller, kImageFormatRgba32, 3, 4));
  LImageBuffer rgbaOut;
  ASSERT_TRUE(AllocateForTesting(rgbaOut, kImageFormatRgba32, 4, 4));
  // Both inputs convert to format 0 at their own sizes, so the mismatch of 3 against 4 pixels in
  // width is caught after the conversion.
  EXPECT_EQ(rgbaOut.Blend(rgba, rgbaSmaller, 0.5f), ImageResult::kFailed);
  // A format that has no way into format 0 cannot be blended.
  LImageBuffer nv12[3];
  for (LImageBuffer& buffer : nv12)
    ASSERT_TRUE(AllocateForTesting(buffer, kImageFormatNv12, 4, 4));
  // All three formats agree, so the blend passes its first check and fails when it tries to
  // convert the first input.
  EXPECT_EQ(nv12[0].Blend(nv12[1], nv12[2], 0.5f), ImageResult::kFailed);
}

}  // namespace
