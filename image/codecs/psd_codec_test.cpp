/*
 * Tests the PSD codec from several sides: the exact bytes of the run-length coder, documents
 * written here and read by both the decoder and outside tools, and documents made by ImageMagick
 * or by hand. Altered copies of a good document check the refusals. The tests run convert,
 * identify and a Python with Pillow, so these must be installed.
 */
#include "image/codecs/psd_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/image_codecs_for_testing.h"

namespace {

using tarvel::test::ColoursOf;
using tarvel::test::DecodeFileForTesting;
using tarvel::test::EncodeForTesting;
using tarvel::test::MakeTestPicture;
using tarvel::test::MaxChannelDifference;
using tarvel::test::ReferenceColours;
using tarvel::test::Shell;
using tarvel::test::ShellOutput;
using tarvel::test::TempPath;

TEST(PsdCodecTest, PlanesCodeAsRunsOnlyWhenSmaller) {
  struct Case {
    const char* name;
    std::vector<uint8_t> plane;
    uint32_t width;
    std::vector<uint8_t> want;  // empty: stored raw
  };
  // Longer than the 128 bytes one packet can hold, so the coder must split it into 128 and 72; 1 -
  // 72 = -71 is 0xB9.
  std::vector<uint8_t> longRow(200, 7);
  // Every plane here is one row, so each coded result starts with a single two-byte count. Five
  // equal bytes shrink from 5 to 4; in the last case 7 packet bytes and the count make 9, one less
  // than the raw 10.
  const Case cases[] = {
      {"five equal", {9, 9, 9, 9, 9}, 5, {0, 2, 0xFC, 9}},
      {"five different", {1, 2, 3, 4, 5}, 5, {}},
      {"four wide", {9, 9, 9, 9}, 4, {}},
      {"200 equal", longRow, 200, {0, 4, 0x81, 7, 0xB9, 7}},
      {"two equal start a repeat",
       {5, 5, 1, 2, 3, 3, 3, 3, 3, 3},
       10,
       {0, 7, 0xFF, 5, 0x01, 1, 2, 0xFB, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out(c.plane.size());
    uint64_t size = 0;
    const ImageResult result = CompressPsdPlane(
        nullptr, c.plane.data(), c.width, uint32_t(c.plane.size() / c.width), out.data(), &size);
    if (c.want.empty()) {
      EXPECT_EQ(result, ImageResult::kFailed);
    } else {
      ASSERT_EQ(result, ImageResult::kDone);
      EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + size), c.want);
    }
  }
}

TEST(PsdCodecTest, WhatWeWriteOpensWithOneLayer) {
  for (bool flat : {false, true}) {
    SCOPED_TRACE(flat);
    LImageBuffer source;
    MakeTestPicture(&source, 33, 20, true);
    if (flat) {
      // Makes every row of every plane a single run, so the run-length form is sure to be used for
      // the layer and for the merged picture.
      for (uint64_t i = 0; i < source.GetByteSize(); ++i)
        source.GetWritablePlane()[i] = 0x60;
    }
    const std::vector<uint8_t> file = EncodeForTesting(EncodePsdImage, source);
    ASSERT_FALSE(file.empty());
    const std::string path = TempPath("ours.psd");
    ASSERT_TRUE(tarvel::test::WriteFileBytes(path, file));
    LImageBuffer back;
    ASSERT_EQ(DecodeFileForTesting(DecodePsdImage, path, &back), ImageResult::kDone);
    EXPECT_EQ(ColoursOf(back), ColoursOf(source));
    // ImageMagick: the merged image (its colours; it shows the merged image opaque) and one
    // layer; Pillow: one layer named "Layer 0".
    int w = 0, h = 0;
    std::vector<uint32_t> opaque = ColoursOf(source);
    for (uint32_t& c : opaque)
      c |= 0xFF000000u;
    EXPECT_EQ(ReferenceColours(path, &w, &h), opaque);
    // One output line per picture: the merged one and the layer.
    EXPECT_EQ(ShellOutput("identify " + path + " | wc -l"), "2\n");
    EXPECT_EQ(ShellOutput("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + path +
                          "'); print(len(im.layers), im.layers[0][0], im.size)\""),
              "1 Layer 0 (33, 20)\n");
  }
}

TEST(PsdCodecTest, ImageMagickDocumentsOfEveryModeDecode) {
  // Enough colours that ImageMagick keeps RGB rather than writing a palette document (its
  // indexed PSDs hold 16-bit samples under an 8-bit header, which it cannot read back itself).
  const std::string source = TempPath("source.png");
  ASSERT_TRUE(Shell("convert -size 40x20 plasma:fractal -depth 8 " + source));
  struct Case {
    const char* name;
    const char* options;
  };
  const Case cases[] = {
      {"grey", "-colorspace Gray -depth 8"},       {"grey 16-bit", "-colorspace Gray -depth 16"},
      {"RGB 16-bit", "-type TrueColor -depth 16"}, {"CMYK", "-colorspace CMYK"},
      {"RGB run-length", "-compress RLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath("case.psd");
    ASSERT_TRUE(Shell("convert " + source + " " + c.options + " " + path));
    int w = 0, h = 0;
    // The expected colours come from the PSD file, not from the PNG, so losses in the conversion
    // do not count.
    const std::vector<uint32_t> want = ReferenceColours(path, &w, &h);
    LImageBuffer image;
    ASSERT_EQ(DecodeFileForTesting(DecodePsdImage, path, &image), ImageResult::kDone);
    EXPECT_EQ(image.GetFormat().width, w);
    // One step of difference is allowed: the decoder keeps the high byte of a 16-bit sample, so
    // 0x12FF gives 0x12 where rounding gives 0x13.
    EXPECT_LE(MaxChannelDifference(ColoursOf(image), want), 1);
  }
}

TEST(PsdCodecTest, IndexedDocumentsTakeTheirPalette) {
  // 3 x 1, indexed, raw: a palette whose entries 0, 1 and 2 are red, green and blue.
  std::vector<uint8_t> psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0,
                              0,   0,   1,   0,   0, 0, 3, 0, 8, 0, 2, 0, 0, 3, 0};
  std::vector<uint8_t> palette(768);
  palette[0] = 255;        // red of entry 0
  palette[256 + 1] = 255;  // green of entry 1
  palette[512 + 2] = 255;  // blue of entry 2
  psd.insert(psd.end(), palette.begin(), palette.end());
  // Two empty sections, form code 0 for raw, then the pixels as indices 2, 1 and 0, so the picture
  // reads blue, green, red.
  psd.insert(psd.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0});
  LImageBuffer image;
  ASSERT_EQ(tarvel::test::DecodeBytesForTesting(DecodePsdImage, psd, &image), ImageResult::kDone);
  EXPECT_EQ(ColoursOf(image), (std::vector<uint32_t>{0xFF0000FF, 0xFF00FF00, 0xFFFF0000}));
  // A colour table of another length is refused.
  psd[29] = 1;
  // Byte 29 is the low byte of the length field, which now says 769 instead of 768.
  EXPECT_EQ(tarvel::test::DecodeBytesForTesting(DecodePsdImage, psd, &image), ImageResult::kFailed);
}

