#include "platform/graphics/image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/graphics/canvas.h"
#include "tests/support/temp_home.h"

namespace gfx {
namespace {

TEST(ImageTest, CreateRejectsSizesOutsideTheSurfaceLimits) {
  EXPECT_TRUE(Image::Create(0, 5).IsEmpty());
  EXPECT_TRUE(Image::Create(5, -1).IsEmpty());
  EXPECT_TRUE(Image::Create(40000, 2).IsEmpty());
  Image ok = Image::Create(3, 2);
  ASSERT_FALSE(ok.IsEmpty());
  EXPECT_EQ(ok.PixelAt(2, 1), Rgba8());  // new images are transparent
}

TEST(ImageTest, PixelBuffersKeepTheirColoursInEveryByteOrder) {
  // Two pixels: opaque orange and half-transparent blue, padded rows (stride 12).
  const uint8_t rgba[] = {255, 128, 0,  255, 0, 0, 255, 128, 9, 9, 9, 9,
                          10,  20,  30, 255, 0, 0, 0,   0,   9, 9, 9, 9};
  const uint8_t bgra[] = {0,  128, 255, 255, 255, 0, 0, 128, 9, 9, 9, 9,
                          30, 20,  10,  255, 0,   0, 0, 0,   9, 9, 9, 9};
  for (auto [data, format] :
       {std::pair{rgba, Image::PixelFormat::kRgba8}, std::pair{bgra, Image::PixelFormat::kBgra8}}) {
    Image image = Image::FromPixels(data, 2, 2, 12, format);
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_EQ(image.PixelAt(0, 0), (Rgba8{255, 128, 0, 255}));
    Rgba8 blue = image.PixelAt(1, 0);
    EXPECT_EQ(blue.a, 128);
    EXPECT_EQ(blue.b, 255);  // premultiplied storage round-trips exactly for a full channel
    EXPECT_EQ(image.PixelAt(0, 1), (Rgba8{10, 20, 30, 255}));
    EXPECT_EQ(image.PixelAt(1, 1), Rgba8());
    EXPECT_EQ(image.PixelAt(2, 0), Rgba8());  // outside
  }
  // A stride shorter than a row is refused rather than read past the buffer.
  EXPECT_TRUE(Image::FromPixels(rgba, 4, 2, 12, Image::PixelFormat::kRgba8).IsEmpty());
}

TEST(ImageTest, AnImageOverOutsideMemoryIsDrawnInPlace) {
  std::vector<uint8_t> memory(3 * 16, 0x55);  // 2 x 3 pixels, rows 16 bytes apart
  {
    Image image = Image::OverPixels(memory.data(), 2, 3, 16);
    ASSERT_FALSE(image.IsEmpty());
    Canvas canvas(image);
    canvas.SetFillColor(Color{0, 0, 1, 1});
    canvas.FillRect(Rect(0, 1, 2, 1));
  }
  const std::vector<uint8_t> blue = {255, 0, 0, 255, 255, 0, 0, 255};
  EXPECT_EQ(std::vector<uint8_t>(memory.begin() + 16, memory.begin() + 24), blue);
  EXPECT_EQ(memory[24], 0x55);  // the padding is not drawn into
  EXPECT_EQ(memory[0], 0x55);
  // Strides shorter than a row or not in whole words are refused.
  EXPECT_TRUE(Image::OverPixels(memory.data(), 2, 3, 7).IsEmpty());
  EXPECT_TRUE(Image::OverPixels(memory.data(), 2, 3, 10).IsEmpty());
  EXPECT_TRUE(Image::OverPixels(nullptr, 2, 3, 16).IsEmpty());
}

TEST(ImageTest, AnImageOverOpaqueMemoryIsReadInPlaceWithoutItsFourthBytes) {
  // 2 x 1 pixels B, G, R and a fourth byte that is not alpha.
  std::vector<uint8_t> memory = {0, 0, 255, 0, 255, 0, 0, 7};
  const Image view = Image::OverOpaquePixels(memory.data(), 2, 1, 8);
  ASSERT_FALSE(view.IsEmpty());
  EXPECT_EQ((Rgba8{255, 0, 0, 255}), view.PixelAt(0, 0));
  memory[4] = 0;
  memory[5] = 255;  // read where it lies: the change shows
  EXPECT_EQ((Rgba8{0, 255, 0, 255}), view.PixelAt(1, 0));
  Image target = Image::Create(2, 1);
  {
    Canvas canvas(target);
    canvas.DrawImage(view, Rect(0, 0, 2, 1), Rect(), 1.0);
  }
  EXPECT_EQ((Rgba8{255, 0, 0, 255}), target.PixelAt(0, 0)) << "drawn opaque";
  EXPECT_TRUE(Image::OverOpaquePixels(memory.data(), 2, 1, 6).IsEmpty());
}

TEST(ImageTest, PngRoundTripAndBadFiles) {
  const uint8_t px[] = {1, 2, 3, 255, 200, 100, 50, 255};
  Image image = Image::FromPixels(px, 2, 1, 8, Image::PixelFormat::kRgba8);
  std::string path = tarvel::test::TempPath("a.png");
  ASSERT_TRUE(image.WritePng(path));
  Image back = Image::LoadPng(path);
  ASSERT_EQ(back.Width(), 2);
  EXPECT_EQ(back.PixelAt(0, 0), (Rgba8{1, 2, 3, 255}));
  EXPECT_EQ(back.PixelAt(1, 0), (Rgba8{200, 100, 50, 255}));

  EXPECT_TRUE(Image::LoadPng(tarvel::test::TempPath("missing.png")).IsEmpty());
  std::string junk = tarvel::test::TempPath("junk.png");
  std::ofstream(junk) << "\x89PNG\r\n\x1a\nnot really";
  EXPECT_TRUE(Image::LoadPng(junk).IsEmpty());
  EXPECT_FALSE(Image().WritePng(tarvel::test::TempPath("empty.png")));
  EXPECT_FALSE(image.WritePng(tarvel::test::TempPath("no/such/folder/x.png")));
}

TEST(ImageTest, CloneCopiesPixels) {
  const uint8_t px[] = {9, 8, 7, 255};
  Image a = Image::FromPixels(px, 1, 1, 4, Image::PixelFormat::kRgba8);
  Image b = a.Clone();
  EXPECT_NE(a.CairoSurface(), b.CairoSurface());
  EXPECT_EQ(b.PixelAt(0, 0), a.PixelAt(0, 0));
}

}  // namespace
}  // namespace gfx
