/*
 * Checks the resizing and converting filters by the bytes of the frames they deliver. Synthetic
 * sources paint known or repeatable content, the filter under test wraps them, and single bytes or
 * whole stores are compared after a read. Reading through a filter advances the source it wraps,
 * so tests that share a source either seek back to 0 or count on the next frame.
 */
#include "video/filters/video_resize_filter.h"

#include <gtest/gtest.h>

#include <random>

#include "video/filters/frame_sources_for_testing.h"
#include "video/filters/video_convert_filter.h"

namespace {

using tarvel::test::kNoLimit;
using tarvel::test::OpenClip;
using tarvel::test::PlaneByte;
using tarvel::test::SyntheticFrames;

// Bytes of their own in every frame, so that a frame passed on can be told by its content.
void PaintRandom(LImageBuffer& image, int index) {
  // Seeded by the frame index alone, so reading a frame again after a seek paints the same bytes
  // and the two reads can be compared.
  std::mt19937 random(static_cast<uint32_t>(index) + 1);
  tarvel::test::FillStoreRandom(image, random);
}

// White (Y 235) over the whole luma plane.
void PaintWhiteLuma(LImageBuffer& image, int) {
  for (LRowIterator rows = image.GetMainPlaneRows(0); rows.HasRow(); rows.Next())
    memset(rows.current, 235, size_t(image.GetFormat().width));
}

// 1920x1080 fits into 640x480 as 640x360, which leaves (480 - 360) / 2 = 60 black rows above and
// below. The rows tested sit on both sides of each edge: 59 and 60, 419 and 420.
TEST(LVideoResizeFilter, LetterboxesAWideClipWithBlackRows) {
  LVideoSource clip;
  auto file = OpenClip("wide.mp4",
                       {"-f", "lavfi", "-i", "color=white:size=1920x1080:rate=25", "-frames:v", "2",
                        "-pix_fmt", "yuv420p", "-c:v", "mpeg4", "-q:v", "2"},
                       &clip);
  for (bool bicubic : {false, true}) {
    // Both passes read the same clip, so the second has to start again from the first frame.
    ASSERT_TRUE(clip.Seek(0));
    LVideoSource fitted = LVideoSource::MakeResized(clip, 640, 480, bicubic);
    VideoFrame frame;
    ASSERT_TRUE(fitted.ReadFrame(nullptr, &frame, kNoLimit));
    const LImageFormat& format = frame.image.GetFormat();
    ASSERT_EQ(format.formatId, kImageFormatYuv420);
    ASSERT_EQ(format.width, 640);
    ASSERT_EQ(format.height, 480);
    for (int y : {0, 59, 420, 479})
      for (int x : {0, 320, 639})
        EXPECT_EQ(PlaneByte(frame.image, ImagePlane::kMain, x, y), 16) << x << "," << y;
    // White is 235, but the clip went through a lossy codec and a scaler, so a little less is
    // accepted.
    for (int y : {60, 240, 419})
      for (int x : {0, 320, 639})
        EXPECT_GE(PlaneByte(frame.image, ImagePlane::kMain, x, y), 230) << x << "," << y;
    // Chroma rows are half as many in 4:2:0, so row 10 lies beside luma rows 20 and 21, inside the
    // top border, where 128 means no colour.
    EXPECT_EQ(PlaneByte(frame.image, ImagePlane::kU, 100, 10), 128);
  }
}

TEST(LVideoResizeFilter, SnapsANearFitAndPassesFramesOfItsSize) {
  LVideoSource wide =
      LVideoSource::Make<SyntheticFrames>(kImageFormatYuv420, 1280, 720, 2, &PaintWhiteLuma);
  VideoFrame frame;
  LVideoSource snapped = LVideoSource::MakeResized(wide, 1280, 721, false);
  ASSERT_TRUE(snapped.ReadFrame(nullptr, &frame, kNoLimit));
  EXPECT_EQ(frame.image.GetFormat().height, 721);
  // A border row would hold luma 16; 235 shows that the 720 picture rows were stretched over all
  // 721.
  EXPECT_EQ(PlaneByte(frame.image, ImagePlane::kMain, 0, 720), 235);  // no border row
  EXPECT_EQ(PlaneByte(frame.image, ImagePlane::kMain, 0, 0), 235);

  for (int32_t id : {kImageFormatYuyv422, kImageFormatBgr24}) {
    LVideoSource same = LVideoSource::Make<SyntheticFrames>(id, 64, 48, 1, PaintRandom);
    VideoFrame direct;
    ASSERT_TRUE(same.ReadFrame(nullptr, &direct, kNoLimit));
    // Rewinds the only frame, so that the filter reads the one just captured in `direct`.
    ASSERT_TRUE(same.Seek(0));
    const auto bytes = tarvel::test::StoreBytes(direct.image);
    LVideoSource passed = LVideoSource::MakeResized(same, 64, 48, true);
    ASSERT_TRUE(passed.ReadFrame(nullptr, &frame, kNoLimit));
    EXPECT_EQ(frame.image.GetFormat(), direct.image.GetFormat()) << id;  // even format 8
    EXPECT_EQ(tarvel::test::StoreBytes(frame.image), bytes) << id;
  }
}

TEST(LVideoConvertFilter, CropsTheCentrePadsWithBlackAndGivesEmptyFramesForZero) {
  // A 4:2:0 frame whose luma byte is its column: cropping 8 columns keeps columns 4 to 11.
  auto paint = [](LImageBuffer& image, int) {
    for (LRowIterator rows = image.GetMainPlaneRows(0); rows.HasRow(); rows.Next())
      for (int x = 0; x < image.GetFormat().width; ++x)
        rows.current[x] = uint8_t(100 + x);
  };
  // Three frames, one for each of the three filters that read this source in turn.
  LVideoSource source = LVideoSource::Make<SyntheticFrames>(kImageFormatYuv420, 16, 8, 3, paint);
  VideoFrame frame;
  LVideoSource cropped = LVideoSource::MakeConverted(source, 8, 4);
  ASSERT_TRUE(cropped.ReadFrame(nullptr, &frame, kNoLimit));
  ASSERT_EQ(frame.image.GetFormat().width, 8);
  // (16 - 8) / 2 = 4 columns go on each side, so output column 0 is source column 4, with value
  // 100 + 4.
  EXPECT_EQ(PlaneByte(frame.image, ImagePlane::kMain, 0, 0), 104);
  EXPECT_EQ(PlaneByte(frame.image, ImagePlane::kMain, 7, 3), 111);

  LVideoSource padded = LVideoSource::MakeConverted(source, 20, 12);
  ASSERT_TRUE(padded.ReadFrame(nullptr, &frame, kNoLimit));
  // The second frame of the source, as the cropping filter has taken the one at time 0.
  EXPECT_EQ(frame.time, 40);
  ASSERT_EQ(frame.image.GetFormat().height, 12);
  EXPECT_EQ(PlaneByte(frame.image, ImagePlane::kMain, 1, 5), 16);   // left border
  // 16x8 centred in 20x12 leaves two pixels on each side, so the picture begins at column 2, row
  // 2.
  EXPECT_EQ(PlaneByte(frame.image, ImagePlane::kMain, 2, 2), 100);  // first column
  EXPECT_EQ(PlaneByte(frame.image, ImagePlane::kMain, 5, 1), 16);   // top border
  EXPECT_EQ(PlaneByte(frame.image, ImagePlane::kU, 0, 0), 128);
  // The last chroma sample: the planes of a 20x12 frame are 10x6.
  EXPECT_EQ(PlaneByte(frame.image, ImagePlane::kV, 9, 5), 128);

  LVideoSource empty = LVideoSource::MakeConverted(source, 0, 0);
  ASSERT_TRUE(empty.ReadFrame(nullptr, &frame, kNoLimit));
  EXPECT_EQ(frame.image.GetStore(), nullptr);
  EXPECT_EQ(frame.image.GetFormat().width, 0);

  LVideoSource bad = LVideoSource::Make<LVideoErrorSource>(0, 0);
  EXPECT_EQ(LVideoSource::MakeConverted(bad, 8, 8).Get(), LVideoSourceBase::GetNullSource());
}

}  // namespace