TEST(PsdCodecTest, RefusedDocuments) {
  LImageBuffer source;
  MakeTestPicture(&source, 6, 2, false);
  const std::vector<uint8_t> good = EncodeForTesting(EncodePsdImage, source);
  ASSERT_GT(good.size(), 30u);
  struct Case {
    const char* name;
    size_t at;
    std::vector<uint8_t> bytes;
  };
  // Offsets follow the file header: version at 4, six reserved bytes from 6, width at 18, depth at
  // 22, mode at 24. 0x7531 is 30001, one above the limit. The encoder writes four channels, while
  // an indexed document must have one.
  const Case cases[] = {
      {"width 30001", 18, {0, 0, 0x75, 0x31}},
      {"version 2", 4, {0, 2}},
      {"reserved byte", 9, {1}},
      {"depth 4", 22, {0, 4}},
      {"indexed with 4 channels", 24, {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bad = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + c.at);
    LImageBuffer image;
    EXPECT_EQ(tarvel::test::DecodeBytesForTesting(DecodePsdImage, bad, &image),
              ImageResult::kFailed);
  }
  // The last byte belongs to the merged picture's alpha plane, which the decoder reads to its end,
  // so one missing byte is enough to fail.
  std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  LImageBuffer image;
  EXPECT_EQ(tarvel::test::DecodeBytesForTesting(DecodePsdImage, cut, &image), ImageResult::kFailed);
}

}  // namespace
