#include "video/display/video_display_control.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "tests/support/image_buffers_for_testing.h"

namespace {

using tarvel::test::AllocateForTesting;
using tarvel::test::FillStoreRandom;
using tarvel::test::PlaneRowBytes;

// The BGRA bytes of pixel (x, y) of a format-0 picture.
std::vector<uint8_t> PixelAt(const LImageBuffer& picture, int x, int y) {
  const uint8_t* at = picture.GetPlane() + uint64_t(y) * picture.GetFormat().rowStride + 4 * x;
  return std::vector<uint8_t>(at, at + 4);
}

// The video pane draws every YUV frame as the image library's conversion table converts it: the
// same size gives the converted picture itself, a larger one repeats its pixels by nearest
// sampling, and a picture the table cannot turn into BGRA is not drawn.
TEST(VideoDisplayControlTest, YuvFramesAreDrawnThroughTheConversionTable) {
  std::mt19937 random(7);
  for (int32_t id : {kImageFormatYuv420, kImageFormatYuvj420, kImageFormatYuyv422}) {
    LImageBuffer frame;
    ASSERT_TRUE(AllocateForTesting(frame, id, 6, 4, 16)) << id;
    FillStoreRandom(frame, random);
    LImageBuffer converted;
    ASSERT_TRUE(converted.AllocateStore(LImageFormat::Make(kImageFormatBgra32, 6, 4), 0, 0, 0));
    ASSERT_TRUE(converted.ConvertFrom(frame)) << id;

    LImageBuffer same;
    ASSERT_TRUE(ScaleVideoPicture(frame, 6, 4, &same)) << id;
    EXPECT_EQ(kImageFormatBgra32, same.GetFormat().formatId);
    EXPECT_EQ(PlaneRowBytes(converted, ImagePlane::kMain, 24),
              PlaneRowBytes(same, ImagePlane::kMain, 24))
        << id;

    LImageBuffer doubled;
    ASSERT_TRUE(ScaleVideoPicture(frame, 12, 8, &doubled)) << id;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 12; ++x)
        ASSERT_EQ(PixelAt(converted, x / 2, y / 2), PixelAt(doubled, x, y)) << id << " " << x;
  }
  // NV12 converts only into planar 4:2:0: it has no way into BGRA.
  LImageBuffer twoPlane;
  ASSERT_TRUE(AllocateForTesting(twoPlane, kImageFormatNv12, 4, 4));
  LImageBuffer none;
  EXPECT_FALSE(ScaleVideoPicture(twoPlane, 4, 4, &none));
}

}  // namespace
