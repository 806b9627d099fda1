/*
 * Checks the in-place mirror on pictures small enough for the expected values to be worked out by
 * hand. Packed pictures are written and read back as colours, while the YUV tests set and read
 * plane bytes directly, because there the place of each luma and chroma byte matters. The last
 * test covers what must be refused.
 */
#include "image/transform/mirror_image_buffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/buffer/image_buffer.h"
#include "image/pixels/pixel_cursor.h"

namespace {

// Colours of a buffer in reading order.
std::vector<uint32_t> Pixels(const LImageBuffer& buffer) {
  PixelReader reader(buffer, 0);
  std::vector<uint32_t> out(size_t(reader.GetCount()));
  // Shrinks the vector to the number of pixels really read, so a short read fails the comparison
  // by length instead of passing off zeros as colours.
  out.resize(size_t(ReadPixels(reader, out.data(), int(out.size()))));
  return out;
}

TEST(MirrorImageBufferTest, PackedFormatsByOrientation) {
  // A 3 x 3 picture of colours 0xFF0000nn, nn = 1-9 row by row.
  const std::vector<uint32_t> expected[4] = {
      {1, 2, 3, 4, 5, 6, 7, 8, 9},  // none
      {3, 2, 1, 6, 5, 4, 9, 8, 7},  // left-right: the middle column stays
      {7, 8, 9, 4, 5, 6, 1, 2, 3},  // top-bottom: rows 0 and 2 exchanged, row 1 stays
      {9, 8, 7, 6, 5, 4, 3, 2, 1},  // both
  };
  for (int32_t id : {kImageFormatBgra32, kImageFormatBgr24, kImageFormatRgb565,
                     kImageFormatArgb1555, kImageFormatRgba32}) {
    for (uint32_t orientation = 0; orientation < 4; ++orientation) {
      SCOPED_TRACE(testing::Message() << "format " << id << " orientation " << orientation);
      LImageBuffer buffer;
      buffer.AllocateLikeDefault(LImageFormat::Make(id, 3, 3));
      PixelWriter writer(buffer, 0);
      // The number sits in the upper five bits of the lowest channel: n = 9 is written as 0x48,
      // and the shift by 3 after reading gives 9 again, whatever a 16-bit format leaves in the low
      // three bits.
      for (uint32_t n = 1; n <= 9; ++n)
        writer.Write(0xFF000000 | n << 3);  // survives 5-bit channels
      ASSERT_EQ(MirrorImageBuffer(orientation, buffer), ImageResult::kDone);
      std::vector<uint32_t> got;
      for (uint32_t colour : Pixels(buffer))
        got.push_back((colour & 0xFF) >> 3);
      EXPECT_EQ(got, expected[orientation]);
    }
  }
}

TEST(MirrorImageBufferTest, PackedYuvKeepsChromaWithItsPair) {
  LImageBuffer buffer;
  buffer.AllocateLikeDefault(LImageFormat::Make(kImageFormatYuyv422, 4, 2));
  const uint8_t rows[2][8] = {{1, 2, 3, 4, 5, 6, 7, 8}, {11, 12, 13, 14, 15, 16, 17, 18}};
  LRowIterator it = buffer.GetMainPlaneRows(0);
  for (int r = 0; it.HasRow(); it.Next(), ++r)
    memcpy(it.current, rows[r], 8);
  ASSERT_EQ(MirrorImageBuffer(kMirrorBoth, buffer), ImageResult::kDone);
  const uint8_t* top = buffer.GetPlane();
  const uint8_t* bottom = buffer.GetLastRow();
  // The old bottom row comes first with its pairs exchanged: {15, 16, 17, 18} leads and becomes
  // {17, 16, 15, 18}, its chroma bytes 16 and 18 staying where they were.
  EXPECT_EQ(std::vector<uint8_t>(top, top + 8),
            (std::vector<uint8_t>{17, 16, 15, 18, 13, 12, 11, 14}));
  EXPECT_EQ(std::vector<uint8_t>(bottom, bottom + 8),
            (std::vector<uint8_t>{7, 6, 5, 8, 3, 2, 1, 4}));
}

TEST(MirrorImageBufferTest, PlanarFormatsMirrorEachPlane) {
  LImageBuffer buffer;
  buffer.AllocateLike(LImageFormat::Make(kImageFormatYuv420, 4, 3), 8, 4, 4);
  uint8_t value = 0;
  for (LRowIterator it = buffer.GetMainPlaneRows(0); it.HasRow(); it.Next()) {
    for (int x = 0; x < 4; ++x)
      it.current[x] = value++;
  }
  // Luma has used 0-11, so the U rows become {12, 13} and {22, 23}.
  for (LRowIterator it = buffer.GetUPlaneRows(0); it.HasRow(); it.Next(), value += 10) {
    it.current[0] = value;
    it.current[1] = value + 1;
  }
  ASSERT_EQ(MirrorImageBuffer(kMirrorTopBottom, buffer), ImageResult::kDone);
  EXPECT_EQ(buffer.GetPlane()[0], 8);
  EXPECT_EQ(buffer.GetLastRow()[3], 3);
  EXPECT_EQ(buffer.GetUPlane()[0], 22);
  // Works on the result of the first mirror: the top rows {8, 9, 10, 11} and {22, 23} now start
  // with 11 and 23.
  ASSERT_EQ(MirrorImageBuffer(kMirrorLeftRight, buffer), ImageResult::kDone);
  EXPECT_EQ(buffer.GetPlane()[0], 11);
  EXPECT_EQ(buffer.GetUPlane()[0], 23);
  EXPECT_EQ(buffer.GetULastRow()[1], 12);
}

TEST(MirrorImageBufferTest, RefusedFormatsAndOrientations) {
  for (int32_t id : {kImageFormatRgb555, kImageFormatRgb24, kImageFormatOpaque32, kImageFormatNv12,
                     kImageFormat4Bit, kImageFormat8Bit}) {
    LImageFormat format = LImageFormat::Make(id, 4, 2);
    if (id == kImageFormatNv12)
      format.SetStrides(4, 0, 0);
    LImageBuffer buffer;
    buffer.AllocateLikeDefault(format);
    // Makes sure that the refusal below is due to the format and not to an unusable buffer.
    ASSERT_TRUE(buffer.IsValid());
    EXPECT_EQ(MirrorImageBuffer(kMirrorTopBottom, buffer), ImageResult::kFailed) << id;
  }
  LImageBuffer bgra;
  bgra.AllocateLikeDefault(LImageFormat::Make(kImageFormatBgra32, 2, 2));
  EXPECT_EQ(MirrorImageBuffer(4, bgra), ImageResult::kFailed);
  LImageBuffer empty;
  // An invalid buffer is refused even when the orientation asks for no change.
  EXPECT_EQ(MirrorImageBuffer(kMirrorNone, empty), ImageResult::kFailed);
}

}  // namespace
