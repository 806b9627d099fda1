/*
 * Compares the project's swscale wrapper with direct calls of the linked library, and checks which
 * scaler a picture goes through. A table of layouts drives the comparison: for each format it
 * gives the library's pixel format and the number of planes, from which the helpers derive row
 * sizes and pointers. The state of the context cache serves as the witness: it is filled when
 * swscale made a context and stays empty when the platform did the work or the call was refused.
 */
#include "image/scale/swscale_scaler.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "image/scale/platform_scale.h"
#include "tests/support/image_buffers_for_testing.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

using tarvel::test::AllocateForTesting;
using tarvel::test::FillStoreRandom;
using tarvel::test::PlaneRowBytes;

// Ties an image format id to the swscale format that must give the same bytes; `planes` counts
// separate memory planes, so NV12 has 2 although it carries three components.
struct Layout {
  int32_t id;
  AVPixelFormat pixelFormat;
  int planes;
};
const Layout kLayouts[] = {
    {kImageFormatYuyv422, AV_PIX_FMT_YUYV422, 1},
    {kImageFormatYuv420, AV_PIX_FMT_YUV420P, 3},
    {kImageFormatYuvj420, AV_PIX_FMT_YUVJ420P, 3},
    {kImageFormatNv12, AV_PIX_FMT_NV12, 2},
};

// Row bytes of plane `index` of a picture of `layout` that is `width` wide.
uint64_t RowBytes(const Layout& layout, int index, int width) {
  // An odd last column still takes a whole pair: a width of 5 gives 3 pairs, which is 12 bytes of
  // YUYV.
  const uint64_t pairs = uint64_t(width + 1) / 2;
  if (layout.id == kImageFormatYuyv422)
    return pairs * 4;
  if (index == 0)
    return uint64_t(width);
  // At a width of 20 the interleaved NV12 plane has 10 x 2 = 20 bytes a row, and a separate U or V
  // plane has 10.
  return layout.id == kImageFormatNv12 ? pairs * 2 : pairs;
}

// The same planes scaled by a direct call of the linked libswscale.
std::vector<std::vector<uint8_t>> DirectScale(const Layout& layout,
                                              const LImageBuffer& source,
                                              int width,
                                              int height,
                                              int flags) {
  const LImageFormat& from = source.GetFormat();
  LImageBuffer copy;
  // The checks in this helper are EXPECT and not ASSERT because GoogleTest's fatal assertions work
  // only in functions that return void.
  EXPECT_TRUE(copy.CopyFrom(source));
  LImageBuffer target;
  EXPECT_TRUE(AllocateForTesting(target, layout.id, width, height, 16));
  // The order matches the order in which swscale expects its plane pointers. NV12 uses the first
  // two entries, with its interleaved chroma under kU.
  const ImagePlane planes[3] = {ImagePlane::kMain, ImagePlane::kU, ImagePlane::kV};
  const uint8_t* in[4] = {};
  int inStrides[4] = {};
  uint8_t* out[4] = {};
  int outStrides[4] = {};
  for (int i = 0; i < layout.planes; ++i) {
    LConstRowIterator rows = copy.GetPlaneRows(planes[i], 0);
    in[i] = rows.first;
    inStrides[i] = int(rows.stride);
    LRowIterator outRows = i == 0   ? target.GetMainPlaneRows(0)
                           : i == 1 ? target.GetUPlaneRows(0)
                                    : target.GetVPlaneRows(0);
    out[i] = outRows.first;
    outStrides[i] = int(outRows.stride);
  }
  // The arguments must stay the same as those in ScaleWithSwscale, including the null filters and
  // parameters, or the byte comparison would measure two different scalers.
  SwsContext* context = sws_getContext(from.width, from.height, layout.pixelFormat, width, height,
                                       layout.pixelFormat, flags, nullptr, nullptr, nullptr);
  EXPECT_NE(context, nullptr);
  EXPECT_GT(sws_scale(context, in, inStrides, 0, from.height, out, outStrides), 0);
  sws_freeContext(context);
  std::vector<std::vector<uint8_t>> result;
  for (int i = 0; i < layout.planes; ++i)
    result.push_back(PlaneRowBytes(target, planes[i], RowBytes(layout, i, width)));
  return result;
}

// 38x22 to 20x14 halves the chroma to 19x11 and 10x7, so the chroma planes have odd sides while
// the luma sides are even.
TEST(ScaleWithSwscale, MatchesADirectSwscaleCallAndReusesTheCachedContext) {
  std::mt19937 random(5);
  const ImagePlane planes[3] = {ImagePlane::kMain, ImagePlane::kU, ImagePlane::kV};
  for (const Layout& layout : kLayouts) {
    LImageBuffer source;
    ASSERT_TRUE(AllocateForTesting(source, layout.id, 38, 22, 16));
    FillStoreRandom(source, random);
    for (int flags : {SWS_BILINEAR, SWS_BICUBIC}) {
      const auto expected = DirectScale(layout, source, 20, 14, flags);
      // A new cache for each filter, so that the first pass has to make a context and the second
      // has one to find.
      SwscaleContextCache cache;
      const SwsContext* first = nullptr;
      for (int pass = 0; pass < 2; ++pass) {
        LImageBuffer target;
        ASSERT_TRUE(AllocateForTesting(target, layout.id, 20, 14, 16));
        const bool done = ScaleWithSwscale(target, source, flags, &cache);
        ASSERT_TRUE(done) << layout.id;
        if (pass == 0)
          first = cache.Get();
        EXPECT_EQ(cache.Get(), first);  // the second scale reuses the context
        for (int i = 0; i < layout.planes; ++i)
          EXPECT_EQ(PlaneRowBytes(target, planes[i], RowBytes(layout, i, 20)), expected[size_t(i)])
              << layout.id << " plane " << i << " flags " << flags;
      }
      // Without this check two null pointers would pass the comparison above as a reused context.
      ASSERT_NE(first, nullptr);
    }
    // Without a cache the context is made and freed in the call.
    LImageBuffer target;
    // This target is larger than the source in both directions, whereas the cached passes shrink
    // it.
    ASSERT_TRUE(AllocateForTesting(target, layout.id, 40, 30, 16));
    EXPECT_TRUE(ScaleWithSwscale(target, source, SWS_BILINEAR, nullptr));
  }
}

