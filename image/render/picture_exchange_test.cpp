/*
 * Checks the exchange between decoded pictures and image buffers in both directions. MakePicture
 * encodes a list of colours in a chosen channel order and BgraBytes gives the bytes the buffer
 * should then hold, so both sides of a comparison come from one list. Other tests cover CMYK,
 * resolutions, records that are too short and stops at a chosen moment through StopAfter. The last
 * one builds pictures from buffers and reads one of them back.
 */
#include "image/render/picture_exchange.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "tests/support/image_buffers_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"

namespace {

using imageio::DecodedPicture;
using imageio::PictureChannels;
using tarvel::test::AllocateForTesting;
using tarvel::test::PlaneRowBytes;

// Colours as R, G, B, A.
using Colour = std::array<uint8_t, 4>;

// A 3 x 2 picture of `colours` in the given channel order, each row followed by `padding` bytes.
DecodedPicture MakePicture(PictureChannels channels,
                           const std::vector<Colour>& colours,
                           uint64_t padding) {
  DecodedPicture picture;
  picture.width = 3;
  picture.height = 2;
  picture.channels = channels;
  // Counts the padding as part of the row, so the reader has to step by this value and not by the
  // width.
  picture.bytesPerRow = 3 * imageio::PictureBytesPerPixel(channels) + padding;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const auto [r, g, b, a] = colours[y * 3 + x];
      switch (channels) {
        case PictureChannels::kGrey:
          // Only red is stored, so the grey level of a colour is its R value.
          picture.bytes.insert(picture.bytes.end(), {r});
          break;
        case PictureChannels::kRgb:
          picture.bytes.insert(picture.bytes.end(), {r, g, b});
          break;
        case PictureChannels::kRgba:
          picture.bytes.insert(picture.bytes.end(), {r, g, b, a});
          break;
        case PictureChannels::kArgb:
          picture.bytes.insert(picture.bytes.end(), {a, r, g, b});
          break;
        case PictureChannels::kBgra:
          picture.bytes.insert(picture.bytes.end(), {b, g, r, a});
          break;
        case PictureChannels::kCmyk:
          break;
      }
    }
    // A reader that ignored bytesPerRow would take these 0xEE bytes for the start of the second
    // row.
    picture.bytes.insert(picture.bytes.end(), padding, 0xEE);
  }
  return picture;
}

// The B, G, R, A bytes of the colours, row after row.
std::vector<uint8_t> BgraBytes(const std::vector<Colour>& colours) {
  std::vector<uint8_t> bytes;
  for (const auto& [r, g, b, a] : colours)
    bytes.insert(bytes.end(), {b, g, r, a});
  return bytes;
}

// Stops when asked for the (n + 1)th time.
struct StopAfter : RecordingWaitForTesting {
  explicit StopAfter(int n) : answers(n) {}
  // The count drops with each question. StopAfter(2) answers no at 2 and at 1, then yes at 0;
  // StopAfter(0) stops at the first question.
  bool IsCancelled() override { return answers-- <= 0; }
  int answers;
};

TEST(PictureExchangeTest, EveryChannelOrderBecomesFormatZeroWithTightAndPaddedRows) {
  const std::vector<Colour> translucent = {{10, 20, 30, 255},    {200, 0, 99, 128}, {1, 2, 3, 0},
                                           {255, 255, 255, 255}, {0, 0, 0, 255},    {7, 8, 9, 64}};
  // The same colours with alpha 255, which is what an RGB record must produce since it cannot
  // carry the alpha.
  const std::vector<Colour> opaque = {{10, 20, 30, 255},    {200, 0, 99, 255}, {1, 2, 3, 255},
                                      {255, 255, 255, 255}, {0, 0, 0, 255},    {7, 8, 9, 255}};
  // The R values of `translucent` spread over three channels. MakePicture is given this list too,
  // and gets the same grey bytes from it.
  const std::vector<Colour> grey = {{10, 10, 10, 255}, {200, 200, 200, 255},
                                    {0, 0, 0, 255},    {255, 255, 255, 255},
                                    {1, 1, 1, 255},    {128, 128, 128, 255}};
  const struct {
    PictureChannels channels;
    const std::vector<Colour>& colours;
  } cases[] = {
      {PictureChannels::kRgba, translucent}, {PictureChannels::kArgb, translucent},
      {PictureChannels::kBgra, translucent}, {PictureChannels::kRgb, opaque},
      {PictureChannels::kGrey, grey},
  };
  for (const auto& c : cases) {
    // A padding of 5 makes RGBA rows 17 bytes long, so a reader that assumed rows of whole pixels
    // or aligned rows would go wrong.
    for (uint64_t padding : {0, 5}) {
      LImageBuffer buffer;
      ASSERT_TRUE(AllocateForTesting(buffer, kImageFormatRgb565, 9, 9));  // any other shape
      ASSERT_EQ(
          ImageResult::kDone,
          ReadCGImageIntoBuffer(nullptr, &buffer, MakePicture(c.channels, c.colours, padding)))
          << int(c.channels) << " " << padding;
      const LImageFormat& format = buffer.GetFormat();
      EXPECT_EQ(format.formatId, kImageFormatBgra32);
      EXPECT_EQ(format.width, 3);
      EXPECT_EQ(format.height, 2);
      EXPECT_EQ(PlaneRowBytes(buffer, ImagePlane::kMain, 12), BgraBytes(c.colours))
          << int(c.channels) << " " << padding;
    }
  }
}

