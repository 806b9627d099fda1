/*
 * Checks frame sources stacked on small generated clips: peeking ahead, converting the pixel
 * format and flattening alpha. Each test wraps a source, reads through the wrapper and judges
 * frame times, formats or single plane bytes. The failure cases also look at the state a wrapper
 * is left in after its first failed read.
 */
#include "video/filters/look_ahead_video_source.h"

#include <gtest/gtest.h>

#include "video/filters/converting_video_source.h"
#include "video/filters/frame_sources_for_testing.h"
#include "video/filters/opaque_video_source.h"

namespace {

using tarvel::test::kNoLimit;
using tarvel::test::OpenClip;
using tarvel::test::SyntheticFrames;

TEST(LookAheadVideoSource, PeeksTheNextTimeAndHandsThatFrameOut) {
  LVideoSource clip;
  auto file = OpenClip(
      "peek.mp4",
      {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-frames:v", "3", "-c:v", "mpeg4"},
      &clip);
  LVideoSource ahead = LVideoSource::Make<LookAheadVideoSource>(clip);
  EXPECT_TRUE(ahead.Get()->Query(kVideoQueryCanReportNextTime, nullptr));
  VideoFrame frame;
  ASSERT_TRUE(ahead.ReadFrame(nullptr, &frame, kNoLimit));
  FrameTimeQuery query;
  query.limit = kNoLimit;
  ASSERT_TRUE(ahead.Get()->Query(kVideoQueryNextFrameTime, &query));
  // At 25 frames a second the frames lie 1000 / 25 = 40 ms apart, so after the frame at 0 the next
  // is due at 40.
  EXPECT_EQ(query.time, 40);
  ASSERT_TRUE(ahead.Get()->Query(kVideoQueryNextFrameTime, &query));  // still the held frame
  EXPECT_EQ(query.time, 40);
  ASSERT_TRUE(ahead.ReadFrame(nullptr, &frame, kNoLimit));
  EXPECT_EQ(frame.time, 40);
  EXPECT_EQ(frame.image.GetFormat().width, 32);
  ASSERT_TRUE(ahead.ReadFrame(nullptr, &frame, kNoLimit));
  // The third read took the last of the three frames, so this peek finds nothing to hold and
  // answers the clip's length.
  ASSERT_TRUE(ahead.Get()->Query(kVideoQueryNextFrameTime, &query));
  EXPECT_EQ(query.time, clip.GetLength());  // the end
  EXPECT_FALSE(ahead.ReadFrame(nullptr, &frame, kNoLimit));
}

TEST(LookAheadVideoSource, SeekDropsTheHeldFrame) {
  LVideoSource source = LVideoSource::Make<SyntheticFrames>(kImageFormatBgra32, 4, 4, 5, nullptr);
  LVideoSource ahead = LVideoSource::Make<LookAheadVideoSource>(source);
  FrameTimeQuery query;
  // Fills the slot before the seek; had that frame survived, the read below would deliver time 0
  // and not 120.
  ASSERT_TRUE(ahead.Get()->Query(kVideoQueryNextFrameTime, &query));
  EXPECT_EQ(query.time, 0);
  ASSERT_TRUE(ahead.Seek(120));
  VideoFrame frame;
  ASSERT_TRUE(ahead.ReadFrame(nullptr, &frame, kNoLimit));
  EXPECT_EQ(frame.time, 120);
}

TEST(ConvertingVideoSource, DeliversTheChosenFormatAndFlattensAlpha) {
  auto halfAlpha = [](LImageBuffer& image, int) {
    ASSERT_EQ(image.Fill(nullptr, 0x80FF0000), ImageResult::kDone);
  };
  LVideoSource source = LVideoSource::Make<SyntheticFrames>(kImageFormatBgra32, 6, 4, 3, halfAlpha);
  LVideoSource packed = MakeScaledSource(source, kImageFormatBgr24);
  EXPECT_EQ(packed.Get()->GetFormat().formatId, kImageFormatBgr24);
  EXPECT_EQ(packed.Get()->GetFormat().width, 6);
  VideoFrame frame;
  ASSERT_TRUE(packed.ReadFrame(nullptr, &frame, kNoLimit));
  ASSERT_EQ(frame.image.GetFormat().formatId, kImageFormatBgr24);
  // Red is the third byte of a BGR24 pixel, hence index 2: 255 x 128 / 255 = 128, or 0x80.
  EXPECT_EQ(frame.image.GetPlane()[2], 0x80);  // red premultiplied by half alpha

  LVideoSource same = MakeScaledSource(source, kImageFormatBgra32);
  ASSERT_TRUE(same.ReadFrame(nullptr, &frame, kNoLimit));
  EXPECT_EQ(frame.image.GetPlane()[3], 0x80);  // untouched

  // With `keepAlpha` false the half-transparent pixels must come out with alpha 255.
  LVideoSource opaque = LVideoSource::Make<OpaqueVideoSource>(source, false);
  ASSERT_TRUE(opaque.ReadFrame(nullptr, &frame, kNoLimit));
  EXPECT_EQ(frame.image.GetPlane()[3], 0xFF);
}

TEST(ConvertingVideoSource, FramesWithoutRouteOrFlatteningAreFinalErrors) {
  // NV12 has no way into BGRA; uninterpreted words cannot have their alpha flattened.
  struct Case {
    int32_t from;
    int32_t to;
    // The code expected from GetError: 7 where no conversion exists, 2 where flattening the alpha
    // fails.
    uint8_t error;
  } cases[] = {{kImageFormatNv12, kImageFormatBgra32, 7},
               {kImageFormatOpaque32, kImageFormatYuv420, 2}};
  for (const Case& c : cases) {
    LVideoSource source = LVideoSource::Make<SyntheticFrames>(c.from, 6, 4, 2, nullptr);
    LVideoSource planar = MakeScaledSource(source, c.to);
    VideoFrame frame;
    EXPECT_FALSE(planar.ReadFrame(nullptr, &frame, kNoLimit));
    EXPECT_EQ(planar.Get()->GetError(), c.error) << c.from;
    // The failed read also resets the reported format to none, while the frame rate stays
    // readable.
    EXPECT_EQ(planar.Get()->GetFormat().formatId, kImageFormatNone);
    EXPECT_EQ(planar.Get()->GetFrameRate(), 30.0);
    // Reading again does not leave the error state.
    EXPECT_FALSE(planar.ReadFrame(nullptr, &frame, kNoLimit));
  }
}

}  // namespace
