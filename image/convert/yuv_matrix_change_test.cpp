// Rewriting a 4:2:0 picture's samples from one colour matrix into the other: the result is the
// picture that matrix makes of the same colours, and grey is left exactly as it was.
#include "image/convert/yuv_matrix_change.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"

namespace {

// `yuv` becomes a 16 x 8 picture of `formatId` made with `matrix` from one BGRA colour.
void SolidYuv(LImageBuffer* yuv,
              int32_t formatId,
              YuvMatrix matrix,
              uint8_t r,
              uint8_t g,
              uint8_t b) {
  LImageBuffer bgra;
  EXPECT_TRUE(bgra.AllocateStore(LImageFormat::Make(kImageFormatBgra32, 16, 8), 0, 0, 0));
  for (LRowIterator rows = bgra.GetMainPlaneRows(0); rows.HasRow(); rows.Next())
    for (int x = 0; x < 16; ++x) {
      uint8_t* pixel = rows.current + x * 4;
      pixel[0] = b;
      pixel[1] = g;
      pixel[2] = r;
      pixel[3] = 255;
    }
  LImageFormat format = LImageFormat::Make(formatId, 16, 8);
  format.yuvMatrix = matrix;
  EXPECT_TRUE(yuv->AllocateStore(format, 0, 0, 0) && yuv->ConvertFrom(bgra));
}

// The first sample of each plane.
struct Samples {
  int y, u, v;
};
Samples FirstSamples(LImageBuffer& image) {
  return {image.GetMainPlaneRows(0).first[0], image.GetUPlaneRows(0).first[0],
          image.GetVPlaneRows(0).first[0]};
}

TEST(ChangeYuvMatrix, GivesTheSamplesTheOtherMatrixMakesOfTheSameColour) {
  struct Colour {
    uint8_t r, g, b;
  };
  const Colour colours[] = {{200, 60, 60},  {60, 180, 60},   {60, 60, 200},
                            {190, 170, 40}, {128, 128, 128}, {16, 16, 16}};
  for (int32_t formatId : {kImageFormatYuv420, kImageFormatYuvj420}) {
    for (const YuvMatrix from : {YuvMatrix::kBt601, YuvMatrix::kBt709}) {
      const YuvMatrix to = from == YuvMatrix::kBt601 ? YuvMatrix::kBt709 : YuvMatrix::kBt601;
      for (const Colour& c : colours) {
        const std::string trace = std::to_string(formatId) + " " + std::to_string(int(c.r)) + "," +
                                  std::to_string(int(c.g)) + "," + std::to_string(int(c.b));
        LImageBuffer changed;
        SolidYuv(&changed, formatId, from, c.r, c.g, c.b);
        const Samples before = FirstSamples(changed);
        ASSERT_TRUE(ChangeYuvMatrix(changed, to)) << trace;
        EXPECT_EQ(changed.GetFormat().yuvMatrix, to) << trace;
        LImageBuffer direct;
        SolidYuv(&direct, formatId, to, c.r, c.g, c.b);
        const Samples got = FirstSamples(changed), wanted = FirstSamples(direct);
        EXPECT_LE(std::abs(got.y - wanted.y), 1) << trace;
        EXPECT_LE(std::abs(got.u - wanted.u), 1) << trace;
        EXPECT_LE(std::abs(got.v - wanted.v), 1) << trace;
        if (c.r == c.g && c.g == c.b) {
          EXPECT_EQ(got.y, before.y) << "grey keeps its luma: " << trace;
          EXPECT_EQ(got.u, before.u) << trace;
          EXPECT_EQ(got.v, before.v) << trace;
        }
      }
    }
  }
}

TEST(ChangeYuvMatrix, LeavesOtherFormatsAndAgreeingMatricesAlone) {
  LImageBuffer bgra;
  ASSERT_TRUE(bgra.AllocateStore(LImageFormat::Make(kImageFormatBgra32, 4, 4), 0, 0, 0));
  EXPECT_FALSE(ChangeYuvMatrix(bgra, YuvMatrix::kBt709));
  // A small picture without a tag is BT.601 already.
  LImageBuffer small;
  SolidYuv(&small, kImageFormatYuv420, YuvMatrix::kUnspecified, 200, 60, 60);
  const Samples before = FirstSamples(small);
  LImageBuffer scratch;
  EXPECT_EQ(InYuvMatrix(small, YuvMatrix::kBt601, &scratch), &small);
  ASSERT_TRUE(ChangeYuvMatrix(small, YuvMatrix::kBt601));
  const Samples after = FirstSamples(small);
  EXPECT_EQ(after.y, before.y);
  EXPECT_EQ(after.u, before.u);
  EXPECT_EQ(after.v, before.v);
  // The other matrix is written into the scratch copy, tagged; the picture stays as it was.
  const LImageBuffer* converted = InYuvMatrix(small, YuvMatrix::kBt709, &scratch);
  ASSERT_EQ(converted, &scratch);
  EXPECT_EQ(scratch.GetFormat().yuvMatrix, YuvMatrix::kBt709);
  EXPECT_EQ(FirstSamples(small).y, before.y);
}

}  // namespace
