/*
 * Checks scaling from the size arithmetic up to finished pixels. The first tests take
 * FitSizeKeepAspect alone, then ScaleImageToFit, which has to produce those sizes and carry the
 * source's format details over to the destination. The later tests go a level lower, to the
 * ScaleFrom and ScaleFromBicubic members of LImageBuffer and to ScaleImageBuffer, with pictures
 * small enough for the expected pixels to be worked out by hand. Both random generators have fixed
 * seeds, so a failure repeats with the same pixels.
 */
#include "image/scale/scale_to_fit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "image/scale/scale_image_buffer.h"
#include "image/scale/swscale_scaler.h"
#include "tests/support/image_buffers_for_testing.h"

namespace {

using tarvel::test::AllocateForTesting;
using tarvel::test::FillStoreRandom;

// The side that meets its limit first sets the scale: 1920x1080 in 640x480 is limited by its width
// to a third, which gives 640x360. With 1280x720 in 1280x721 the spare row must not stretch the
// height. 1000x1 in 10x10 would have a height of 0.01, which is raised to 1.
TEST(FitSizeKeepAspect, FitsTheLongerSideAndGivesNothingForAZeroSide) {
  struct Case {
    int32_t width, height, maxWidth, maxHeight;
    FittedSize expected;
  } cases[] = {
      {1920, 1080, 640, 480, {640, 360}}, {1280, 720, 1280, 721, {1280, 720}},
      {480, 640, 400, 400, {300, 400}},   {1000, 1, 10, 10, {10, 1}},
      {0, 10, 100, 100, {0, 0}},          {10, 10, 100, 0, {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitSizeKeepAspect(c.width, c.height, c.maxWidth, c.maxHeight), c.expected)
        << c.width << "x" << c.height;
}

// The thin pictures scale to a fraction of a pixel on one side, for example 10000x1 to 100x0.01,
// and must keep one pixel there. 40x30 shows that a picture smaller than the box grows to fill it,
// and that without `keepAspect` the box itself is the size.
TEST(ScaleImageToFit, KeepsTheShapeWithinTheBoxAndAtLeastOnePixel) {
  struct Case {
    int32_t width, height, boxWidth, boxHeight;
    bool keepAspect;
    int32_t expectedWidth, expectedHeight;
  } cases[] = {
      {1000, 10, 100, 100, true, 100, 1},  {1, 10000, 100, 100, true, 1, 100},
      {10000, 1, 100, 100, true, 100, 1},  {40, 30, 100, 100, true, 100, 75},
      {40, 30, 100, 100, false, 100, 100},
  };
  for (const Case& c : cases) {
    LImageBuffer source;
    ASSERT_TRUE(AllocateForTesting(source, kImageFormatBgr24, c.width, c.height, 16));
    LImageFormat withAspect = source.GetFormat();
    LImageBuffer target;
    ASSERT_TRUE(
        ScaleImageToFit(source, target, c.boxWidth, c.boxHeight, c.keepAspect, kScaleToFitNearest));
    EXPECT_EQ(target.GetFormat().width, c.expectedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(target.GetFormat().height, c.expectedHeight) << c.width << "x" << c.height;
    EXPECT_EQ(target.GetFormat().formatId, withAspect.formatId);
  }
  // A buffer that was never allocated stands for a source without pixels; the target must then
  // report no format.
  LImageBuffer empty;
  LImageBuffer target;
  EXPECT_FALSE(ScaleImageToFit(empty, target, 10, 10, true, kScaleToFitNearest));
  EXPECT_EQ(target.GetFormat().formatId, kImageFormatNone);
}

TEST(ScaleImageToFit, CarriesResolutionAndReducedAspectAndScalesYuvBicubic) {
  std::mt19937 random(2);
  LImageBuffer source;
  ASSERT_TRUE(AllocateForTesting(source, kImageFormatYuv420, 64, 48, 16));
  FillStoreRandom(source, random);
  LImageFormat format = source.GetFormat();
  LImageBuffer tagged;
  // 32:18 has the common factor 2, so the destination must report 16:9. The tag plays no part in
  // the size: 64x48 in a 32x32 box gives 32x24 from the pixel counts alone.
  format.aspect = LRational{32, 18};
  format.horizontalResolution = 2835;
  tagged.AllocateLike(format, format.rowStride, format.uStride, format.vStride);
  ASSERT_TRUE(tagged.CopyPixels(source));
  LImageBuffer target;
  ASSERT_TRUE(ScaleImageToFit(tagged, target, 32, 32, true, kScaleToFitBicubic));
  EXPECT_EQ(target.GetFormat().width, 32);
  EXPECT_EQ(target.GetFormat().height, 24);
  EXPECT_EQ(target.GetFormat().aspect, (LRational{16, 9}));
  EXPECT_EQ(target.GetFormat().horizontalResolution, 2835u);
  // Nearest scaling takes packed pictures only.
  EXPECT_FALSE(ScaleImageToFit(tagged, target, 32, 32, true, kScaleToFitNearest));
}

TEST(ScaleFrom, NeedsOneFormatAndScalesPackedAndYuvPictures) {
  std::mt19937 random(9);
  LImageBuffer packed;
  ASSERT_TRUE(AllocateForTesting(packed, kImageFormatRgb565, 10, 6, 16));
  FillStoreRandom(packed, random);
  LImageBuffer packedTarget;
  // Leaves the target with a format and a size but no pixels, so that ScaleFrom has to allocate
  // before it can write.
  packedTarget.ReshapeLike(LImageFormat::Make(kImageFormatRgb565, 5, 3));
  packedTarget.ReleaseStore();
  ASSERT_TRUE(packedTarget.ScaleFrom(packed, nullptr));  // memory made for its format
  uint16_t in;
  uint16_t out;
  // Source pixel (3, 3) is compared with target pixel (1, 1). A 565 pixel takes 2 bytes, hence the
  // factor 2 on the column, and memcpy reads it without asking for alignment.
  memcpy(&in, packed.GetPlane() + 3 * packed.GetFormat().rowStride + 2 * 3, 2);
  memcpy(&out, packedTarget.GetPlane() + 1 * packedTarget.GetFormat().rowStride + 2 * 1, 2);
  EXPECT_EQ(in, out);  // (1 + 0.5) x 2 = 3 in both directions

  LImageBuffer yuv;
  ASSERT_TRUE(AllocateForTesting(yuv, kImageFormatYuv420, 10, 6, 16));
  FillStoreRandom(yuv, random);
  LImageBuffer yuvTarget;
  ASSERT_TRUE(AllocateForTesting(yuvTarget, kImageFormatYuv420, 20, 12, 16));
  SwscaleContextCache cache;
  EXPECT_TRUE(yuvTarget.ScaleFrom(yuv, &cache));
  EXPECT_TRUE(yuvTarget.ScaleFromBicubic(yuv, &cache));
  // The two buffers differ in format here, which neither filter bridges, whichever side is the
  // packed one.
  EXPECT_FALSE(yuvTarget.ScaleFrom(packed, &cache));
  EXPECT_FALSE(packedTarget.ScaleFromBicubic(yuv, &cache));
}

TEST(ScaleImageBuffer, DrawsASolidColourExactlyIntoAnotherFormatAndSize) {
  LImageBuffer source;
  ASSERT_TRUE(AllocateForTesting(source, kImageFormatBgr24, 7, 5, 16));
  // One colour throughout makes the result independent of the filter, since a weighted mean of
  // equal values is that value. The sizes widen the picture from 7 to 19 and shrink it from 5 rows
  // to 3.
  ASSERT_EQ(source.Fill(nullptr, 0xFF3366CC), ImageResult::kDone);
  LImageBuffer target;
  ASSERT_TRUE(AllocateForTesting(target, kImageFormatRgba32, 19, 3, 16));
  ASSERT_TRUE(ScaleImageBuffer(target, source));
  for (int y = 0; y < 3; ++y) {
    const uint8_t* row = target.GetPlane() + uint64_t(y) * target.GetFormat().rowStride;
    for (int x = 0; x < 19; ++x) {
      // 0xFF3366CC holds alpha, red, green and blue from the top byte down, so RGBA memory order
      // is 33, 66, CC, FF. The 24-bit source stores no alpha, and the target must come out opaque.
      const uint8_t expected[4] = {0x33, 0x66, 0xCC, 0xFF};
      ASSERT_EQ(0, memcmp(row + 4 * x, expected, 4)) << x << "," << y;
    }
  }
  LImageBuffer planar;
  ASSERT_TRUE(AllocateForTesting(planar, kImageFormatYuv420, 4, 4));
  EXPECT_FALSE(ScaleImageBuffer(target, planar));
}

}  // namespace
