/*
 * Makes small pictures with ImageMagick, shows them through the still source and compares the
 * pixels of every frame with reference colours read from the same file. A path with no file behind
 * it must give error 2.
 */
#include "video/source/video_still_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/image_codecs_for_testing.h"
#include "video/source/video_source.h"

namespace {

using tarvel::test::ColoursOf;
using tarvel::test::MaxChannelDifference;
using tarvel::test::ReferenceColours;
using tarvel::test::Shell;
using tarvel::test::TempPath;

// No loader installed: the still source reads pictures through the image codecs.
TEST(VideoStillSourceCodecsTest, ImageMagickPicturesGiveTheirSizeAndPixelsAtEveryFrame) {
  struct Case {
    const char* name;
    int tolerance;
  };
  // JPEG is lossy and decoders may round differently, so its channels may be off by 1; PNG must
  // match exactly.
  for (const Case& c : {Case{"still.png", 0}, Case{"still.jpg", 1}}) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    ASSERT_TRUE(Shell("convert -size 19x7 gradient:orange-navy -depth 8 " + path));
    int w = 0, h = 0;
    const std::vector<uint32_t> want = ReferenceColours(path, &w, &h);
    LVideoSource still = LVideoSource::Make<LVideoStillSource>(path.c_str(), 200);
    ASSERT_FALSE(still.HasError());
    EXPECT_EQ(still.Get()->GetFormat().width, w);
    EXPECT_EQ(still.Get()->GetFormat().height, h);
    VideoFrame frame;
    int frames = 0;
    while (still.ReadFrame(nullptr, &frame, 0)) {
      SCOPED_TRACE(frame.time);
      EXPECT_LE(MaxChannelDifference(ColoursOf(frame.image), want), c.tolerance);
      ++frames;
    }
    // Index 6 would fall at exactly 200 ms, which is not before the length.
    EXPECT_EQ(frames, 6);  // 0, 33, 67, 100, 133, 167 ms
  }
  LVideoSource missing = LVideoSource::Make<LVideoStillSource>(TempPath("none.png").c_str(), 200);
  EXPECT_EQ(missing.Get()->GetError(), 2);
}

}  // namespace
