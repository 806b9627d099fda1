/*
 * Holds the combined convert-and-scale routine against the two separate steps it replaces, byte
 * for byte, and then checks what it refuses. The reference picture comes from ConvertFrom followed
 * by ScaleImageNearest, so a change to the sampling rule or to the colour arithmetic on one side
 * only makes the first test fail.
 */
#include "image/scale/scale_yuv_nearest.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "image/scale/scale_nearest.h"
#include "tests/support/image_buffers_for_testing.h"

namespace {

using tarvel::test::AllocateForTesting;
using tarvel::test::FillStoreRandom;
using tarvel::test::PlaneRowBytes;

// Scaling in the conversion's pass gives, pixel for pixel, what converting the whole picture and
// then scaling it gives: for both ranges and both matrices, odd sizes (a last chroma column and
// row shared by one pixel), shrinking and growing, and padded strides.
TEST(ScalePlanarToBgraNearest, EqualsConvertingTheWholePictureThenScalingIt) {
  struct Case {
    int32_t width, height, toWidth, toHeight;
  };
  // In the 7 pixel wide picture column 6 reads chroma column 3, which no other column shares.
  // Growing 3 rows to 7 repeats source rows, which takes the path that copies the row above, and
  // 1x1 draws every output pixel from a single sample.
  const Case cases[] = {{7, 5, 3, 2},  {33, 19, 16, 9}, {64, 36, 50, 29},
                        {5, 3, 11, 7}, {1, 1, 4, 3},    {1280, 720, 427, 240}};
  std::mt19937 random(11);
  // The format id selects the range, video for the first and full for the second.
  for (int32_t id : {kImageFormatYuv420, kImageFormatYuvj420}) {
    for (YuvMatrix matrix : {YuvMatrix::kBt601, YuvMatrix::kBt709, YuvMatrix::kUnspecified}) {
      for (const Case& c : cases) {
        LImageBuffer frame;
        ASSERT_TRUE(AllocateForTesting(frame, id, c.width, c.height, 16));
        FillStoreRandom(frame, random);
        // The matrix is set before either route runs because it travels with the frame;
        // kUnspecified makes the routine resolve one for itself.
        frame.SetYuvMatrix(matrix);
        LImageBuffer whole;
        ASSERT_TRUE(whole.AllocateStore(LImageFormat::Make(kImageFormatBgra32, c.width, c.height),
                                        0, 0, 0));
        ASSERT_TRUE(whole.ConvertFrom(frame));
        LImageBuffer expected;
        LImageBuffer scaled;
        for (LImageBuffer* to : {&expected, &scaled})
          ASSERT_TRUE(AllocateForTesting(*to, kImageFormatBgra32, c.toWidth, c.toHeight, 16));
        ASSERT_EQ(ScaleImageNearest(expected, whole, ScaleCrop::Whole(whole.GetFormat())),
                  ImageResult::kDone);
        ASSERT_EQ(ScalePlanarToBgraNearest(scaled, frame), ImageResult::kDone);
        // Four bytes for each visible pixel, which keeps the padding at the end of the 16-byte
        // aligned rows out of the comparison.
        const uint64_t rowBytes = uint64_t(c.toWidth) * 4;
        EXPECT_EQ(PlaneRowBytes(expected, ImagePlane::kMain, rowBytes),
                  PlaneRowBytes(scaled, ImagePlane::kMain, rowBytes))
            << id << " matrix " << int(matrix) << " " << c.width << "x" << c.height << " -> "
            << c.toWidth << "x" << c.toHeight;
      }
    }
  }
}

TEST(ScalePlanarToBgraNearest, RefusesOtherFormatsWithoutWriting) {
  std::mt19937 random(5);
  LImageBuffer packed;
  ASSERT_TRUE(AllocateForTesting(packed, kImageFormatBgra32, 4, 4));
  LImageBuffer planar;
  ASSERT_TRUE(AllocateForTesting(planar, kImageFormatYuv420, 4, 4));
  LImageBuffer target;
  ASSERT_TRUE(AllocateForTesting(target, kImageFormatBgra32, 2, 2));
  // Random content makes a stray write show up when the bytes are compared with the snapshot at
  // the end.
  FillStoreRandom(target, random);
  const std::vector<uint8_t> before = tarvel::test::StoreBytes(target);
  EXPECT_EQ(ScalePlanarToBgraNearest(target, packed), ImageResult::kFailed);
  // The planar source is acceptable here, so the refusal comes from the destination's format
  // alone.
  LImageBuffer rgb24;
  ASSERT_TRUE(AllocateForTesting(rgb24, kImageFormatRgb24, 2, 2));
  EXPECT_EQ(ScalePlanarToBgraNearest(rgb24, planar), ImageResult::kFailed);
  EXPECT_EQ(before, tarvel::test::StoreBytes(target));
}

}  // namespace
