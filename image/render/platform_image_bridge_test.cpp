#include "image/render/platform_image_bridge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "image/pixels/pixel_access.h"
#include "tests/support/image_buffers_for_testing.h"

namespace {

using tarvel::test::AllocateForTesting;

// Writes colour word `colour` (0xAARRGGBB) at (x, y) with the format's own pixel writer.
void PutPixel(LImageBuffer& buffer, int x, int y, uint32_t colour) {
  const LImageFormat& format = buffer.GetFormat();
  uint8_t* at = buffer.GetWritablePlane() + uint64_t(y) * format.rowStride +
                uint64_t(x) * ImageFormatAccessBytes(format.formatId);
  GetPixelWriteFunction(format.formatId)(at, colour);
}

uint32_t GetPixel(const LImageBuffer& buffer, int x, int y) {
  const LImageFormat& format = buffer.GetFormat();
  const uint8_t* at = buffer.GetPlane() + uint64_t(y) * format.rowStride +
                      uint64_t(x) * ImageFormatAccessBytes(format.formatId);
  return GetPixelReadFunction(format.formatId)(at);
}

// Whether the picture's pixel is the opaque colour word, each channel within `slack`.
bool ShowsColour(const gfx::Rgba8& pixel, uint32_t colour, int slack) {
  auto near = [slack](int a, int b) { return a - b <= slack && b - a <= slack; };
  return pixel.a == 255 && near(pixel.r, colour >> 16 & 0xFF) &&
         near(pixel.g, colour >> 8 & 0xFF) && near(pixel.b, colour & 0xFF);
}

// Every packed format shows the colours its own reader sees, opaque (formats without alpha get
// full alpha; format 1 in particular comes out in R, G, B order), and rows padded to 64 bytes
// give the very same picture as tight rows. The 16-bit formats' 5- and 6-bit channels are widened
// by the conversion table, whose bit replication may differ by one from the reader's rounding.
TEST(PlatformImageBridgeTest, PackedFormatsKeepTheirColoursWithTightAndPaddedRows) {
  std::mt19937 random(85);
  for (int32_t id = kImageFormatBgra32; id <= kImageFormatRgb24; ++id) {
    LImageBuffer tight, padded;
    ASSERT_TRUE(AllocateForTesting(tight, id, 7, 3));
    ASSERT_TRUE(AllocateForTesting(padded, id, 7, 3, 64));
    ASSERT_GT(padded.GetFormat().rowStride, tight.GetFormat().rowStride);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) {
        const uint32_t colour = 0xFF000000u | (random() & 0xFFFFFF);
        PutPixel(tight, x, y, colour);
        PutPixel(padded, x, y, colour);
      }
    const int slack = ImageFormatAccessBytes(id) == 2 ? 1 : 0;
    const gfx::Image fromTight = CreateCGImageFromImageBuffer(tight, false);
    const gfx::Image fromPadded = CreateCGImageFromImageBuffer(padded, false);
    ASSERT_EQ(fromTight.Width(), 7) << id;
    ASSERT_EQ(fromTight.Height(), 3) << id;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) {
        ASSERT_TRUE(ShowsColour(fromTight.PixelAt(x, y), GetPixel(tight, x, y), slack))
            << id << " " << x;
        ASSERT_EQ(fromPadded.PixelAt(x, y), fromTight.PixelAt(x, y)) << id << " " << x;
      }
  }
}

// Format 0 keeps its straight alpha (fully transparent stays transparent), or is shown opaque with
// its colours when asked.
TEST(PlatformImageBridgeTest, FormatZeroKeepsItsAlphaOrIsOpaqueWhenAsked) {
  LImageBuffer buffer;
  ASSERT_TRUE(AllocateForTesting(buffer, kImageFormatBgra32, 3, 1, 64));
  PutPixel(buffer, 0, 0, 0xFFC81020);  // opaque
  PutPixel(buffer, 1, 0, 0x800000FF);  // half-transparent blue
  PutPixel(buffer, 2, 0, 0x0000FF00);  // transparent green
  const gfx::Image straight = CreateCGImageFromImageBuffer(buffer, false);
  EXPECT_EQ(straight.PixelAt(0, 0), (gfx::Rgba8{0xC8, 0x10, 0x20, 255}));
  EXPECT_EQ(straight.PixelAt(1, 0), (gfx::Rgba8{0, 0, 255, 128}));
  EXPECT_EQ(straight.PixelAt(2, 0), gfx::Rgba8());
  const gfx::Image opaque = CreateCGImageFromImageBuffer(buffer, true);
  EXPECT_EQ(opaque.PixelAt(0, 0), (gfx::Rgba8{0xC8, 0x10, 0x20, 255}));
  EXPECT_EQ(opaque.PixelAt(1, 0), (gfx::Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(opaque.PixelAt(2, 0), (gfx::Rgba8{0, 255, 0, 255}));
}

// Pixels that are not colours the picture can show, and buffers without pixels, give none.
TEST(PlatformImageBridgeTest, OtherFormatsAndEmptyBuffersGiveNoPicture) {
  for (int32_t id = kImageFormatOpaque32; id < kImageFormatCount; ++id) {
    LImageBuffer buffer;
    ASSERT_TRUE(AllocateForTesting(buffer, id, 4, 4)) << id;
    EXPECT_TRUE(CreateCGImageFromImageBuffer(buffer, false).IsEmpty()) << id;
  }
  LImageBuffer empty;
  EXPECT_TRUE(CreateCGImageFromImageBuffer(empty, false).IsEmpty());
  LImageBuffer released;
  ASSERT_TRUE(AllocateForTesting(released, kImageFormatBgra32, 4, 4));
  released.ReleaseStore();
  EXPECT_TRUE(CreateCGImageFromImageBuffer(released, true).IsEmpty());
}

}  // namespace
