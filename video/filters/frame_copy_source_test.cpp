/*
 * Checks the scaling stage both through the LVideoSource factories and as a bare FrameCopySource.
 * Synthetic sources give exact control over format, size and pixels, while clips made by ffmpeg
 * exercise the path from a real decoder. Sources are shared by handle, so a read through one stage
 * moves the position for every other stage on the same source.
 */
#include "video/filters/frame_copy_source.h"

#include <gtest/gtest.h>

#include "video/filters/frame_sources_for_testing.h"

namespace {

using tarvel::test::kNoLimit;
using tarvel::test::OpenClip;
using tarvel::test::PlaneRowBytes;
using tarvel::test::SyntheticFrames;

TEST(CreateScaled, RefusesAZeroSizeAndEvensYuvSizes) {
  // No paint function is given, as only formats and sizes are compared here.
  LVideoSource yuyv = LVideoSource::Make<SyntheticFrames>(kImageFormatYuyv422, 64, 48, 1, nullptr);
  LVideoSource none = LVideoSource::CreateScaled(yuyv, 0, 10, 0);
  EXPECT_EQ(none.Get()->GetError(), 6);
  EXPECT_EQ(none.Get()->GetFormat().formatId, kImageFormatNone);
  EXPECT_EQ(none.GetLength(), 0);

  // Both odd sizes go up by one, and YUYV is converted to planar 4:2:0 before scaling, hence the
  // different format below.
  LVideoSource stage = LVideoSource::CreateScaled(yuyv, 641, 481, 0);
  const LImageFormat& format = stage.Get()->GetFormat();
  EXPECT_EQ(format.width, 642);
  EXPECT_EQ(format.height, 482);
  EXPECT_EQ(format.formatId, kImageFormatYuv420);
  EXPECT_EQ(format.rowStride % 16, 0u);
  EXPECT_EQ(format.uStride % 16, 0u);
  VideoFrame frame;
  ASSERT_TRUE(stage.ReadFrame(nullptr, &frame, kNoLimit));
  // The delivered frame must match the announced format as a whole, not just in size.
  EXPECT_EQ(frame.image.GetFormat(), format);
}

TEST(CreateScaled, MakeScaledHalvesAClipKeepingItsTimes) {
  LVideoSource clip;
  // The returned pointer keeps the media file open while the clip is being read.
  auto file = OpenClip("hd.mp4",
                       {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25", "-frames:v", "3",
                        "-pix_fmt", "yuv420p", "-c:v", "mpeg4"},
                       &clip);
  LVideoSource half = clip.MakeScaled(640, 360, 0);
  VideoFrame frame;
  for (int64_t time : {0, 40, 80}) {
    ASSERT_TRUE(half.ReadFrame(nullptr, &frame, kNoLimit)) << time;
    EXPECT_EQ(frame.time, time);
    EXPECT_EQ(frame.image.GetFormat().formatId, kImageFormatYuv420);
    EXPECT_EQ(frame.image.GetFormat().width, 640);
    EXPECT_EQ(frame.image.GetFormat().height, 360);
  }
  EXPECT_FALSE(half.ReadFrame(nullptr, &frame, kNoLimit));
}

TEST(CreateScaled, AspectScalingWidensAPalWideClip) {
  LVideoSource clip;
  auto file = OpenClip("pal.mkv",
                       {"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-frames:v", "2",
                        "-vf", "setsar=64/45", "-pix_fmt", "yuv420p", "-c:v", "mpeg4"},
                       &clip);
  // The pixels are 64/45 as wide as they are high, so square pixels need 720 x 64 / 45 = 1024
  // columns; the height stays.
  LVideoSource square = LVideoSource::MakeAspectScaled(clip, LRational{0, 0}, 0);
  ASSERT_FALSE(square.HasError());
  VideoFrame frame;
  ASSERT_TRUE(square.ReadFrame(nullptr, &frame, kNoLimit));
  EXPECT_EQ(frame.image.GetFormat().width, 1024);
  EXPECT_EQ(frame.image.GetFormat().height, 576);
}

TEST(FrameCopySource, PassesFramesOfItsShapeAndScalesOthers) {
  auto paint = [](LImageBuffer& image, int index) {
    ASSERT_EQ(image.Fill(nullptr, index ? 0xFF204080 : 0xFF0000FF), ImageResult::kDone);
  };
  LVideoSource source = LVideoSource::Make<SyntheticFrames>(kImageFormatBgra32, 10, 6, 2, paint);
  VideoFrame direct;
  ASSERT_TRUE(source.ReadFrame(nullptr, &direct, kNoLimit));
  // The direct read used up frame 0, so the source goes back for the passing stage to read the
  // same frame.
  ASSERT_TRUE(source.Seek(0));
  VideoStageDescription same{source.Get()->GetFormat(), 25.0, 25.0};
  same.format.rowStride = direct.image.GetFormat().rowStride;
  LVideoSource passing = LVideoSource::Make<FrameCopySource>(source, same);
  VideoFrame frame;
  ASSERT_TRUE(passing.ReadFrame(nullptr, &frame, kNoLimit));
  EXPECT_EQ(PlaneRowBytes(frame.image, ImagePlane::kMain, 10 * 4),
            PlaneRowBytes(direct.image, ImagePlane::kMain, 10 * 4));

  VideoStageDescription bigger{LImageFormat::Make(kImageFormatBgra32, 20, 3), 25.0, 25.0};
  // A row of 20 BGRA pixels takes 80 bytes, no multiple of 64, so the stage has to honour a padded
  // stride.
  bigger.format.SetStrideAlignment(64);
  LVideoSource scaling = LVideoSource::Make<FrameCopySource>(source, bigger);
  ASSERT_TRUE(scaling.ReadFrame(nullptr, &frame, kNoLimit));
  // The passing stage has taken frame 0 from the shared source, which leaves frame 1 at 40 ms.
  EXPECT_EQ(frame.time, 40);
  EXPECT_EQ(frame.image.GetFormat(), bigger.format);
  // The last pixel is column 19 of row 2. Frame 1 is one flat colour, 0xFF204080, so scaling keeps
  // its blue 0x80 at byte 0 and its red 0x20 at byte 2.
  const uint8_t* last = frame.image.GetPlane() + 2 * bigger.format.rowStride + 19 * 4;
  EXPECT_EQ(last[0], 0x80);
  EXPECT_EQ(last[2], 0x20);

  EXPECT_FALSE(scaling.ReadFrame(nullptr, &frame, kNoLimit));  // the source's end
  EXPECT_EQ(scaling.Get()->GetError(), 2);
  EXPECT_EQ(scaling.Get()->GetFormat().formatId, kImageFormatNone);
  // The description's 25.0 has given way to the error state's rate.
  EXPECT_EQ(scaling.Get()->GetFrameRate(), 30.0);
}

}  // namespace
