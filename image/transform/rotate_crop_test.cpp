/*
 * Compares the tiled rotate-and-crop with a slow version that looks up each destination pixel on
 * its own. GridOf strips a plane down to its picture bytes, Reference builds the expected grid
 * from the source grid, and the two byte vectors must be equal. Rectangles supplies crops for the
 * packed test, given the size of the picture after turning. The remaining tests pin down refusals,
 * the black fill of YUV planes and the stop between luma and chroma.
 */
#include "image/transform/rotate_crop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/threads/default_wait.h"
#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "tests/support/image_buffers_for_testing.h"

namespace {

using tarvel::test::AllocateForTesting;
using tarvel::test::FillStoreRandom;
using tarvel::test::PlaneRowBytes;

// One plane as a grid of pixels of `bytes` bytes, tightly packed.
struct Grid {
  int width = 0;
  int height = 0;
  int bytes = 1;
  // Rows follow each other without padding, so two grids of equal size can be compared as plain
  // vectors.
  std::vector<uint8_t> data;
  // The position is not range-checked; Reference tests its coordinates before it asks.
  const uint8_t* At(int x, int y) const { return &data[size_t((y * width + x) * bytes)]; }
};

// The height is recorded for Reference but not passed to PlaneRowBytes; a plane with another
// number of rows shows up as a vector of another length.
Grid GridOf(const LImageBuffer& buffer, ImagePlane plane, int width, int height, int bytes) {
  return {width, height, bytes, PlaneRowBytes(buffer, plane, uint64_t(width) * bytes)};
}

// The rotate-and-crop written pixel by pixel from its definition: pixel (x, y) of the turned
// picture and `fill` outside it.
Grid Reference(const Grid& source, const RotateCropParams& p, int width, int height, uint8_t fill) {
  // At a quarter turn the sides change places, so the bounds test below must use the turned size
  // and not the source's.
  const bool across = p.angle == 90 || p.angle == 270;
  const int turnedWidth = across ? source.height : source.width;
  const int turnedHeight = across ? source.width : source.height;
  Grid out{width, height, source.bytes,
           std::vector<uint8_t>(size_t(width * height * source.bytes), fill)};
  // Walks the destination and looks backwards for each pixel's source, so no destination pixel can
  // be missed. The grid starts out full of the fill value, and skipping a pixel leaves it so.
  for (int dy = 0; dy < height; ++dy) {
    for (int dx = 0; dx < width; ++dx) {
      const int x = p.left + dx;
      const int y = p.top + dy;
      if (x < 0 || y < 0 || x >= turnedWidth || y >= turnedHeight)
        continue;
      int sx = x, sy = y;
      // At 90 degrees clockwise the source's bottom left corner arrives at the top left. With a 3
      // x 2 source, turned pixel (0, 0) comes from source (0, 1) and turned pixel (1, 2) from
      // source (2, 0).
      if (p.angle == 90)
        sx = y, sy = source.height - 1 - x;
      else if (p.angle == 180)
        sx = source.width - 1 - x, sy = source.height - 1 - y;
      else if (p.angle == 270)
        sx = source.width - 1 - y, sy = x;
      memcpy(&out.data[size_t((dy * width + dx) * source.bytes)], source.At(sx, sy), source.bytes);
    }
  }
  return out;
}

// Rectangles of the turned picture (tw x th): inside, overlapping every edge, wholly outside.
std::vector<RotateCropParams> Rectangles(int angle, int tw, int th) {
  // The inner rectangle keeps at least one pixel each way even for a 1 x 1 picture: it then runs
  // from 0 to 1. The last two miss the picture on the left and below, so the whole destination
  // must be fill.
  return {
      {angle, 0, 0, tw, th},
      {angle, tw / 3, th / 4, tw / 3 + (tw + 1) / 2, th / 4 + (th + 1) / 2},
      {angle, -2, -3, tw + 4, th + 1},
      {angle, tw - 1, th - 2, tw + 6, th + 5},
      {angle, -7, 0, -2, th},
      {angle, 0, th + 1, tw, th + 4},
  };
}

TEST(RotateCropImage, MatchesTheDefinitionForEveryPixelWidthAngleAndSize) {
  std::mt19937 random(17);
  for (int32_t id : {kImageFormatBgra32, kImageFormatBgr24, kImageFormatRgb565}) {
    const int bytes = int(ImageFormatAlignedBytesPerPixel(id));
    // Sizes up to 13 take in pictures smaller than one 6 x 6 tile, exact multiples of it, and 13 =
    // 6 + 6 + 1, where the last tile is cut to a single row or column.
    for (int width = 1; width <= 13; ++width) {
      for (int height = 1; height <= 13; ++height) {
        LImageBuffer source;
        ASSERT_TRUE(AllocateForTesting(source, id, width, height, 16));
        FillStoreRandom(source, random);
        const Grid grid = GridOf(source, ImagePlane::kMain, width, height, bytes);
        for (int angle : {0, 90, 180, 270}) {
          const bool across = angle % 180 != 0;
          for (const RotateCropParams& p :
               Rectangles(angle, across ? height : width, across ? width : height)) {
            const int outWidth = p.right - p.left;
            const int outHeight = p.bottom - p.top;
            LImageBuffer target;
            ASSERT_TRUE(AllocateForTesting(target, id, outWidth, outHeight, 16));
            // Random content beforehand exposes pixels that the copy forgets to write; in a zeroed
            // target, missing fill would go unnoticed.
            FillStoreRandom(target, random);
            ASSERT_EQ(RotateCropImage(p, target, source), ImageResult::kDone);
            const Grid got = GridOf(target, ImagePlane::kMain, outWidth, outHeight, bytes);
            ASSERT_EQ(got.data, Reference(grid, p, outWidth, outHeight, 0).data)
                << "format " << id << " " << width << "x" << height << " angle " << angle
                << " rect " << p.left << "," << p.top << "," << p.right << "," << p.bottom;
          }
        }
      }
    }
  }
}

TEST(RotateCropImage, ARectangleAboveTheSourceGivesZeroRowsAndBadInputFails) {
  LImageBuffer source;
  ASSERT_TRUE(AllocateForTesting(source, kImageFormatBgra32, 8, 20, 16));
  ASSERT_EQ(source.Fill(nullptr, 0xFFFFFFFF), ImageResult::kDone);
  LImageBuffer target;
  ASSERT_TRUE(AllocateForTesting(target, kImageFormatBgra32, 8, 20, 16));
  // The rectangle starts 10 rows above the picture, so rows 0-9 of the target are zero, alpha
  // included, and rows 10-19 show source rows 0-9. At 32 bytes a row the change comes at byte 320.
  ASSERT_EQ(RotateCropImage({0, 0, -10, 8, 10}, target, source), ImageResult::kDone);
  const std::vector<uint8_t> rows = PlaneRowBytes(target, ImagePlane::kMain, 32);
  for (size_t i = 0; i < rows.size(); ++i)
    ASSERT_EQ(rows[i], i < 10 * 32 ? 0 : 0xFF) << i;
  // Three refusals follow: an angle that is no quarter turn, a destination of another format, and
  // a planar format given to the packed function.
  EXPECT_EQ(RotateCropImage({45, 0, 0, 8, 20}, target, source), ImageResult::kFailed);
  LImageBuffer other;
  ASSERT_TRUE(AllocateForTesting(other, kImageFormatRgba32, 8, 20));
  EXPECT_EQ(RotateCropImage({0, 0, 0, 8, 20}, other, source), ImageResult::kFailed);
  LImageBuffer planar;
  ASSERT_TRUE(AllocateForTesting(planar, kImageFormatYuv420, 8, 20));
  EXPECT_EQ(RotateCropImage({0, 0, 0, 8, 20}, planar, planar), ImageResult::kFailed);
}

class StoppingWait : public LDefaultWait {
 public:
  // Says stop at the first question, which RotateCropPlanar asks after the luma plane is done.
  bool IsCancelled() override { return true; }
};

TEST(RotateCropPlanar, TurnsEachPlaneAndFillsBlackInItsOwnRange) {
  std::mt19937 random(23);
  for (int32_t id : {kImageFormatYuv420, kImageFormatYuvj420, kImageFormatNv12}) {
    LImageBuffer source;
    ASSERT_TRUE(AllocateForTesting(source, id, 12, 8, 16));
    FillStoreRandom(source, random);
    const int chromaBytes = id == kImageFormatNv12 ? 2 : 1;
    const uint8_t lumaFill = id == kImageFormatYuvj420 ? 0 : 16;
    for (int angle : {0, 90, 180, 270}) {
      // Even rectangles reaching 2 pixels outside on the left and top.
      const RotateCropParams p{angle, -2, -2, 10, 6};
      LImageBuffer target;
      ASSERT_TRUE(AllocateForTesting(target, id, 12, 8, 16));
      LDefaultWait go;
      ASSERT_EQ(RotateCropPlanar(p, &go, target, source), ImageResult::kDone);
      EXPECT_EQ(GridOf(target, ImagePlane::kMain, 12, 8, 1).data,
                Reference(GridOf(source, ImagePlane::kMain, 12, 8, 1), p, 12, 8, lumaFill).data)
          << id << " " << angle;
      // The luma rectangle halved. Its edges are even, so the halves are exact: -2 becomes -1 and
      // 10 becomes 5, which gives the 6 x 4 size of the chroma planes.
      const RotateCropParams half{angle, -1, -1, 5, 3};
      for (ImagePlane plane : {ImagePlane::kU, ImagePlane::kV}) {
        // The interleaved format has a single chroma plane, reached as kU and compared in two-byte
        // pixels, so that U and V must move together.
        if (plane == ImagePlane::kV && id == kImageFormatNv12)
          continue;
        EXPECT_EQ(GridOf(target, plane, 6, 4, chromaBytes).data,
                  Reference(GridOf(source, plane, 6, 4, chromaBytes), half, 6, 4, 128).data)
            << id << " " << angle;
      }
    }
  }
}

TEST(RotateCropPlanar, AStopBetweenPlanesLeavesTheChromaUnwritten) {
  LImageBuffer source;
  ASSERT_TRUE(AllocateForTesting(source, kImageFormatYuv420, 6, 4, 16));
  ASSERT_EQ(source.Fill(nullptr, 0xFFFFFFFF), ImageResult::kDone);
  LImageBuffer target;
  ASSERT_TRUE(AllocateForTesting(target, kImageFormatYuv420, 4, 6, 16));
  std::mt19937 random(1);
  FillStoreRandom(target, random);
  // Taken before the call, so the comparison afterwards shows whether the chroma was touched.
  const std::vector<uint8_t> chroma = PlaneRowBytes(target, ImagePlane::kU, 2);
  StoppingWait stop;
  EXPECT_EQ(RotateCropPlanar({90, 0, 0, 4, 6}, &stop, target, source), ImageResult::kCancelled);
  EXPECT_EQ(PlaneRowBytes(target, ImagePlane::kU, 2), chroma);
  // White has luma 235 in this format, so 24 such bytes prove that the whole 4 x 6 luma plane was
  // written before the stop.
  EXPECT_EQ(PlaneRowBytes(target, ImagePlane::kMain, 4), std::vector<uint8_t>(24, 235));
  // A rectangle wholly outside fills every plane with black.
  ASSERT_EQ(RotateCropPlanar({0, 50, 0, 54, 6}, nullptr, target, source), ImageResult::kDone);
  // Left edge 50 lies beyond the 6-pixel-wide picture, and its half, 25, beyond the 3-pixel-wide
  // chroma.
  EXPECT_EQ(PlaneRowBytes(target, ImagePlane::kMain, 4), std::vector<uint8_t>(24, 16));
  EXPECT_EQ(PlaneRowBytes(target, ImagePlane::kV, 2), std::vector<uint8_t>(6, 128));
}

}  // namespace