TEST(PictureExchangeTest, CmykBecomesRgbByTheInkFormula) {
  DecodedPicture picture;
  picture.width = 3;
  picture.height = 1;
  picture.channels = PictureChannels::kCmyk;
  picture.bytesPerRow = 12;
  // Three pixels in C, M, Y, K order: no ink gives white, full C removes all red, and the third
  // has K = 55, which leaves 200 of 255 for the other inks to reduce.
  picture.bytes = {0, 0, 0, 0, 255, 0, 0, 0, 100, 50, 0, 55};
  LImageBuffer buffer;
  ASSERT_EQ(ImageResult::kDone, ReadCGImageIntoBuffer(nullptr, &buffer, picture));
  // (255 - 100) x 200 / 255 = 121, (255 - 50) x 200 / 255 = 160, 255 x 200 / 255 = 200.
  EXPECT_EQ(PlaneRowBytes(buffer, ImagePlane::kMain, 12),
            (std::vector<uint8_t>{255, 255, 255, 255, 255, 255, 0, 255, 200, 160, 121, 255}));
}

TEST(PictureExchangeTest, DotsPerInchBecomePixelsPerMetreAndTheAspect) {
  // Six zeroed colours are enough, since only the format fields are looked at here.
  DecodedPicture picture = MakePicture(PictureChannels::kRgb, std::vector<Colour>(6), 0);
  picture.horizontalDpi = 72;
  picture.verticalDpi = 72;
  LImageBuffer buffer;
  ASSERT_EQ(ImageResult::kDone, ReadCGImageIntoBuffer(nullptr, &buffer, picture));
  EXPECT_EQ(buffer.GetFormat().horizontalResolution, 2835u);
  EXPECT_EQ(buffer.GetFormat().verticalResolution, 2835u);
  EXPECT_EQ(buffer.GetFormat().aspect, (LRational{1, 1}));

  picture.horizontalDpi = 100;  // 3937 per metre
  picture.verticalDpi = 200;    // 7874
  ASSERT_EQ(ImageResult::kDone, ReadCGImageIntoBuffer(nullptr, &buffer, picture));
  // A pixel is 1/3937 m wide and 1/7874 m high, thus twice as wide as high, and the aspect is
  // given as width to height.
  EXPECT_EQ(buffer.GetFormat().aspect, (LRational{2, 1}));

  picture.horizontalDpi = 0;  // unknown: no resolution, square pixels
  ASSERT_EQ(ImageResult::kDone, ReadCGImageIntoBuffer(nullptr, &buffer, picture));
  EXPECT_EQ(buffer.GetFormat().horizontalResolution, 0u);
  EXPECT_EQ(buffer.GetFormat().aspect, (LRational{1, 1}));
}

