#include "gui/paint/bitmap_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "gui/paint/gui_color.h"
#include "gui/paint/paint_context.h"
#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "tests/support/image_buffers_for_testing.h"

namespace {

using tarvel::test::AllocateForTesting;
using tarvel::test::FillStoreRandom;
using tarvel::test::StoreBytes;

const LGuiColorAlpha kDrawnRed = LGuiColorAlpha::FromBytes(255, 0, 0);

// The bytes of pixel (x, y).
std::vector<uint8_t> PixelBytes(const LImageBuffer& buffer, int x, int y) {
  const uint32_t size = ImageFormatAccessBytes(buffer.GetFormat().formatId);
  const uint8_t* at = buffer.GetPlane() + uint64_t(y) * buffer.GetFormat().rowStride + x * size;
  return std::vector<uint8_t>(at, at + size);
}

// A red rectangle drawn through a paint context into buffers of other formats lands in exactly
// its pixels; every other pixel keeps its bytes through the conversion there and back.
TEST(BufferDrawingTest, ARectangleLandsInExactlyItsPixelsInEveryFormat) {
  const struct {
    int32_t id;
    std::vector<uint8_t> red;
  } cases[] = {
      {kImageFormatBgr24, {0, 0, 255}},
      {kImageFormatRgb565, {0x00, 0xF8}},
      {kImageFormatRgba32, {255, 0, 0, 255}},
  };
  std::mt19937 random(143);
  for (const auto& c : cases) {
    LImageBuffer buffer, before;
    ASSERT_TRUE(AllocateForTesting(buffer, c.id, 9, 7));
    FillStoreRandom(buffer, random);
    ASSERT_TRUE(before.CopyFrom(buffer));
    LPaintContext context;
    context.BindImage(&buffer);
    ASSERT_NE(context.cg, nullptr) << c.id;
    context.FillRect(2, 3, 4, 2, kDrawnRed);
    context.ReleaseImage();
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) {
        const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
        ASSERT_EQ(PixelBytes(buffer, x, y), inside ? c.red : PixelBytes(before, x, y))
            << c.id << " " << x << "," << y;
      }
  }
}

// A format-0 buffer is drawn into in its own memory: the same store, changed while bound.
TEST(BufferDrawingTest, AFormatZeroBufferIsDrawnInItsOwnMemory) {
  LImageBuffer buffer;
  bool deleted = false;
  tarvel::test::AllocateWatched(&buffer, LImageFormat::Make(kImageFormatBgra32, 6, 4), &deleted);
  buffer.Clear();
  const uint8_t* pixels = buffer.GetPlane();
  LPaintContext context;
  context.BindImage(&buffer);
  ASSERT_NE(context.cg, nullptr);
  context.FillRect(1, 1, 2, 2, kDrawnRed);
  EXPECT_EQ(PixelBytes(buffer, 1, 1), (std::vector<uint8_t>{0, 0, 255, 255}));  // before release
  EXPECT_EQ(PixelBytes(buffer, 3, 1), (std::vector<uint8_t>{0, 0, 0, 0}));
  context.ReleaseImage();
  EXPECT_EQ(context.cg, nullptr);
  EXPECT_FALSE(deleted) << "the buffer keeps its store";
  EXPECT_EQ(buffer.GetPlane(), pixels);
}

// Over rows padded to 64 bytes the drawing stays inside the rows: filling everything, even beyond
// the bounds, leaves the padding as it was.
TEST(BufferDrawingTest, PaddedRowsKeepTheirPadding) {
  std::mt19937 random(64);
  LImageBuffer buffer;
  ASSERT_TRUE(AllocateForTesting(buffer, kImageFormatBgra32, 5, 3, 64));
  ASSERT_EQ(buffer.GetFormat().rowStride, 64u);
  FillStoreRandom(buffer, random);
  const std::vector<uint8_t> before = StoreBytes(buffer);
  {
    BitmapRenderer renderer(&buffer);
    LPaintContext& context = renderer.Context();
    ASSERT_NE(context.cg, nullptr);
    int w = 0, h = 0;
    context.GetPixelSize(&w, &h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    context.FillRect(-10, -10, 100, 100, kDrawnRed);
  }
  const std::vector<uint8_t> after = StoreBytes(buffer);
  for (uint64_t i = 0; i < after.size(); ++i) {
    const bool padding = i % 64 >= 20;
    ASSERT_EQ(after[i], padding ? before[i] : (i % 4 == 2 || i % 4 == 3 ? 255 : 0)) << i;
  }
}

// Buffers of other formats, and buffers without memory, get no canvas of their own.
TEST(BufferDrawingTest, OnlyFormatZeroBuffersWithMemoryGetACanvas) {
  LImageBuffer rgb;
  ASSERT_TRUE(AllocateForTesting(rgb, kImageFormatRgb24, 4, 4));
  EXPECT_EQ(BitmapRenderer(&rgb).Context().cg, nullptr);
  LImageBuffer released;
  ASSERT_TRUE(AllocateForTesting(released, kImageFormatBgra32, 4, 4));
  released.ReleaseStore();
  EXPECT_EQ(BitmapRenderer(&released).Context().cg, nullptr);
  EXPECT_EQ(released.GetStore(), nullptr);
}

}  // namespace
