// Frames that ffmpeg makes and converts itself: its test pattern in the decoder's YUV layouts, read
// as raw planes, must convert to format 0 as ffmpeg's own BGRA output does on the pattern's solid
// areas (where chroma siting and filtering cannot matter).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image/buffer/image_buffer.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/image_buffers_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::AllocateForTesting;
using tarvel::test::PlaneRowBytes;
using tarvel::test::ReadFileBytes;
using tarvel::test::RunFfmpeg;
using tarvel::test::SetPlaneRowBytes;
using tarvel::test::TempPath;

// True when the 5 x 5 neighbourhood of (x, y) in a BGRA picture is one colour.
bool IsInsideSolidArea(const std::vector<uint8_t>& bgra, int width, int height, int x, int y) {
  if (x < 2 || y < 2 || x + 2 >= width || y + 2 >= height)
    return false;
  const uint8_t* centre = &bgra[size_t(4 * (y * width + x))];
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const uint8_t* p = &bgra[size_t(4 * ((y + dy) * width + x + dx))];
      if (p[0] != centre[0] || p[1] != centre[1] || p[2] != centre[2])
        return false;
    }
  }
  return true;
}

// Copies ffmpeg's raw frame of `pixelFormat` into `buffer`, one plane after another.
void ReadRawFrame(const std::vector<uint8_t>& raw,
                  const std::string& pixelFormat,
                  int width,
                  int height,
                  LImageBuffer& buffer) {
  const uint64_t w = uint64_t(width);
  const uint64_t h = uint64_t(height);
  const uint64_t cw = (w + 1) / 2;
  const uint64_t ch = (h + 1) / 2;
  auto part = [&raw](uint64_t from, uint64_t bytes) {
    return std::vector<uint8_t>(raw.begin() + int64_t(from), raw.begin() + int64_t(from + bytes));
  };
  if (pixelFormat == "yuyv422") {
    ASSERT_EQ(raw.size(), 4 * cw * h);
    SetPlaneRowBytes(buffer, ImagePlane::kMain, 4 * cw, raw);
  } else if (pixelFormat == "nv12") {
    ASSERT_EQ(raw.size(), w * h + 2 * cw * ch);
    SetPlaneRowBytes(buffer, ImagePlane::kMain, w, part(0, w * h));
    SetPlaneRowBytes(buffer, ImagePlane::kU, 2 * cw, part(w * h, 2 * cw * ch));
  } else {
    ASSERT_EQ(raw.size(), w * h + 2 * cw * ch);
    SetPlaneRowBytes(buffer, ImagePlane::kMain, w, part(0, w * h));
    SetPlaneRowBytes(buffer, ImagePlane::kU, cw, part(w * h, cw * ch));
    SetPlaneRowBytes(buffer, ImagePlane::kV, cw, part(w * h + cw * ch, cw * ch));
  }
}

TEST(YuvFfmpegFramesTest, TestPatternFramesConvertAsFfmpegConvertsThem) {
  struct Layout {
    const char* ffmpegName;
    int32_t id;
  };
  const Layout layouts[] = {{"yuv420p", kImageFormatYuv420},
                            {"yuvj420p", kImageFormatYuvj420},
                            {"nv12", kImageFormatNv12},
                            {"yuyv422", kImageFormatYuyv422}};
  for (const auto& size : {std::pair{320, 240}, std::pair{321, 241}}) {
    const int width = size.first;
    const int height = size.second;
    const std::string dimensions = std::to_string(width) + "x" + std::to_string(height);
    for (const Layout& layout : layouts) {
      SCOPED_TRACE(std::string(layout.ffmpegName) + " " + dimensions);
      const std::string frame = TempPath(std::string("frame.") + layout.ffmpegName);
      const std::string bgraPath = frame + ".bgra";
      ASSERT_TRUE(
          RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=" + dimensions + ":rate=1", "-frames:v",
                     "1", "-f", "rawvideo", "-pix_fmt", layout.ffmpegName, frame}));
      // Accurate rounding on ffmpeg's exact RGB output path (its default path's tables put green
      // up to 2.5 off).
      ASSERT_TRUE(RunFfmpeg({"-f", "rawvideo", "-pix_fmt", layout.ffmpegName, "-s", dimensions,
                             "-i", frame, "-sws_flags", "accurate_rnd+full_chroma_int", "-f",
                             "rawvideo", "-pix_fmt", "bgra", bgraPath}));
      const std::vector<uint8_t> theirs = ReadFileBytes(bgraPath);
      ASSERT_EQ(theirs.size(), size_t(4 * width * height));

      LImageBuffer source;
      ASSERT_TRUE(AllocateForTesting(source, layout.id, width, height));
      ReadRawFrame(ReadFileBytes(frame), layout.ffmpegName, width, height, source);
      // NV12 converts only into format 9, and 9 then into format 0.
      LImageBuffer planar;
      const LImageBuffer* toConvert = &source;
      if (layout.id == kImageFormatNv12) {
        ASSERT_TRUE(AllocateForTesting(planar, kImageFormatYuv420, width, height));
        ASSERT_TRUE(planar.ConvertFrom(source));
        toConvert = &planar;
      }
      LImageBuffer bgra;
      ASSERT_TRUE(AllocateForTesting(bgra, kImageFormatBgra32, width, height));
      ASSERT_TRUE(bgra.ConvertFrom(*toConvert));
      const std::vector<uint8_t> ours = PlaneRowBytes(bgra, ImagePlane::kMain, 4 * uint64_t(width));
      ASSERT_EQ(ours.size(), theirs.size());

      int compared = 0;
      int worst = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          if (!IsInsideSolidArea(theirs, width, height, x, y))
            continue;
          ++compared;
          const size_t at = size_t(4 * (y * width + x));
          for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(ours[at + c]) - int(theirs[at + c])));
          EXPECT_EQ(ours[at + 3], 255);
        }
      }
      // The pattern is mostly solid bars; a quarter of it at least must have been compared.
      EXPECT_GT(compared, width * height / 4);
      EXPECT_LE(worst, 2);
    }
  }
}

}  // namespace
