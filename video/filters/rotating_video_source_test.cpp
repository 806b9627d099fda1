/*
 * Checks how the rotating source prepares its parameters, where pixels land after a turn and what
 * a failed copy leaves behind. The painters mark one corner pixel of an otherwise even frame, so
 * that a single byte of the output shows the direction of the turn. Sources are 12 x 8 or 40 x 30,
 * never square, so that swapped sides show up in the size.
 */
#include "video/filters/rotating_video_source.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/threads/default_wait.h"
#include "video/filters/frame_sources_for_testing.h"

namespace {

using tarvel::test::kNoLimit;
using tarvel::test::PlaneByte;
using tarvel::test::SyntheticFrames;

TEST(RotatingVideoSource, NormalisesTheAngleAndOrdersTheRectangle) {
  LVideoSource source = LVideoSource::Make<SyntheticFrames>(kImageFormatBgra32, 40, 30, 1, nullptr);
  // The expected values read angle, left, top, right, bottom. In the first two cases -90 + 360 =
  // 270 and 450 - 360 = 90, and both turn 40 x 30 into 30 x 40.
  struct Case {
    int32_t angle;
    VideoCropRect crop;
    RotateCropParams expected;
  } cases[] = {
      {-90, {}, {270, 0, 0, 30, 40}},
      {450, {}, {90, 0, 0, 30, 40}},
      {180, {}, {180, 0, 0, 40, 30}},
      {0, {100, 50, 0, 0}, {0, 0, 0, 100, 50}},
  };
  for (const Case& c : cases) {
    RotatingVideoSource rotating(source, c.angle, c.crop);
    EXPECT_EQ(rotating.GetParams(), c.expected) << c.angle;
    EXPECT_EQ(rotating.GetFormat().width, c.expected.right - c.expected.left);
    EXPECT_EQ(rotating.GetFormat().height, c.expected.bottom - c.expected.top);
  }
}

// A frame with one marked pixel at its top-left corner.
void MarkTopLeft(LImageBuffer& image, int) {
  // Clearing by stride covers a whole row whatever the pixel size, which lets BGRA and RGB24 share
  // this painter.
  for (LRowIterator rows = image.GetMainPlaneRows(0); rows.HasRow(); rows.Next())
    memset(rows.current, 0, image.GetFormat().rowStride);
  image.GetWritablePlane()[0] = 0xEE;
}

// Luma 50 everywhere but the top-left pixel.
void MarkTopLeftLuma(LImageBuffer& image, int) {
  for (LRowIterator rows = image.GetMainPlaneRows(0); rows.HasRow(); rows.Next())
    memset(rows.current, 50, size_t(image.GetFormat().width));
  image.GetWritablePlane()[0] = 200;
}

TEST(RotatingVideoSource, TurnsClockwiseIntoHeightByWidthFrames) {
  struct Case {
    int32_t id;
    SyntheticFrames::Paint paint;
    // Bytes per pixel in the turned frame, not in the source: RGB24 has 3 there but arrives as
    // BGRA with 4.
    int pixelBytes;
    uint8_t marked;
  } cases[] = {
      {kImageFormatBgra32, &MarkTopLeft, 4, 0xEE},
      {kImageFormatYuv420, &MarkTopLeftLuma, 1, 200},
      {kImageFormatRgb24, &MarkTopLeft, 4, 0xEE},  // turned as BGRA
  };
  for (const Case& c : cases) {
    LVideoSource source = LVideoSource::Make<SyntheticFrames>(c.id, 12, 8, 2, c.paint);
    LVideoSource rotating = LVideoSource::Make<RotatingVideoSource>(source, 90, VideoCropRect{});
    VideoFrame frame;
    LDefaultWait wait;
    ASSERT_TRUE(rotating.ReadFrame(&wait, &frame, kNoLimit)) << c.id;
    // The second read goes through the buffers of the first and must carry the second frame's
    // time, 40.
    ASSERT_TRUE(rotating.ReadFrame(&wait, &frame, kNoLimit)) << c.id;
    EXPECT_EQ(frame.time, 40);
    const LImageFormat& format = frame.image.GetFormat();
    ASSERT_EQ(format.width, 8) << c.id;
    ASSERT_EQ(format.height, 12) << c.id;
    // The top-left pixel lands at the top-right.
    const int bytes = c.pixelBytes;
    if (c.id == kImageFormatRgb24) {
      EXPECT_EQ(format.formatId, kImageFormatBgra32);
      // The marked first byte of RGB24 is red, which is byte 2 of a BGRA pixel, so the byte looked
      // at is 7 x 4 + 2 = 30.
      EXPECT_NE(PlaneByte(frame.image, ImagePlane::kMain, 7 * bytes + 2, 0), 0);  // its red
      EXPECT_EQ(PlaneByte(frame.image, ImagePlane::kMain, 0, 0), 0);
    } else {
      // Column 7 is the last of 8: byte 28 in BGRA, byte 7 in the luma plane.
      EXPECT_EQ(PlaneByte(frame.image, ImagePlane::kMain, 7 * bytes, 0), c.marked) << c.id;
      EXPECT_NE(PlaneByte(frame.image, ImagePlane::kMain, 0, 0), c.marked) << c.id;
    }
  }
}

TEST(RotatingVideoSource, AFailedCopyIsAFinalError) {
  LVideoSource source = LVideoSource::Make<SyntheticFrames>(kImageFormatBgra32, 12, 8, 3, nullptr);
  // The constructor keeps 45 as it is, so the failure first shows when a frame is copied.
  LVideoSource rotating = LVideoSource::Make<RotatingVideoSource>(source, 45, VideoCropRect{});
  VideoFrame frame;
  EXPECT_FALSE(rotating.ReadFrame(nullptr, &frame, kNoLimit));
  EXPECT_EQ(rotating.Get()->GetError(), 2);
  EXPECT_EQ(rotating.Get()->GetFormat().formatId, kImageFormatNone);
  EXPECT_FALSE(rotating.ReadFrame(nullptr, &frame, kNoLimit));
}

}  // namespace
