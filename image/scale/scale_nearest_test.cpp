/*
 * Tests the nearest-neighbour scaler on small pictures. Counting rows store each pixel's column as
 * its value, so a scaled pixel names the column it came from. Refusals are checked against a
 * snapshot of the target's bytes, and a wider test recomputes the sampling rule for the seven
 * packed formats. The last test drives ScalePackedByFormat with a wait that cancels and one that
 * does not.
 */
#include "image/scale/scale_nearest.h"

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
using tarvel::test::StoreBytes;

// Format-0 pixel `x` of row `y`.
uint32_t PixelAt(const LImageBuffer& buffer, int x, int y) {
  uint32_t value;
  // memcpy reads the word without needing the address to be aligned for uint32_t.
  memcpy(&value, buffer.GetPlane() + uint64_t(y) * buffer.GetFormat().rowStride + 4 * x, 4);
  return value;
}

// A width x 1 format-0 picture whose pixel i holds i.
void MakeCountingRow(LImageBuffer& buffer, int width) {
  // ASSERT_TRUE returns from the function it is in, so a failed allocation ends this helper but
  // not the test that called it.
  ASSERT_TRUE(AllocateForTesting(buffer, kImageFormatBgra32, width, 1, 16));
  for (int i = 0; i < width; ++i) {
    const uint32_t value = uint32_t(i);
    memcpy(buffer.GetWritablePlane() + 4 * i, &value, 4);
  }
}

TEST(ScaleImageNearest, PicksTheColumnNearestEachCentreAndNarrowsTheCrop) {
  LImageBuffer source;
  MakeCountingRow(source, 8);
  LImageBuffer half;
  ASSERT_TRUE(AllocateForTesting(half, kImageFormatBgra32, 2, 1, 16));
  LImageBuffer four;
  MakeCountingRow(four, 4);
  // The centres fall at 0.5 * 4 / 2 = 1 and 1.5 * 4 / 2 = 3, so columns 1 and 3 are taken rather
  // than 0 and 2.
  ASSERT_EQ(ScaleImageNearest(half, four, ScaleCrop::Whole(four.GetFormat())), ImageResult::kDone);
  EXPECT_EQ(PixelAt(half, 0, 0), 1u);
  EXPECT_EQ(PixelAt(half, 1, 0), 3u);
  // 100 wide from x 4 is narrowed to the 4 columns left: 5 and 7, not columns past the edge.
  ASSERT_EQ(ScaleImageNearest(half, source, {4, 0, 100, 1}), ImageResult::kDone);
  EXPECT_EQ(PixelAt(half, 0, 0), 5u);
  EXPECT_EQ(PixelAt(half, 1, 0), 7u);
}

TEST(ScaleImageNearest, RefusesBadCropsAndFormatsWithoutWriting) {
  LImageBuffer source;
  MakeCountingRow(source, 8);
  LImageBuffer target;
  ASSERT_TRUE(AllocateForTesting(target, kImageFormatBgra32, 2, 1, 16));
  std::mt19937 random(3);
  FillStoreRandom(target, random);
  // Taken after the random fill, so that a stray write would show up as a difference at the end.
  const std::vector<uint8_t> before = StoreBytes(target);
  // The first two have negative origins. Origin 9 lies past the 8 columns: the width narrows to -1
  // and the first position is 8.75, beyond the limit. Width -8 puts the first position at -2.
  const ScaleCrop bad[] = {{-1, 0, 8, 1}, {0, -0.5, 8, 1}, {9, 0, 2, 1}, {0, 0, -8, 1}};
  for (const ScaleCrop& crop : bad)
    EXPECT_EQ(ScaleImageNearest(target, source, crop), ImageResult::kFailed) << crop.x;
  LImageBuffer other;
  // These pixels are as wide as the target's, so it is the differing format id that has to cause
  // the refusal.
  ASSERT_TRUE(AllocateForTesting(other, kImageFormatRgba32, 8, 1));
  EXPECT_EQ(ScaleImageNearest(target, other, ScaleCrop::Whole(other.GetFormat())),
            ImageResult::kFailed);
  LImageBuffer planar;
  ASSERT_TRUE(AllocateForTesting(planar, kImageFormatYuv420, 8, 2));
  LImageBuffer planarTarget;
  // Both sides share a format here, so the refusal comes from the format not being packed.
  ASSERT_TRUE(AllocateForTesting(planarTarget, kImageFormatYuv420, 4, 2));
  EXPECT_EQ(ScaleImageNearest(planarTarget, planar, ScaleCrop::Whole(planar.GetFormat())),
            ImageResult::kFailed);
  EXPECT_EQ(StoreBytes(target), before);
}

