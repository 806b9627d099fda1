// The YUV converters against libswscale (BT.601 and BT.709, accurate rounding) on pictures whose
// chroma does not depend on how a scaler sites and filters it: solid colours, and random luma under
// one U, V. A picture names its matrix, or its size chooses it (BT.709 from 1280 x 720 pixels).

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "image/buffer/image_buffer.h"
#include "tests/support/image_buffers_for_testing.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

using tarvel::test::AllocateForTesting;
using tarvel::test::PlaneRowBytes;
using tarvel::test::SetPlaneRowBytes;

constexpr int kSide = 16;
constexpr int kChromaSide = kSide / 2;

// Tightly packed planes of a kSide x kSide picture: BGRA, or Y, U, V.
struct Picture {
  std::vector<uint8_t> bgra, y, u, v;
};

// libswscale's conversion of `in` between BGRA and 4:2:0, `fullRange` for the YUV side. Full
// chroma interpolation selects its exact RGB output path: the default path's tables put green up to
// 2.5 away from the exact BT.601 value (ours is within 0.5 of it).
Picture SwscaleConvert(const Picture& in, bool toYuv, bool fullRange, YuvMatrix matrix) {
  const AVPixelFormat bgra = AV_PIX_FMT_BGRA;
  const AVPixelFormat yuv = AV_PIX_FMT_YUV420P;
  SwsContext* context =
      sws_getContext(kSide, kSide, toYuv ? bgra : yuv, kSide, kSide, toYuv ? yuv : bgra,
                     SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
  EXPECT_NE(context, nullptr);
  Picture out;
  if (!context)
    return out;
  const int* coefficients =
      sws_getCoefficients(matrix == YuvMatrix::kBt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
  sws_setColorspaceDetails(context, coefficients, toYuv ? 1 : int(fullRange), coefficients,
                           toYuv ? int(fullRange) : 1, 0, 1 << 16, 1 << 16);
  out.bgra.resize(4 * kSide * kSide);
  out.y.resize(kSide * kSide);
  out.u.resize(kChromaSide * kChromaSide);
  out.v.resize(kChromaSide * kChromaSide);
  const uint8_t* yuvIn[4] = {in.y.data(), in.u.data(), in.v.data(), nullptr};
  const uint8_t* bgraIn[4] = {in.bgra.data(), nullptr, nullptr, nullptr};
  uint8_t* yuvOut[4] = {out.y.data(), out.u.data(), out.v.data(), nullptr};
  uint8_t* bgraOut[4] = {out.bgra.data(), nullptr, nullptr, nullptr};
  const int yuvStrides[4] = {kSide, kChromaSide, kChromaSide, 0};
  const int bgraStrides[4] = {4 * kSide, 0, 0, 0};
  sws_scale(context, toYuv ? bgraIn : yuvIn, toYuv ? bgraStrides : yuvStrides, 0, kSide,
            toYuv ? yuvOut : bgraOut, toYuv ? yuvStrides : bgraStrides);
  sws_freeContext(context);
  return out;
}

// Ours: the same conversion through ConvertFrom.
Picture OurConvert(const Picture& in, bool toYuv, bool fullRange, YuvMatrix matrix) {
  const int32_t yuvId = fullRange ? kImageFormatYuvj420 : kImageFormatYuv420;
  LImageBuffer source;
  LImageBuffer destination;
  EXPECT_TRUE(AllocateForTesting(source, toYuv ? kImageFormatBgra32 : yuvId, kSide, kSide));
  EXPECT_TRUE(AllocateForTesting(destination, toYuv ? yuvId : kImageFormatBgra32, kSide, kSide));
  (toYuv ? destination : source).SetYuvMatrix(matrix);
  if (toYuv) {
    SetPlaneRowBytes(source, ImagePlane::kMain, 4 * kSide, in.bgra);
  } else {
    SetPlaneRowBytes(source, ImagePlane::kMain, kSide, in.y);
    SetPlaneRowBytes(source, ImagePlane::kU, kChromaSide, in.u);
    SetPlaneRowBytes(source, ImagePlane::kV, kChromaSide, in.v);
  }
  EXPECT_TRUE(destination.ConvertFrom(source));
  Picture out;
  if (toYuv) {
    out.y = PlaneRowBytes(destination, ImagePlane::kMain, kSide);
    out.u = PlaneRowBytes(destination, ImagePlane::kU, kChromaSide);
    out.v = PlaneRowBytes(destination, ImagePlane::kV, kChromaSide);
  } else {
    out.bgra = PlaneRowBytes(destination, ImagePlane::kMain, 4 * kSide);
  }
  return out;
}

// The largest difference between two byte planes of the same size (256 when the sizes differ).
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty())
    return 256;
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i)
    most = std::max(most, std::abs(int(a[i]) - int(b[i])));
  return most;
}

