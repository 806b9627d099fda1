/*
 * Checks the image format record and its helpers: strides and chroma geometry, validity, swapping,
 * aspect arithmetic, picture size and the FFmpeg format numbers. A test typically builds a record
 * with Make, which leaves aspect 1:1 and default strides, then sets fields directly or calls one
 * setter, and compares the fields with values worked out by hand. Where a result is an
 * approximation or belongs to FFmpeg, the expected value comes from the linked libavutil instead.
 * The records are plain values, so the tests share no state and can run in any order.
 */
#include "image/format/image_format.h"

#include <gtest/gtest.h>

#include "image/format/ffmpeg_pixel_formats.h"
#include "image/format/pixel_formats.h"
#include "image/format/rational.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/rational.h>
}

namespace {

// Packed rows go from bits to whole bytes to a multiple of 4: BGR24 at width 5 is 120 bits, 15
// bytes, stride 16. Rounding to bytes first matters for 4-bit rows, where 9 pixels would otherwise
// lose their last half byte.
TEST(ImageFormatTest, DefaultStridesByFormat) {
  struct Case {
    int32_t id, width, height;
    uint64_t rowStride, uStride, vStride;
    // Compared with uWidth and vHeight, so one geometry field of each chroma plane is looked at.
    int32_t chromaWidth, chromaHeight;
  };
  const Case cases[] = {
      {kImageFormatBgra32, 5, 2, 20, 0, 0, 0, 0},
      {kImageFormatBgr24, 5, 2, 16, 0, 0, 0, 0},  // 15 bytes rounded up to 4
      {kImageFormatRgb565, 3, 1, 8, 0, 0, 0, 0},
      {kImageFormat8Bit, 1, 1, 4, 0, 0, 0, 0},
      {kImageFormatYuyv422, 3, 1, 8, 0, 0, 0, 0},
      {kImageFormat4Bit, 9, 1, 8, 0, 0, 0, 0},    // 36 bits are 5 bytes, not 4
      {kImageFormat4Bit, 17, 1, 12, 0, 0, 0, 0},  // 68 bits are 9 bytes, not 8
      {kImageFormat4Bit, 8, 1, 4, 0, 0, 0, 0},
      {kImageFormatNv12, 8, 8, 0, 0, 0, 0, 0},  // always given its stride explicitly
      {kImageFormatYuv420, 1, 1, 1, 1, 1, 1, 1},
      {kImageFormatYuvj420, 5, 3, 5, 3, 3, 3, 2},  // no rounding to 4 for planar formats
      {kImageFormatYuv420, 0, 3, 0, 0, 0, 0, 0},
      {99, 5, 5, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.id << " width " << c.width);
    const LImageFormat format = LImageFormat::Make(c.id, c.width, c.height);
    EXPECT_EQ(format.rowStride, c.rowStride);
    // Make has already stored the default stride; computing it again must agree with the stored
    // one.
    EXPECT_EQ(format.ComputeMainStride(), c.rowStride);
    EXPECT_EQ(format.uStride, c.uStride);
    EXPECT_EQ(format.vStride, c.vStride);
    EXPECT_EQ(format.uWidth, c.chromaWidth);
    EXPECT_EQ(format.vHeight, c.chromaHeight);
    EXPECT_EQ(format.aspect, (LRational{1, 1}));
  }
}

// The default record fails through both its id of -1 and its zero size.
TEST(ImageFormatTest, IsValidNeedsSizeAndPlanarChromaStrides) {
  EXPECT_TRUE(LImageFormat::Make(kImageFormatBgra32, 1, 1).IsValid());
  EXPECT_FALSE(LImageFormat().IsValid());
  EXPECT_FALSE(LImageFormat::Make(kImageFormatBgra32, 0, 1).IsValid());
  EXPECT_FALSE(LImageFormat::Make(kImageFormatBgra32, 1, -1).IsValid());
  LImageFormat planar = LImageFormat::Make(kImageFormatYuv420, 4, 4);
  EXPECT_TRUE(planar.IsValid());
  // Make gave both chroma strides (4+1)/2 = 2; clearing one of them is enough to make the record
  // invalid.
  planar.vStride = 0;
  EXPECT_FALSE(planar.IsValid());
}

// For packed formats only SetStrides takes the row stride; ComputePlaneStrides ignores the 64 and
// keeps 5 x 4 = 20. For planar formats both setters behave alike.
TEST(ImageFormatTest, SetStridesAndPlaneStrideSetterDifferOnPackedRowStride) {
  LImageFormat packed = LImageFormat::Make(kImageFormatBgra32, 5, 2);
  packed.uStride = 7;  // stray chroma fields are cleared by both
  packed.ComputePlaneStrides(64, 9, 9);
  EXPECT_EQ(packed.rowStride, 20u);  // left alone
  EXPECT_EQ(packed.uStride, 0u);
  packed.SetStrides(64, 9, 9);
  EXPECT_EQ(packed.rowStride, 64u);
  EXPECT_EQ(packed.uStride, 0u);

  LImageFormat planar = LImageFormat::Make(kImageFormatYuv420, 5, 5);
  planar.storageMode = kStoragePlaneTable;
  // A stride of 0 asks for the default: the width 5 for the main plane and (5+1)/2 = 3 for U,
  // while the 7 for V is taken as given.
  planar.SetStrides(0, 0, 7);
  EXPECT_EQ(planar.rowStride, 5u);
  EXPECT_EQ(planar.uStride, 3u);
  EXPECT_EQ(planar.vStride, 7u);
  EXPECT_EQ(planar.storageMode, kStoragePlaneTable);
  // Strides from the earlier call do not linger: non-zero arguments replace them outright.
  planar.ComputePlaneStrides(32, 16, 16);
  EXPECT_EQ(planar.rowStride, 32u);
  EXPECT_EQ(planar.vStride, 16u);
}

TEST(ImageFormatTest, SetStrideAlignment) {
  LImageFormat planar = LImageFormat::Make(kImageFormatYuv420, 5, 5);
  // The main stride 5 and the chroma strides 3 are rounded separately, and each lands on 16.
  planar.SetStrideAlignment(16);
  EXPECT_EQ(planar.rowStride, 16u);
  EXPECT_EQ(planar.uStride, 16u);
  EXPECT_EQ(planar.vStride, 16u);
  LImageFormat bgr = LImageFormat::Make(kImageFormatBgr24, 5, 1);
  bgr.SetStrideAlignment(32);
  EXPECT_EQ(bgr.rowStride, 32u);
  // Alignment starts again from the width, not from the current stride, so the 32 set above falls
  // back to 5 x 3 = 15.
  bgr.SetStrideAlignment(0);  // counts as 1: the bare row
  EXPECT_EQ(bgr.rowStride, 15u);
  LImageFormat yuyv = LImageFormat::Make(kImageFormatYuyv422, 3, 1);
  // Three pixels of 2 bytes make 6, rounded up to 8.
  yuyv.SetStrideAlignment(4);
  EXPECT_EQ(yuyv.rowStride, 8u);
}

TEST(ImageFormatTest, SwapExchangesEveryField) {
  LImageFormat a = LImageFormat::Make(kImageFormatYuv420, 6, 4);
  a.horizontalResolution = 2835;
  a.aspect = {4, 3};
  LImageFormat b = LImageFormat::Make(kImageFormatBgra32, 2, 2);
  // Copies are taken before the swap. The defaulted comparison covers each member, so a differing
  // field that stayed behind would make the records unequal.
  const LImageFormat oldA = a;
  const LImageFormat oldB = b;
  a.Swap(b);
  EXPECT_EQ(a, oldB);
  EXPECT_EQ(b, oldA);
}

TEST(ImageFormatTest, DisplayAspectFromPixelAspect) {
  LImageFormat pal = LImageFormat::Make(kImageFormatYuv420, 720, 576);
  pal.aspect = {64, 45};
  // 720 x 64 = 46080 over 576 x 45 = 25920; dividing both by 2880 gives 16/9.
  EXPECT_EQ(LRational::FromImageFormat(pal), (LRational{16, 9}));

  pal.aspect = {0, 1};  // unknown pixel aspect: square pixels, reduced
  // The greatest common divisor of 720 and 576 is 144, which leaves 5/4.
  EXPECT_EQ(LRational::FromImageFormat(pal), (LRational{5, 4}));
  EXPECT_EQ(LRational::FromImageFormat(LImageFormat::Make(kImageFormatBgra32, 0, 5)),
            (LRational{0, 0}));

  // Terms beyond 32 bits come out as av_reduce brings them in.
  LImageFormat huge = LImageFormat::Make(kImageFormatBgra32, 2000000011, 3);
  // The numerator product is about 4.3 x 10^18: it fits in 64 bits but not in a 32-bit term, so
  // the fraction has to be approximated.
  huge.aspect = {2147483647, 7};
  AVRational expected;
  av_reduce(&expected.num, &expected.den, int64_t(2147483647) * 2000000011, int64_t(7) * 3,
            INT32_MAX);
  const LRational display = LRational::FromImageFormat(huge);
  EXPECT_EQ(display.num, expected.num);
  EXPECT_EQ(display.den, expected.den);
}

TEST(ImageFormatTest, FfmpegPixelFormatNumbers) {
  // Indexed by image format id; ids 3 and 4 share 46 because they differ only in how bit 15 is
  // treated.
  const int expected[] = {30, 3, 44, 46, 46, 28, 2, -1, 1, 0, 12, 25, -1, -1};
  for (int32_t id = 0; id < kImageFormatCount; ++id)
    EXPECT_EQ(ImageFormatToFfmpegPixelFormat(id), expected[id]) << "format " << id;
  // The nearest ids outside the range on either side, -1 and 14, have no number.
  EXPECT_EQ(ImageFormatToFfmpegPixelFormat(-1), -1);
  EXPECT_EQ(ImageFormatToFfmpegPixelFormat(14), -1);
}

TEST(ImageFormatTest, FfmpegNumbersNameTheLinkedLibrarysFormats) {
  // The linked FFmpeg's own names, so a row that confused old and new numbering shows here.
  struct Row {
    int number;
    const char* name;
  };
  const Row rows[] = {{0, "yuv420p"},     {1, "yuyv422"},   {2, "rgb24"},     {3, "bgr24"},
                      {4, "yuv422p"},     {12, "yuvj420p"}, {13, "yuvj422p"}, {25, "nv12"},
                      {28, "rgba"},       {30, "bgra"},     {44, "rgb565le"}, {46, "rgb555le"},
                      {72, "yuv420p10le"}};
  for (const Row& row : rows) {
    const AVPixelFormat format = AvPixelFormatFromFfmpeg2Number(row.number);
    // A number without a row ends the test here, before its name is looked up.
    ASSERT_NE(format, AV_PIX_FMT_NONE) << row.number;
    EXPECT_STREQ(av_get_pix_fmt_name(format), row.name);
    // The mapping must also lead back to the same number.
    EXPECT_EQ(Ffmpeg2NumberFromAvPixelFormat(format), row.number);
  }
  EXPECT_EQ(AvPixelFormatFromFfmpeg2Number(-1), AV_PIX_FMT_NONE);
  EXPECT_EQ(AvPixelFormatFromFfmpeg2Number(7), AV_PIX_FMT_NONE);
  EXPECT_EQ(Ffmpeg2NumberFromAvPixelFormat(AV_PIX_FMT_GRAY16LE), -1);
  // Every image format's number has a row.
  for (int32_t id = 0; id < kImageFormatCount; ++id) {
    const int number = ImageFormatToFfmpegPixelFormat(id);
    // Ids 7, 12 and 13 have no FFmpeg number and are passed over.
    if (number >= 0) {
      EXPECT_NE(AvPixelFormatFromFfmpeg2Number(number), AV_PIX_FMT_NONE) << "format " << id;
    }
  }
}

}  // namespace