// Every packed pixel width, up and down, from a crop, against the sampling rule pixel by pixel.
TEST(ScaleImageNearest, MatchesTheSamplingRuleForEveryPixelWidth) {
  std::mt19937 random(11);
  const int32_t formats[] = {kImageFormatBgra32,   kImageFormatBgr24,  kImageFormatRgb565,
                             kImageFormatArgb1555, kImageFormatRgb555, kImageFormatRgba32,
                             kImageFormatRgb24};
  for (int32_t id : formats) {
    const int bytes = int(ImageFormatAlignedBytesPerPixel(id));
    LImageBuffer source;
    ASSERT_TRUE(AllocateForTesting(source, id, 13, 9, 16));
    FillStoreRandom(source, random);
    // The crop ends at 11.5 of 13 columns and 8 of 9 rows, so nothing is narrowed and the rule
    // below can use its sizes directly. For the 5x4 target it samples columns 2, 4, 6, 8, 10 and
    // rows 2, 4, 5, 7.
    const ScaleCrop crop{1.5, 2, 10, 6};
    for (auto [width, height] : {std::pair{5, 4}, std::pair{29, 17}}) {
      LImageBuffer target;
      ASSERT_TRUE(AllocateForTesting(target, id, width, height, 16));
      ASSERT_EQ(ScaleImageNearest(target, source, crop), ImageResult::kDone) << id;
      for (int y = 0; y < height; ++y) {
        // The operations follow the same order as in BuildNearestMap, so rounding cannot make the
        // two disagree.
        const int sy = int((y + 0.5) * crop.height / height + crop.y);
        for (int x = 0; x < width; ++x) {
          const int sx = int((x + 0.5) * crop.width / width + crop.x);
          const uint8_t* in = source.GetPlane() + uint64_t(sy) * source.GetFormat().rowStride;
          const uint8_t* out = target.GetPlane() + uint64_t(y) * target.GetFormat().rowStride;
          ASSERT_EQ(0, memcmp(out + x * bytes, in + sx * bytes, bytes)) << id << " " << x;
        }
      }
    }
  }
}

// Reports cancellation from the first question on, so the cancelled path is reached without a
// second thread.
class StoppingWait : public LDefaultWait {
 public:
  bool IsCancelled() override { return true; }
};

TEST(ScalePackedByFormat, StopsWhenAskedAndRefusesOtherFormats) {
  LImageBuffer source;
  MakeCountingRow(source, 4);
  LImageBuffer target;
  ASSERT_TRUE(AllocateForTesting(target, kImageFormatBgra32, 2, 1));
  StoppingWait stop;
  // The buffers and crop are the ones that succeed with `go` below, so the wait alone accounts for
  // this result.
  EXPECT_EQ(ScalePackedByFormat(target, source, ScaleCrop::Whole(source.GetFormat()), &stop),
            ImageResult::kCancelled);
  LDefaultWait go;
  EXPECT_EQ(ScalePackedByFormat(target, source, ScaleCrop::Whole(source.GetFormat()), &go),
            ImageResult::kDone);
  // The second of two positions over four columns has its centre at 3.
  EXPECT_EQ(PixelAt(target, 1, 0), 3u);
  LImageBuffer yuyv;
  ASSERT_TRUE(AllocateForTesting(yuyv, kImageFormatYuyv422, 4, 1));
  EXPECT_EQ(ScalePackedByFormat(target, yuyv, ScaleCrop::Whole(yuyv.GetFormat()), &go),
            ImageResult::kFailed);
}

}  // namespace