constexpr YuvMatrix kMatrices[] = {YuvMatrix::kBt601, YuvMatrix::kBt709};
std::string MatrixName(YuvMatrix matrix) {
  return matrix == YuvMatrix::kBt709 ? "BT.709, " : "BT.601, ";
}

TEST(YuvSwscaleTest, SolidColoursAgreeWithinTwoBothWaysInBothRangesAndMatrices) {
  // B, G, R
  const uint8_t colours[][3] = {{0, 0, 0},       {255, 255, 255}, {0, 0, 255},   {0, 255, 0},
                                {255, 0, 0},     {0, 255, 255},   {255, 255, 0}, {255, 0, 255},
                                {128, 128, 128}, {30, 140, 220},  {200, 60, 90}, {17, 17, 240}};
  for (const YuvMatrix matrix : kMatrices) {
    for (const bool fullRange : {false, true}) {
      for (const auto& colour : colours) {
        SCOPED_TRACE(MatrixName(matrix) + (fullRange ? "full" : "video") + " range, B G R " +
                     std::to_string(colour[0]) + " " + std::to_string(colour[1]) + " " +
                     std::to_string(colour[2]));
        Picture rgb;
        for (int i = 0; i < kSide * kSide; ++i)
          rgb.bgra.insert(rgb.bgra.end(), {colour[0], colour[1], colour[2], 255});
        const Picture theirs = SwscaleConvert(rgb, true, fullRange, matrix);
        const Picture ours = OurConvert(rgb, true, fullRange, matrix);
        EXPECT_LE(MaxDifference(ours.y, theirs.y), 2);
        EXPECT_LE(MaxDifference(ours.u, theirs.u), 2);
        EXPECT_LE(MaxDifference(ours.v, theirs.v), 2);

        // Back from swscale's YUV of the colour: both sides read the same planes.
        const Picture theirsBack = SwscaleConvert(theirs, false, fullRange, matrix);
        const Picture oursBack = OurConvert(theirs, false, fullRange, matrix);
        EXPECT_LE(MaxDifference(oursBack.bgra, theirsBack.bgra), 2);
      }
    }
  }
}

TEST(YuvSwscaleTest, RandomLumaUnderOneChromaAgreesWithinTwo) {
  std::mt19937 random(17);
  for (const YuvMatrix matrix : kMatrices) {
    for (const bool fullRange : {false, true}) {
      std::uniform_int_distribution<int> luma(fullRange ? 0 : 16, fullRange ? 255 : 235);
      std::uniform_int_distribution<int> chroma(fullRange ? 0 : 16, fullRange ? 255 : 240);
      for (int round = 0; round < 8; ++round) {
        Picture yuv;
        for (int i = 0; i < kSide * kSide; ++i)
          yuv.y.push_back(uint8_t(luma(random)));
        yuv.u.assign(kChromaSide * kChromaSide, uint8_t(chroma(random)));
        yuv.v.assign(kChromaSide * kChromaSide, uint8_t(chroma(random)));
        SCOPED_TRACE(MatrixName(matrix) + (fullRange ? "full" : "video") + " range, U V " +
                     std::to_string(yuv.u[0]) + " " + std::to_string(yuv.v[0]));
        EXPECT_LE(MaxDifference(OurConvert(yuv, false, fullRange, matrix).bgra,
                                SwscaleConvert(yuv, false, fullRange, matrix).bgra),
                  2);
      }
    }
  }
}

// Pure red, green and blue in BT.709 video range (Y, U, V), as an HD camera or encoder writes them.
constexpr uint8_t kBt709Bars[3][3] = {{63, 102, 240}, {173, 42, 26}, {32, 240, 118}};

