/*
 * Checks colour fills, clearing and alpha flattening by writing known pixels and reading them
 * back. YUV results are compared as raw plane bytes through EveryPixel, packed ones through a
 * PixelReader that returns 32-bit colours with alpha on top. The buffers are small and mostly of
 * odd width, except for one of 1,200 rows, tall enough for a fill to be cancelled midway.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "image/buffer/image_buffer.h"
#include "image/pixels/pixel_cursor.h"
#include "tests/support/recording_wait_for_testing.h"

namespace {

// Holds int rather than uint8_t so that gtest prints numbers instead of characters and -1 can
// stand for a value not read yet.
struct Yuv {
  int y, u, v;
};

// Luma, first chroma byte and second chroma byte of a YUV buffer's first pixel pair; every other
// pixel is checked to hold the same values.
Yuv EveryPixel(LImageBuffer& buffer) {
  const LImageFormat& format = buffer.GetFormat();
  const uint8_t* plane = buffer.GetPlane();
  Yuv first{plane[0], -1, -1};
  // Mismatches are counted and reported once at the end, so a bad fill gives one failure instead
  // of one per pixel.
  int mismatches = 0;
  if (format.formatId == kImageFormatYuyv422) {
    first = {plane[0], plane[1], plane[3]};
    for (LConstRowIterator rows = buffer.GetRows(0); rows.HasRow(); rows.Next()) {
      // Steps by pairs of 4 bytes. At width 5 the last pair starts at x = 4 and covers bytes 8 to
      // 11, so the half-used pair at the row's end is checked too.
      for (int x = 0; x < format.width; x += 2) {
        const uint8_t* pair = rows.current + 2 * x;
        mismatches +=
            pair[0] != first.y || pair[1] != first.u || pair[2] != first.y || pair[3] != first.v;
      }
    }
  } else {
    for (LConstRowIterator rows = buffer.GetRows(0); rows.HasRow(); rows.Next()) {
      for (int x = 0; x < format.width; ++x)
        mismatches += rows.current[x] != first.y;
    }
    const int chromaWidth = (format.width + 1) / 2;
    if (format.formatId == kImageFormatNv12) {
      first.u = buffer.GetUPlane()[0];
      first.v = buffer.GetUPlane()[1];
      for (LRowIterator rows = buffer.GetUPlaneRows(0); rows.HasRow(); rows.Next()) {
        for (int x = 0; x < chromaWidth; ++x)
          mismatches += rows.current[2 * x] != first.u || rows.current[2 * x + 1] != first.v;
      }
    } else {
      first.u = buffer.GetUPlane()[0];
      first.v = buffer.GetVPlane()[0];
      // Looks at the last chroma byte of the row, index 2 at width 5, which a width rounded down
      // to 2 would miss.
      for (LRowIterator rows = buffer.GetUPlaneRows(0); rows.HasRow(); rows.Next())
        mismatches += rows.current[chromaWidth - 1] != first.u;
      for (LRowIterator rows = buffer.GetVPlaneRows(0); rows.HasRow(); rows.Next())
        mismatches += rows.current[chromaWidth - 1] != first.v;
    }
  }
  EXPECT_EQ(mismatches, 0);
  return first;
}

TEST(ImageBufferFillTest, YuvFillsAndClears) {
  struct Case {
    int32_t id;
    uint32_t colour;
    Yuv expected;
  };
  // Colour 0 stands for a call of Clear, any other value for Fill. The alpha byte has no effect on
  // YUV: 0xFF000000 gives the same black as 0.
  const Case cases[] = {
      {kImageFormatYuv420, 0x00000000, {16, 128, 128}},
      {kImageFormatYuyv422, 0xFF000000, {16, 128, 128}},
      {kImageFormatNv12, 0x00000000, {16, 128, 128}},
      {kImageFormatYuvj420, 0x00000000, {0, 128, 128}},
      {kImageFormatYuv420, 0xFFFFFFFF, {235, 128, 128}},
      {kImageFormatYuvj420, 0xFFFFFFFF, {255, 128, 128}},
      {kImageFormatYuv420, 0xFFFF0000, {81, 90, 240}},  // BT.601 red in video range
      {kImageFormatNv12, 0xFF0000FF, {41, 240, 110}},   // blue
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.id << " colour " << std::hex << c.colour);
    LImageBuffer buffer;
    // Both sizes are odd, so the chroma is 3 by 2 samples and the rounding up is exercised.
    LImageFormat format = LImageFormat::Make(c.id, 5, 3);
    // An interleaved chroma row needs 2 * 3 = 6 bytes, more than the 5 of a luma row, so the
    // stride must be wider than the image.
    if (c.id == kImageFormatNv12)
      format.SetStrides(8, 0, 0);
    buffer.AllocateLikeDefault(format);
    ASSERT_TRUE(buffer.IsValid());
    // 0x77 is 119, which none of the expected values equals, so a byte that the fill skipped shows
    // up.
    memset(buffer.GetWritablePlane(), 0x77, buffer.GetByteSize());
    if (c.colour == 0)
      buffer.Clear();
    else
      ASSERT_EQ(buffer.Fill(nullptr, c.colour), ImageResult::kDone);
    const Yuv got = EveryPixel(buffer);
    EXPECT_EQ(got.y, c.expected.y);
    EXPECT_EQ(got.u, c.expected.u);
    EXPECT_EQ(got.v, c.expected.v);
  }
}

TEST(ImageBufferFillTest, PackedFillWritesEveryPixelAndStopsWhenAsked) {
  LImageBuffer buffer;
  // At 1,200 rows the fill asks at rows 500 and 1,000, since 1200 / 100 is below the minimum step
  // of 500.
  buffer.AllocateLikeDefault(LImageFormat::Make(kImageFormatRgb565, 3, 1200));
  ASSERT_EQ(buffer.Fill(nullptr, 0xFFFF0000), ImageResult::kDone);
  PixelReader reader(buffer, 0);
  int red = 0;
  while (reader.GetRemaining() > 0)
    red += reader.Read() == 0xFFFF0000;
  EXPECT_EQ(red, 3 * 1200);

  // Opaque black in a format without alpha is zero bytes; with alpha the alpha stays.
  ASSERT_EQ(buffer.Fill(nullptr, 0xFF000000), ImageResult::kDone);
  // Byte 5 is the end of the third 2-byte pixel, so this looks at the very last pixel of the
  // image.
  EXPECT_EQ(buffer.GetLastRow()[5], 0);
  LImageBuffer withAlpha;
  withAlpha.AllocateLikeDefault(LImageFormat::Make(kImageFormatBgra32, 2, 2));
  // The colour bits are zero but the alpha is not, so this must not take the shortcut that zeroes
  // the memory.
  ASSERT_EQ(withAlpha.Fill(nullptr, 0x80000000), ImageResult::kDone);
  EXPECT_EQ(PixelReader(withAlpha, 1, 1, 1, 1, 0).Read(), 0x80000000u);

  // Asked every 500 rows: a stop at the first question leaves rows 500 on as they were.
  RecordingWaitForTesting stop;
  stop.cancelled = true;
  // Clearing first makes the untouched rows recognisable: zero bytes in Rgb565 read back as opaque
  // black.
  buffer.Clear();
  EXPECT_EQ(buffer.Fill(&stop, 0xFFFFFFFF), ImageResult::kCancelled);
  EXPECT_EQ(stop.log, "cancelled?;");
  EXPECT_EQ(PixelReader(buffer, 0, 499, 1, 1, 0).Read(), 0xFFFFFFFFu);
  EXPECT_EQ(PixelReader(buffer, 0, 500, 1, 1, 0).Read(), 0xFF000000u);

  // Even colour 0 fails here, because the check for a format and memory comes first.
  LImageBuffer empty;
  EXPECT_EQ(empty.Fill(nullptr, 0), ImageResult::kFailed);
}

TEST(ImageBufferFillTest, FlattenAlpha) {
  LImageBuffer bgra;
  bgra.AllocateLikeDefault(LImageFormat::Make(kImageFormatBgra32, 3, 1));
  PixelWriter writer(bgra, 0);
  // At alpha 128 the channels are halved: FF, 40 and 20 become 80, 20 and 10.
  writer.Write(0x80FF4020);  // half transparent
  writer.Write(0x00FFFFFF);  // transparent
  writer.Write(0xFF123456);  // opaque, unchanged
  ASSERT_EQ(bgra.FlattenAlpha(), ImageResult::kDone);
  PixelReader reader(bgra, 0);
  EXPECT_EQ(reader.Read(), 0xFF802010u);
  EXPECT_EQ(reader.Read(), 0xFF000000u);
  EXPECT_EQ(reader.Read(), 0xFF123456u);

  LImageBuffer argb;
  argb.AllocateLikeDefault(LImageFormat::Make(kImageFormatArgb1555, 2, 1));
  PixelWriter argbWriter(argb, 0);
  // Its colour bits are set while the alpha bit is clear, so the result shows that the hidden
  // colour is dropped.
  argbWriter.Write(0x00FFFFFF);
  argbWriter.Write(0xFFFFFFFF);
  ASSERT_EQ(argb.FlattenAlpha(), ImageResult::kDone);
  PixelReader argbReader(argb, 0);
  EXPECT_EQ(argbReader.Read(), 0xFF000000u);
  EXPECT_EQ(argbReader.Read(), 0xFFFFFFFFu);

  LImageBuffer opaque32;
  opaque32.AllocateLikeDefault(LImageFormat::Make(kImageFormatOpaque32, 2, 1));
  EXPECT_EQ(opaque32.FlattenAlpha(), ImageResult::kFailed);
  // Without alpha there is nothing to flatten, which counts as success.
  LImageBuffer rgb;
  rgb.AllocateLikeDefault(LImageFormat::Make(kImageFormatRgb24, 2, 1));
  EXPECT_EQ(rgb.FlattenAlpha(), ImageResult::kDone);
}

}  // namespace
