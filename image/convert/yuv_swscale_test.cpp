// The YUV converters against libswscale (BT.601, accurate rounding) on pictures whose chroma does
// not depend on how a scaler sites and filters it: solid colours, and random luma under one U, V.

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
Picture SwscaleConvert(const Picture& in, bool toYuv, bool fullRange) {
  const AVPixelFormat bgra = AV_PIX_FMT_BGRA;
  const AVPixelFormat yuv = AV_PIX_FMT_YUV420P;
  SwsContext* context =
      sws_getContext(kSide, kSide, toYuv ? bgra : yuv, kSide, kSide, toYuv ? yuv : bgra,
                     SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
  EXPECT_NE(context, nullptr);
  Picture out;
  if (!context)
    return out;
  const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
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
Picture OurConvert(const Picture& in, bool toYuv, bool fullRange) {
  const int32_t yuvId = fullRange ? kImageFormatYuvj420 : kImageFormatYuv420;
  LImageBuffer source;
  LImageBuffer destination;
  EXPECT_TRUE(AllocateForTesting(source, toYuv ? kImageFormatBgra32 : yuvId, kSide, kSide));
  EXPECT_TRUE(AllocateForTesting(destination, toYuv ? yuvId : kImageFormatBgra32, kSide, kSide));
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

TEST(YuvSwscaleTest, SolidColoursAgreeWithinTwoBothWaysInBothRanges) {
  // B, G, R
  const uint8_t colours[][3] = {{0, 0, 0},       {255, 255, 255}, {0, 0, 255},   {0, 255, 0},
                                {255, 0, 0},     {0, 255, 255},   {255, 255, 0}, {255, 0, 255},
                                {128, 128, 128}, {30, 140, 220},  {200, 60, 90}, {17, 17, 240}};
  for (const bool fullRange : {false, true}) {
    for (const auto& colour : colours) {
      SCOPED_TRACE(std::string(fullRange ? "full" : "video") + " range, B G R " +
                   std::to_string(colour[0]) + " " + std::to_string(colour[1]) + " " +
                   std::to_string(colour[2]));
      Picture rgb;
      for (int i = 0; i < kSide * kSide; ++i)
        rgb.bgra.insert(rgb.bgra.end(), {colour[0], colour[1], colour[2], 255});
      const Picture theirs = SwscaleConvert(rgb, true, fullRange);
      const Picture ours = OurConvert(rgb, true, fullRange);
      EXPECT_LE(MaxDifference(ours.y, theirs.y), 2);
      EXPECT_LE(MaxDifference(ours.u, theirs.u), 2);
      EXPECT_LE(MaxDifference(ours.v, theirs.v), 2);

      // Back from swscale's YUV of the colour: both sides read the same planes.
      const Picture theirsBack = SwscaleConvert(theirs, false, fullRange);
      const Picture oursBack = OurConvert(theirs, false, fullRange);
      EXPECT_LE(MaxDifference(oursBack.bgra, theirsBack.bgra), 2);
    }
  }
}

TEST(YuvSwscaleTest, RandomLumaUnderOneChromaAgreesWithinTwo) {
  std::mt19937 random(17);
  for (const bool fullRange : {false, true}) {
    std::uniform_int_distribution<int> luma(fullRange ? 0 : 16, fullRange ? 255 : 235);
    std::uniform_int_distribution<int> chroma(fullRange ? 0 : 16, fullRange ? 255 : 240);
    for (int round = 0; round < 8; ++round) {
      Picture yuv;
      for (int i = 0; i < kSide * kSide; ++i)
        yuv.y.push_back(uint8_t(luma(random)));
      yuv.u.assign(kChromaSide * kChromaSide, uint8_t(chroma(random)));
      yuv.v.assign(kChromaSide * kChromaSide, uint8_t(chroma(random)));
      SCOPED_TRACE(std::string(fullRange ? "full" : "video") + " range, U V " +
                   std::to_string(yuv.u[0]) + " " + std::to_string(yuv.v[0]));
      EXPECT_LE(MaxDifference(OurConvert(yuv, false, fullRange).bgra,
                              SwscaleConvert(yuv, false, fullRange).bgra),
                2);
    }
  }
}

}  // namespace