// The colour (R, G, B) that a `width` x `height` format-9 picture of one bar's samples, tagged
// `matrix`, converts to.
std::vector<int> BarColour(int width, int height, YuvMatrix matrix, const uint8_t yuv[3]) {
  LImageBuffer source;
  LImageBuffer bgra;
  EXPECT_TRUE(AllocateForTesting(source, kImageFormatYuv420, width, height));
  EXPECT_TRUE(AllocateForTesting(bgra, kImageFormatBgra32, width, height));
  source.SetYuvMatrix(matrix);
  std::vector<uint8_t> plane(size_t(width) * height, yuv[0]);
  SetPlaneRowBytes(source, ImagePlane::kMain, width, plane);
  plane.assign(size_t((width + 1) / 2) * ((height + 1) / 2), yuv[1]);
  SetPlaneRowBytes(source, ImagePlane::kU, (width + 1) / 2, plane);
  plane.assign(plane.size(), yuv[2]);
  SetPlaneRowBytes(source, ImagePlane::kV, (width + 1) / 2, plane);
  EXPECT_TRUE(bgra.ConvertFrom(source));
  const uint8_t* pixel = bgra.GetPlane();
  return {pixel[2], pixel[1], pixel[0]};
}

TEST(YuvSwscaleTest, UntaggedPicturesFromTwelveEightyBySevenTwentyReadWithBt709) {
  const std::vector<int> pure[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  struct Case {
    int width, height;
    YuvMatrix tag;
    bool pureColours;  // whether BT.709 bars come out pure
  } cases[] = {
      {1280, 720, YuvMatrix::kUnspecified, true},   // 921,600 pixels: HD
      {720, 1280, YuvMatrix::kUnspecified, true},   // turned on its side
      {1279, 720, YuvMatrix::kUnspecified, false},  // one column short: BT.601
      {640, 480, YuvMatrix::kBt709, true},          // a stream that names its matrix wins
      {1280, 720, YuvMatrix::kBt601, false},
  };
  for (const Case& c : cases) {
    for (int bar = 0; bar < 3; ++bar) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " tag " +
                   std::to_string(int(c.tag)) + " bar " + std::to_string(bar));
      const std::vector<int> colour = BarColour(c.width, c.height, c.tag, kBt709Bars[bar]);
      int most = 0;
      for (int i = 0; i < 3; ++i)
        most = std::max(most, std::abs(colour[size_t(i)] - pure[bar][size_t(i)]));
      if (c.pureColours)
        EXPECT_LE(most, 3);
      else
        EXPECT_GT(most, 3);
    }
  }
}

TEST(YuvSwscaleTest, FillsAndRepacksKeepThePicturesMatrix) {
  // An HD 4:2:0 picture filled with red reads back red; so does a scaled-down copy of it (its
  // size alone would choose BT.601) and its repacking into full range.
  LImageBuffer hd;
  ASSERT_TRUE(AllocateForTesting(hd, kImageFormatYuv420, 1280, 720));
  ASSERT_EQ(hd.Fill(nullptr, 0xFFFF0000u), ImageResult::kDone);
  EXPECT_EQ(PlaneRowBytes(hd, ImagePlane::kMain, 1)[0], 63);
  LImageBuffer small;
  ASSERT_TRUE(AllocateForTesting(small, kImageFormatYuv420, 64, 36));
  ASSERT_TRUE(small.ScaleFrom(hd, nullptr));
  LImageBuffer full;
  ASSERT_TRUE(AllocateForTesting(full, kImageFormatYuvj420, 64, 36));
  ASSERT_TRUE(full.ConvertFrom(small));
  for (const LImageBuffer* picture : {&small, &full}) {
    LImageBuffer bgra;
    ASSERT_TRUE(AllocateForTesting(bgra, kImageFormatBgra32, 64, 36));
    ASSERT_TRUE(bgra.ConvertFrom(*picture));
    const uint8_t* pixel = bgra.GetPlane() + 4 * (18 * 64 + 32);
    EXPECT_NEAR(pixel[2], 255, 3);
    EXPECT_NEAR(pixel[1], 0, 3);
    EXPECT_NEAR(pixel[0], 0, 3);
  }
}

}  // namespace
