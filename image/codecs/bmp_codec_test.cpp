/*
 * Checks the BMP and DIB codec from three sides: encoder output is read back, files made by
 * ImageMagick are compared with a reference reading of the same file, and hand-built files cover
 * run lengths, row order and damage. Pixels are compared as lists of 32-bit colours with alpha in
 * the top byte, starting with the picture's top row. The hand-built files come from DibForTesting,
 * whose constructor writes the headers and palette, so that a test appends its pixel bytes behind
 * them. Byte offsets count from the start of the file, which puts the info header at 14.
 */
#include "image/codecs/bmp_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/image_codecs_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"

namespace {

using tarvel::test::ColoursOf;
using tarvel::test::DecodeBytesForTesting;
using tarvel::test::DecodeFileForTesting;
using tarvel::test::EncodeForTesting;
using tarvel::test::MakeTestPicture;
using tarvel::test::ReferenceColours;
using tarvel::test::Shell;
using tarvel::test::TempPath;

// Widening each byte before the shift keeps a top byte of 0x80 or more out of the sign bit of an
// int. The caller makes sure that at + 3 lies inside the file.
uint32_t Le32At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// The colour a pixel keeps through format 2 (5-6-5).
uint32_t At565(uint32_t colour) {
  // The colour goes through the library's own pixel functions, so the expected value carries the
  // format's rounding and no second formula has to be kept in step here.
  uint8_t p[2];
  GetPixelWriteFunction(kImageFormatRgb565)(p, colour);
  return GetPixelReadFunction(kImageFormatRgb565)(p);
}

TEST(BmpCodecTest, EveryDepthRoundTrips) {
  LImageBuffer opaque, translucent;
  MakeTestPicture(&opaque, 7, 5, false);
  MakeTestPicture(&translucent, 7, 5, true);
  struct Case {
    int32_t depth;
    const LImageBuffer* source;
    uint32_t bits;
  };
  // The source with alpha is paired with depth 2, because 24 bits would blend its pixels into the
  // background and not give them back.
  for (const Case& c : {Case{0, &opaque, 24}, Case{1, &opaque, 24}, Case{2, &translucent, 32}}) {
    SCOPED_TRACE(c.depth);
    ImageSaveOptions options;
    options.bmpDepth = c.depth;
    const std::vector<uint8_t> file = EncodeForTesting(EncodeBmpImage, *c.source, &options);
    // The two headers take 14 + 40 = 54 bytes, so a file no longer than that holds no pixels, and
    // the field reads below could run past a shorter one.
    ASSERT_GT(file.size(), 54u);
    EXPECT_EQ(Le32At(file, 2), file.size());
    LImageBuffer back;
    uint32_t depth = 0;
    const std::string path = TempPath("round.bmp");
    ASSERT_TRUE(tarvel::test::WriteFileBytes(path, file));
    ASSERT_EQ(DecodeFileForTesting(DecodeBmpFile, path, &back, nullptr, &depth),
              ImageResult::kDone);
    EXPECT_EQ(depth, c.bits);
    std::vector<uint32_t> want = ColoursOf(*c.source);
    if (c.depth == 0) {
      for (uint32_t& colour : want)
        colour = At565(colour);
    }
    EXPECT_EQ(ColoursOf(back), want);
    if (c.bits == 32) {
      EXPECT_EQ(Le32At(file, 14), 124u);  // header size
      EXPECT_EQ(Le32At(file, 10), 138u);  // pixel offset
      // The image size lies 20 bytes into the info header, at 14 + 20 = 34. Rows of 7 x 4 = 28
      // bytes need no padding, which makes it 140.
      EXPECT_EQ(Le32At(file, 34), 4u * 7 * 5);
      // The colour space field lies 56 bytes into the header. The value 'sRGB' stored low byte
      // first reads backwards.
      EXPECT_EQ(std::string(file.begin() + 70, file.begin() + 74), "BGRs");
    } else {
      EXPECT_EQ(Le32At(file, 10), 54u);
    }
  }
}

TEST(BmpCodecTest, TwentyFourBitsLayTranslucentPixelsOverTheBackground) {
  LImageBuffer source;
  MakeTestPicture(&source, 2, 1, true);  // pixel 0 fully transparent, pixel 1 alpha 128
  ImageSaveOptions options;
  options.bmpDepth = 1;
  options.bmpBackground = 0xFF0000;  // bytes blue, green, red from the low one: red
  LImageBuffer back;
  ASSERT_EQ(DecodeBytesForTesting(DecodeBmpFile, EncodeForTesting(EncodeBmpImage, source, &options),
                                  &back),
            ImageResult::kDone);
  const std::vector<uint32_t> in = ColoursOf(source), out = ColoursOf(back);
  EXPECT_EQ(out[0], 0xFFFE0000u);  // (255 x 255) >> 8
  // ((255 - a) x background + a x pixel) >> 8 for each channel.
  const uint32_t a = in[1] >> 24;
  // With alpha 128 a red channel of 0 becomes (127 x 255 + 0) >> 8 = 126, while green and blue are
  // mixed with a background of 0.
  for (int shift : {0, 8, 16}) {
    const uint32_t bg = shift == 16 ? 255 : 0;
    EXPECT_EQ(out[1] >> shift & 0xFF, ((255 - a) * bg + a * (in[1] >> shift & 0xFF)) >> 8);
  }
}

TEST(BmpCodecTest, ImageMagicksFilesDecodeToItsOwnPixels) {
  const std::string source = TempPath("source.png");
  ASSERT_TRUE(
      Shell("convert -size 37x11 gradient:red-blue -fill '#10e020' -draw 'circle 18,5 "
            "22,5' " +
            source));
  // ImageMagick's run-length rows also cover the row padding, which the reader refuses as a run
  // past the row's end: its RLE file is made 36 pixels wide.
  struct Case {
    const char* name;
    const char* options;
    uint32_t bits;
    // Largest difference allowed in a channel. For a 5-bit level of 3, rounding gives (255 x 3 +
    // 15) / 31 = 25 and repeating the high bits gives 24.
    int tolerance = 0;
  };
  // Each options string ends in a format and a colon because the path is appended directly behind
  // it, and convert takes the output format from that prefix. The width of 37 leaves padding in
  // the uncompressed rows, such as 111 bytes filled up to 112 at 24 bits.
  const Case cases[] = {
      {"BMP2 core header, 8-bit palette", "-colors 200 -type Palette BMP2:", 8},
      {"BMP3 4-bit palette", "-colors 12 -type Palette BMP3:", 4},
      {"BMP3 1-bit", "-monochrome -type Bilevel BMP3:", 1},
      {"BMP3 RLE8", "-crop 36x11+0+0 -colors 200 -type Palette -compress RLE BMP3:", 8},
      {"BMP3 24-bit", "-type TrueColor BMP3:", 24},
      // 5- and 6-bit channels are scaled with rounding; ImageMagick repeats the high bits.
      {"BMP 16-bit bit fields", "-define bmp:subtype=RGB565 BMP:", 16, 1},
      {"BMP 32-bit with alpha", "-alpha set -channel A -evaluate set 60% +channel BMP:", 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath("case.bmp");
    ASSERT_TRUE(Shell("convert " + source + " " + c.options + path));
    int w = 0, h = 0;
    const std::vector<uint32_t> want = ReferenceColours(path, &w, &h, c.bits != 32);
    LImageBuffer image;
    uint32_t depth = 0;
    ASSERT_EQ(DecodeFileForTesting(DecodeBmpFile, path, &image, nullptr, &depth),
              ImageResult::kDone);
    EXPECT_EQ(depth, c.bits);
    EXPECT_EQ(image.GetFormat().width, w);
    EXPECT_EQ(image.GetFormat().height, h);
    EXPECT_LE(tarvel::test::MaxChannelDifference(ColoursOf(image), want), c.tolerance);
  }
}

// A small DIB writer for what ImageMagick does not write: 4-bit RLE and top-down rows.
struct DibForTesting {
  std::vector<uint8_t> bytes;
  void Le16(uint32_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  }
  void Le32(uint32_t v) {
    Le16(v & 0xFFFF);
    Le16(v >> 16);
  }
  // File header, 40-byte info header and a palette of `colours` grey levels 0, 17, 34, ...
  DibForTesting(int32_t width,
                int32_t height,
                uint32_t bits,
                uint32_t compression,
                uint32_t colours) {
    // Fields are appended in file order, which fixes their offsets: file size at 2, pixel offset
    // at 10, header size at 14. Tests that damage a header overwrite those bytes, so the sequence
    // must not change. The file size stays 0, and the tests that expect such files to load require
    // the reader to accept that.
    bytes = {'B', 'M'};
    Le32(0);
    Le32(0);
    Le32(14 + 40 + 4 * colours);
    Le32(40);
    Le32(uint32_t(width));
    // A negative height is stored as its two's complement, -2 as 0xFFFFFFFE.
    Le32(uint32_t(height));
    Le16(1);
    Le16(bits);
    Le32(compression);
    // Image size and the two resolutions.
    for (int i = 0; i < 3; ++i)
      Le32(0);
    Le32(colours);
    Le32(0);
    for (uint32_t i = 0; i < colours; ++i) {
      // Index 15 gives 255, so a palette of up to 16 entries fits the byte without wrapping.
      const uint8_t g = uint8_t(17 * i);
      bytes.insert(bytes.end(), {g, g, g, 0});
    }
  }
  void Add(std::initializer_list<uint8_t> more) { bytes.insert(bytes.end(), more); }
};

// The opaque colour that the palette of DibForTesting holds at an index: 3 gives 17 x 3 = 51, or
// 0xFF333333. Both formulas must change together.
uint32_t Grey(uint32_t index) {
  const uint32_t g = 17 * index;
  return 0xFF000000u | g << 16 | g << 8 | g;
}

TEST(BmpCodecTest, FourBitRunsAndTopDownRows) {
  // RLE4, 5 x 2, bottom row first: a run of 5 alternating 1 and 2; an absolute run of 3 nibbles
  // (3, 4, 5 with a padding byte) then a run of 2 of 6.
  DibForTesting rle(5, 2, 4, 2, 16);
  // The pair 0, 3 opens the absolute run, whose nibbles 3, 4, 5 and a filler 0 take two bytes. The
  // pair 0, 0 ends a line and 0, 1 the bitmap. The row stored second is expected first, since the
  // height is positive.
  rle.Add({5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0x66, 0, 0, 0, 1});
  LImageBuffer image;
  ASSERT_EQ(DecodeBytesForTesting(DecodeBmpFile, rle.bytes, &image), ImageResult::kDone);
  EXPECT_EQ(ColoursOf(image), (std::vector<uint32_t>{Grey(3), Grey(4), Grey(5), Grey(6), Grey(6),
                                                     Grey(1), Grey(2), Grey(1), Grey(2), Grey(1)}));

  // 8 bits, 3 x 2, top-down: rows in file order are the picture's rows.
  DibForTesting top(3, -2, 8, 0, 8);
  // The 0 behind each three indices pads the row to 4 bytes.
  top.Add({1, 2, 3, 0, 4, 5, 6, 0});
  ASSERT_EQ(DecodeBytesForTesting(DecodeBmpFile, top.bytes, &image), ImageResult::kDone);
  EXPECT_EQ(ColoursOf(image),
            (std::vector<uint32_t>{Grey(1), Grey(2), Grey(3), Grey(4), Grey(5), Grey(6)}));
}

TEST(BmpCodecTest, DamagedFilesAreRefused) {
  struct Case {
    const char* name;
    DibForTesting dib;
    std::vector<uint8_t> pixels;
  };
  // In the run-length cases 2, 1 fills a two-pixel row, 0, 0 ends the line and 0, 1 the bitmap.
  // The top-down case keeps to that pattern, so its negative height is what must be refused. The
  // truncated case supplies 8 of the 16 bytes that two padded rows of 6 bytes need.
  const Case cases[] = {
      {"delta escape", DibForTesting(2, 2, 8, 1, 4), {2, 1, 0, 2, 1, 0, 0, 1}},
      {"early end of line", DibForTesting(2, 2, 8, 1, 4), {1, 1, 0, 0, 2, 1, 0, 0, 0, 1}},
      {"no end of bitmap", DibForTesting(2, 2, 8, 1, 4), {2, 1, 0, 0, 2, 1, 0, 0}},
      {"run past the row", DibForTesting(2, 2, 8, 1, 4), {3, 1, 0, 0, 2, 1, 0, 0, 0, 1}},
      {"index beyond the palette", DibForTesting(2, 1, 8, 0, 4), {1, 9, 0, 0}},
      {"truncated rows", DibForTesting(2, 2, 24, 0, 0), {1, 2, 3, 4, 5, 6, 0, 0}},
      {"RLE top-down", DibForTesting(2, -1, 8, 1, 4), {2, 1, 0, 1}},
      {"bit count 2", DibForTesting(2, 1, 2, 0, 4), {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = c.dib.bytes;
    bytes.insert(bytes.end(), c.pixels.begin(), c.pixels.end());
    LImageBuffer image;
    EXPECT_EQ(DecodeBytesForTesting(DecodeBmpFile, bytes, &image), ImageResult::kFailed);
  }
  // The pixel offset points into the palette, behind where the reader stands.
  DibForTesting behind(1, 1, 8, 0, 4);
  // The palette of four entries ends at 14 + 40 + 16 = 70, and the offset now says 56. Both values
  // fit in the low byte, so one byte is enough to patch.
  behind.bytes[10] = 14 + 40 + 2;
  behind.Add({1, 0, 0, 0});
  LImageBuffer image;
  EXPECT_EQ(DecodeBytesForTesting(DecodeBmpFile, behind.bytes, &image), ImageResult::kFailed);
  // A header size between the core header and the 40-byte one.
  DibForTesting odd(1, 1, 24, 0, 0);
  // The upper three bytes of the stored 40 are 0, so this makes the header size 20.
  odd.bytes[14] = 20;
  EXPECT_EQ(DecodeBytesForTesting(DecodeBmpFile, odd.bytes, &image), ImageResult::kFailed);
}

TEST(BmpCodecTest, ThirtyTwoBitsWithoutAlphaLoadOpaque) {
  LImageBuffer source;
  MakeTestPicture(&source, 3, 2, false);
  std::vector<uint8_t> file = EncodeForTesting(EncodeBmpImage, source);
  // Pixels start at 14 + 124 = 138 with alpha as the fourth byte of each. Rows of 3 x 4 bytes have
  // no padding, so steps of 4 stay on the alpha bytes. This relies on the default options writing
  // 32 bits.
  for (size_t i = 138 + 3; i < file.size(); i += 4)
    file[i] = 0;
  LImageBuffer back;
  ASSERT_EQ(DecodeBytesForTesting(DecodeBmpFile, file, &back), ImageResult::kDone);
  EXPECT_EQ(ColoursOf(back), ColoursOf(source));
}

TEST(BmpCodecTest, MaskChannelsScaleEveryWidth) {
  struct Case {
    uint32_t mask, pixel, want;
  };
  // For mask 0x7C00 and pixel 0x4000, v = 16 and m = 31, so the result is (4080 + 15) / 31 = 132.
  // The full 32-bit masks make 255 v exceed 32 bits, so they catch a product computed too
  // narrowly.
  const Case cases[] = {
      {0x7C00, 0x7C00, 255},         {0x7C00, 0x4000, 132},         {0x03E0, 0x0020, 8},
      {0xFF000000, 0x80000000, 128}, {0xFFFFFFFF, 0xFFFFFFFF, 255}, {0xFFFFFFFF, 0x80000000, 128},
      {0x0000000A, 0x00000008, 170},  // bits 1 and 3: v = 2 of m = 3
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScaleDibMaskChannel(c.mask, c.pixel), c.want) << std::hex << c.mask;
}

TEST(BmpCodecTest, ProgressStatusAndCancel) {
  LImageBuffer source;
  MakeTestPicture(&source, 4, 300, false);
  const std::vector<uint8_t> file = EncodeForTesting(EncodeBmpImage, source);
  const std::string path = TempPath("progress.bmp");
  ASSERT_TRUE(tarvel::test::WriteFileBytes(path, file));
  RecordingWaitForTesting wait;
  LImageBuffer back;
  ASSERT_EQ(DecodeFileForTesting(DecodeBmpFile, path, &back, &wait), ImageResult::kDone);
  // Searching backwards from position 0 can match at the start of the log and nowhere else, so
  // whatever is logged later does not matter. The file entry's status must come before the DIB
  // reader's.
  EXPECT_EQ(wait.log.rfind("status0:Decoding BMP image;status0:Decoding DIB image;progress:0;", 0),
            0u)
      << wait.log;
  // The file and the wait object stay the same, so the flag alone must turn success into
  // kCancelled, which callers can tell from kFailed.
  wait.cancelled = true;
  EXPECT_EQ(DecodeFileForTesting(DecodeBmpFile, path, &back, &wait), ImageResult::kCancelled);
}

}  // namespace
