#include "image/render/image_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "tests/support/image_buffers_for_testing.h"

namespace {

using tarvel::test::AllocateForTesting;
using tarvel::test::FillStoreRandom;
using tarvel::test::PlaneRowBytes;

void FillWithRed(gfx::Canvas* canvas, const gfx::Rect& rect) {
  canvas->SetFillColor(gfx::Color{1, 0, 0, 1});
  canvas->FillRect(rect);
}

// A target whose size changed is drawn into at its new size once synchronised; without that the
// drawing of the old size is not written into it.
TEST(ImageRendererTest, SyncRebuildsAfterTheTargetChangedSize) {
  LImageBuffer target;
  ASSERT_TRUE(AllocateForTesting(target, kImageFormatRgb24, 4, 4));
  target.Clear();
  {
    ImageRenderer renderer(&target);
    ASSERT_TRUE(renderer.IsValid());
    ASSERT_TRUE(AllocateForTesting(target, kImageFormatRgb24, 6, 2));
    target.Clear();
    FillWithRed(renderer.Canvas(), gfx::Rect(0, 0, 6, 2));  // into the stale 4 x 4 cache
  }
  EXPECT_EQ(PlaneRowBytes(target, ImagePlane::kMain, 18), std::vector<uint8_t>(36, 0));
  {
    ImageRenderer renderer(&target);
    ASSERT_TRUE(AllocateForTesting(target, kImageFormatRgb24, 5, 1));
    target.Clear();
    renderer.Sync();
    ASSERT_TRUE(renderer.IsValid());
    FillWithRed(renderer.Canvas(), gfx::Rect(0, 0, 5, 1));
  }
  std::vector<uint8_t> red;
  for (int x = 0; x < 5; ++x)
    red.insert(red.end(), {255, 0, 0});
  EXPECT_EQ(PlaneRowBytes(target, ImagePlane::kMain, 15), red);
}

TEST(ImageRendererTest, ATargetThatLostItsStoreGetsNothingWrittenBack) {
  LImageBuffer target;
  ASSERT_TRUE(AllocateForTesting(target, kImageFormatBgr24, 3, 3));
  {
    ImageRenderer renderer(&target);
    ASSERT_TRUE(renderer.IsValid());
    FillWithRed(renderer.Canvas(), gfx::Rect(0, 0, 3, 3));
    target.ReleaseStore();
  }
  EXPECT_EQ(target.GetStore(), nullptr);
  EXPECT_EQ(target.GetFormat().formatId, kImageFormatBgr24);
}

// The cache is converted by format id, and only a format-0 cache is drawn into.
TEST(ImageRendererTest, SetFormatConvertsTheCache) {
  std::mt19937 random(3);
  LImageBuffer target;
  ASSERT_TRUE(AllocateForTesting(target, kImageFormatRgb565, 5, 3));
  FillStoreRandom(target, random);
  const std::vector<uint8_t> before = PlaneRowBytes(target, ImagePlane::kMain, 10);
  {
    ImageRenderer renderer(&target);
    ASSERT_TRUE(renderer.IsValid());
    renderer.SetFormat(kImageFormatYuv420);
    EXPECT_FALSE(renderer.IsValid());
    renderer.SetFormat(kImageFormatBgra32);
    EXPECT_TRUE(renderer.IsValid());
    renderer.SetFormat(kImageFormatOpaque32);  // no conversion: nothing left to draw or write
    EXPECT_FALSE(renderer.IsValid());
  }
  EXPECT_EQ(PlaneRowBytes(target, ImagePlane::kMain, 10), before);

  // A target whose pixels have no way into format 0.
  LImageBuffer twoPlane;
  ASSERT_TRUE(AllocateForTesting(twoPlane, kImageFormatNv12, 2, 2));
  EXPECT_FALSE(ImageRenderer(&twoPlane).IsValid());
  LImageBuffer empty;
  EXPECT_FALSE(ImageRenderer(&empty).IsValid());
}

}  // namespace