// A short record or a stop leaves the buffer as it was before any row; a stop later keeps the rows
// read so far.
TEST(PictureExchangeTest, ShortRecordsFailAndAStopEndsTheCopy) {
  const std::vector<Colour> colours(6, Colour{9, 9, 9, 255});
  LImageBuffer buffer;
  // Has the shape that a successful read would give, so the same 12-byte rows can be compared
  // before and after.
  ASSERT_TRUE(AllocateForTesting(buffer, kImageFormatBgra32, 3, 2));
  buffer.Clear();
  const std::vector<uint8_t> before = PlaneRowBytes(buffer, ImagePlane::kMain, 12);

  DecodedPicture narrow = MakePicture(PictureChannels::kRgba, colours, 0);
  // One byte less than the 3 x 4 that a row of pixels needs.
  narrow.bytesPerRow = 11;
  DecodedPicture cut = MakePicture(PictureChannels::kRgba, colours, 0);
  // Leaves 23 bytes for two rows of 12, so only the last pixel is incomplete; the record must
  // still be refused before the first row is copied.
  cut.bytes.pop_back();
  DecodedPicture empty = MakePicture(PictureChannels::kRgba, colours, 0);
  empty.height = 0;
  for (const DecodedPicture* bad : {&narrow, &cut, &empty})
    EXPECT_EQ(ImageResult::kFailed, ReadCGImageIntoBuffer(nullptr, &buffer, *bad));
  // The first question comes before the buffer is allocated, so even its format is untouched.
  StopAfter stopAtOnce(0);
  EXPECT_EQ(
      ImageResult::kCancelled,
      ReadCGImageIntoBuffer(&stopAtOnce, &buffer, MakePicture(PictureChannels::kRgba, colours, 0)));
  EXPECT_EQ(PlaneRowBytes(buffer, ImagePlane::kMain, 12), before);

  StopAfter stopAtSecondRow(2);  // the first question, then the first row's
  EXPECT_EQ(ImageResult::kCancelled,
            ReadCGImageIntoBuffer(&stopAtSecondRow, &buffer,
                                  MakePicture(PictureChannels::kRgba, colours, 0)));
  std::vector<uint8_t> firstRowOnly = BgraBytes(colours);
  // The second row was not copied, so zeros are expected there.
  std::fill(firstRowOnly.begin() + 12, firstRowOnly.end(), 0);
  EXPECT_EQ(PlaneRowBytes(buffer, ImagePlane::kMain, 12), firstRowOnly);
}

// A buffer's picture for the encoders reads back into the same colours.
TEST(PictureExchangeTest, BuffersMakePicturesThatReadBackTheSame) {
  LImageFormat format = LImageFormat::Make(kImageFormatRgb24, 3, 2);
  // A row has 9 bytes of pixels, so the alignment leaves padding after them that must not reach
  // the picture.
  format.SetStrideAlignment(64);
  format.horizontalResolution = 2835;
  // Differs from the horizontal value, so swapped resolutions would be noticed.
  format.verticalResolution = 3937;
  LImageBuffer buffer;
  ASSERT_TRUE(buffer.AllocateStore(format, format.rowStride, 0, 0));
  const std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  tarvel::test::SetPlaneRowBytes(buffer, ImagePlane::kMain, 9, rgb);
  DecodedPicture picture;
  ASSERT_TRUE(CreatePlatformPicture(buffer, false, &picture));
  EXPECT_EQ(picture.channels, PictureChannels::kBgra);
  EXPECT_EQ(picture.bytesPerRow, 12u);
  LImageBuffer back;
  ASSERT_EQ(ImageResult::kDone, ReadCGImageIntoBuffer(nullptr, &back, picture));
  EXPECT_EQ(PlaneRowBytes(back, ImagePlane::kMain, 12),
            (std::vector<uint8_t>{3,  2,  1,  255, 6,  5,  4,  255, 9,  8,  7,  255,
                                  12, 11, 10, 255, 15, 14, 13, 255, 18, 17, 16, 255}));
  EXPECT_EQ(back.GetFormat().horizontalResolution, 2835u);
  EXPECT_EQ(back.GetFormat().verticalResolution, 3937u);

  LImageBuffer translucent;
  ASSERT_TRUE(AllocateForTesting(translucent, kImageFormatBgra32, 1, 1));
  tarvel::test::SetPlaneRowBytes(translucent, ImagePlane::kMain, 4, {40, 50, 60, 70});
  ASSERT_TRUE(CreatePlatformPicture(translucent, false, &picture));
  // Equal bytes show that the colours are not multiplied by the alpha of 70. With `opaque` set,
  // only the fourth byte may change.
  EXPECT_EQ(picture.bytes, (std::vector<uint8_t>{40, 50, 60, 70}));
  ASSERT_TRUE(CreatePlatformPicture(translucent, true, &picture));
  EXPECT_EQ(picture.bytes, (std::vector<uint8_t>{40, 50, 60, 255}));

  LImageBuffer yuv;
  ASSERT_TRUE(AllocateForTesting(yuv, kImageFormatYuv420, 2, 2));
  EXPECT_FALSE(CreatePlatformPicture(yuv, false, &picture));
  // `picture` still held the 1 x 1 result from above, so a width of 0 shows that a refused buffer
  // also clears the earlier contents.
  EXPECT_EQ(picture.width, 0);
}

}  // namespace