TEST(ImageFormatTest, HasSameAspectComparesReducedAspects) {
  struct Case {
    LRational a, b;
    bool same;
  } cases[] = {
      {{16, 9}, {32, 18}, true}, {{16, 9}, {4, 3}, false},
      {{1, 1}, {7, 7}, true},    {{0, 0}, {0, 5}, true},  // both missing
      {{0, 0}, {1, 1}, false},   {{16, 9}, {16, 0}, false},
  };
  for (const Case& c : cases) {
    // The second record starts as a copy, so the two differ in nothing but the aspect set below.
    LImageFormat a = LImageFormat::Make(0, 16, 16), b = a;
    a.aspect = c.a;
    b.aspect = c.b;
    EXPECT_EQ(LImageFormat::HasSameAspect(a, b), c.same)
        << c.a.num << ":" << c.a.den << " " << c.b.num << ":" << c.b.den;
  }
}

// Only one side is stretched, so no picture detail is dropped: 720 x 64 / 45 = 1024 in width, or
// 480 x 9 / 8 = 540 in height. Doubling 2000000000 exceeds 2147483647, so that case keeps its size
// and its 2:1 aspect.
TEST(ImageFormatTest, ReduceAspectMakesPixelsSquare) {
  struct Case {
    int32_t width, height;
    LRational aspect;
    int32_t newWidth, newHeight;
    LRational newAspect;
  } cases[] = {
      {720, 576, {64, 45}, 1024, 576, {1, 1}},  // wide pixels widen the picture
      {720, 480, {8, 9}, 720, 540, {1, 1}},     // tall pixels heighten it
      {720, 576, {1, 1}, 720, 576, {1, 1}},
      {720, 576, {0, 45}, 720, 576, {0, 45}},  // a zero term leaves the size
      {720, 576, {64, 0}, 720, 576, {64, 0}},
      {720, 576, {-4, 3}, 720, 576, {-4, 3}},
      {2000000000, 2, {2, 1}, 2000000000, 2, {2, 1}},  // would not fit in 32 bits
  };
  for (const Case& c : cases) {
    LImageFormat format = LImageFormat::Make(kImageFormatBgra32, c.width, c.height);
    // The aspect has to be set after Make, which resets it to 1:1.
    format.aspect = c.aspect;
    format.ReduceAspect();
    EXPECT_EQ(format.width, c.newWidth) << c.aspect.num << ":" << c.aspect.den;
    EXPECT_EQ(format.height, c.newHeight) << c.aspect.num << ":" << c.aspect.den;
    EXPECT_EQ(format.aspect, c.newAspect) << c.aspect.num << ":" << c.aspect.den;
  }
}

TEST(ImageFormatTest, GetPlaneOffsetsCountsChromaByWidthWhateverTheStrides) {
  // The main plane takes 5 x 3 = 15 bytes and the two chroma planes 3 x 2 = 6 each, 27 in all.
  EXPECT_EQ(LImageFormat::Make(kImageFormatYuv420, 5, 3).GetPlaneOffsets(), 15u + 2 * 3 * 2);
  LImageFormat padded = LImageFormat::Make(kImageFormatYuvj420, 5, 3);
  padded.SetStrideAlignment(16);
  // Padding enlarges the main plane to 48 bytes, but the chroma part stays at 12 although its
  // strides are now 16.
  EXPECT_EQ(padded.GetPlaneOffsets(), 16u * 3 + 2 * 3 * 2);
  EXPECT_EQ(LImageFormat::Make(kImageFormatBgr24, 5, 3).GetPlaneOffsets(), 16u * 3);
  EXPECT_EQ(LImageFormat().GetPlaneOffsets(), 0u);
}