// The first two pairs mix YUV formats, once in each direction. The last pair agrees in format but
// is BGRA, which lies outside the range swscale is used for here. The refusal comes before a
// context is made, so the cache must still be empty.
TEST(ScaleWithSwscale, RefusesMixedOrPackedFormats) {
  LImageBuffer yuyv;
  ASSERT_TRUE(AllocateForTesting(yuyv, kImageFormatYuyv422, 8, 8));
  LImageBuffer planar;
  ASSERT_TRUE(AllocateForTesting(planar, kImageFormatYuv420, 4, 4));
  LImageBuffer bgra;
  ASSERT_TRUE(AllocateForTesting(bgra, kImageFormatBgra32, 8, 8));
  LImageBuffer bgraTarget;
  ASSERT_TRUE(AllocateForTesting(bgraTarget, kImageFormatBgra32, 4, 4));
  SwscaleContextCache cache;
  EXPECT_FALSE(ScaleBilinear(planar, yuyv, &cache));
  EXPECT_FALSE(ScaleBicubic(yuyv, planar, &cache));
  EXPECT_FALSE(ScaleBilinear(bgraTarget, bgra, &cache));
  EXPECT_TRUE(cache.IsEmpty());
}

}  // namespace

namespace {

// Planar 4:2:0 pictures of one format scale through the platform's scaler first: the result is
// that of ScalePlanarYUV (not swscale's) and a flat picture stays flat; YUYV and NV12 go to
// swscale; BGRA pictures draw through ScaleImageBuffer's platform road.
TEST(ScaleBilinear, PlanarPicturesTakeThePlatformScalerFirst) {
  std::mt19937 random(9);
  for (const int32_t id : {kImageFormatYuv420, kImageFormatYuvj420}) {
    LImageBuffer source;
    ASSERT_TRUE(AllocateForTesting(source, id, 38, 22, 16));
    FillStoreRandom(source, random);
    LImageBuffer viaBilinear;
    LImageBuffer viaPlatform;
    ASSERT_TRUE(AllocateForTesting(viaBilinear, id, 20, 14, 16));
    ASSERT_TRUE(AllocateForTesting(viaPlatform, id, 20, 14, 16));
    // Only ScaleWithSwscale puts a context in the cache, so an empty one after a successful scale
    // shows that the platform's scaler did the work.
    SwscaleContextCache cache;
    ASSERT_TRUE(ScaleBilinear(viaBilinear, source, &cache));
    EXPECT_TRUE(cache.IsEmpty()) << "swscale was not asked";
    ASSERT_TRUE(ScalePlanarYUV(viaPlatform, source));
    for (ImagePlane plane : {ImagePlane::kMain, ImagePlane::kU, ImagePlane::kV}) {
      // The target is 20 pixels wide, so a luma row has 20 bytes and a U or V row has 10.
      const uint64_t bytes = plane == ImagePlane::kMain ? 20 : 10;
      EXPECT_EQ(PlaneRowBytes(viaBilinear, plane, bytes), PlaneRowBytes(viaPlatform, plane, bytes));
    }
  }
  LImageBuffer yuyv;
  ASSERT_TRUE(AllocateForTesting(yuyv, kImageFormatYuyv422, 38, 22, 16));
  FillStoreRandom(yuyv, random);
  LImageBuffer yuyvTarget;
  ASSERT_TRUE(AllocateForTesting(yuyvTarget, kImageFormatYuyv422, 20, 14, 16));
  SwscaleContextCache cache;
  ASSERT_TRUE(ScaleBilinear(yuyvTarget, yuyv, &cache));
  EXPECT_FALSE(cache.IsEmpty()) << "YUYV scales with swscale";
  // Mixed planar formats are not the platform's: swscale refuses them too.
  LImageBuffer full;
  // The two planar formats have the same plane layout, yet the platform's scaler must refuse the
  // pair because the ids differ.
  ASSERT_TRUE(AllocateForTesting(full, kImageFormatYuvj420, 20, 14, 16));
  LImageBuffer video;
  ASSERT_TRUE(AllocateForTesting(video, kImageFormatYuv420, 38, 22, 16));
  EXPECT_FALSE(ScalePlanarYUV(full, video));

  LImageBuffer bgra;
  ASSERT_TRUE(AllocateForTesting(bgra, kImageFormatBgra32, 40, 40, 16));
  // A flat picture keeps its colour under filtering, so one pixel of the result is enough to check
  // the channel order.
  ASSERT_EQ(bgra.Fill(nullptr, 0xFF336699u), ImageResult::kDone);
  LImageBuffer small;
  ASSERT_TRUE(AllocateForTesting(small, kImageFormatBgra32, 9, 7, 16));
  ASSERT_TRUE(ScaleARGB8888(small, bgra));
  // 0xFF336699 lies in memory as 99, 66, 33, FF, so byte 0 is blue and byte 2 is red.
  EXPECT_EQ(PlaneRowBytes(small, ImagePlane::kMain, 4)[0], 0x99);
  EXPECT_EQ(PlaneRowBytes(small, ImagePlane::kMain, 4)[2], 0x33);
  EXPECT_FALSE(ScaleARGB8888(small, video));
}

}  // namespace
