/*
 * Tests the small codecs from three sides. Files written by ImageMagick and netpbm are decoded and
 * compared with a reference reading of the same file; pictures encoded here are read back by
 * netpbm, Pillow and the matching decoder; and short byte sequences made by hand fix the exact
 * packing, the limits and the refusals. The first two tests run shell commands in the temporary
 * directory, so those tools must be installed. Pictures are compared as lists of 32-bit colours,
 * alpha in the top byte, then red, green and blue.
 */
#include "image/codecs/small_codecs.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/support/image_codecs_for_testing.h"

namespace {

using tarvel::test::ColoursOf;
using tarvel::test::DecodeBytesForTesting;
using tarvel::test::DecodeFileForTesting;
using tarvel::test::EncodeForTesting;
using tarvel::test::ImageDecoderForTesting;
using tarvel::test::ImageEncoderForTesting;
using tarvel::test::MakeTestPicture;
using tarvel::test::MaxChannelDifference;
using tarvel::test::ReferenceColours;
using tarvel::test::Shell;
using tarvel::test::TempPath;
using tarvel::test::WriteFileBytes;

// The source of the reference files: 21 x 9 (odd sizes), colours, a grey stripe, black and white.
std::string ReferenceSource() {
  const std::string path = TempPath("source.ppm");
  // EXPECT, since ASSERT cannot be used in a function that returns a value. If the command fails,
  // the caller still gets the path and fails later for want of the file.
  EXPECT_TRUE(
      Shell("convert -size 21x9 gradient:'#ff8000'-'#2040c0' -fill white -draw "
            "'rectangle 0,0 3,8' -fill black -draw 'rectangle 17,0 20,8' -fill '#777777' "
            "-draw 'rectangle 8,0 9,8' -depth 8 " +
            path));
  return path;
}

// Each decoder is compared with what another program reads from the same file, not with the source
// picture. So a command may cut the colours to 16, turn the picture grey or widen it to 16 bits,
// and the tolerance can still be 0.
TEST(SmallCodecsTest, OutsideWritersFilesDecodeToTheirPixels) {
  const std::string source = ReferenceSource();
  const std::string bw = TempPath("bw.pbm");
  // The formats and variants with one bit per pixel take this black and white version as their
  // source.
  ASSERT_TRUE(Shell("ppmtopgm " + source + " | pgmtopbm -threshold > " + bw));
  struct Case {
    const char* name;
    // The decoder under test. It gets the file without its type, so each case must pair it with a
    // command that writes that format.
    ImageDecoderForTesting decode;
    std::string command;  // writes the file "out"
    int tolerance;
    // Reads "out" to a PNM on its output where ImageMagick is not the reference: it tells TGA and
    // WBMP only by their names, and reads some byte-encoded Sun raster runs wrongly.
    const char* reference = "";
  };
  const Case cases[] = {
      {"PCX 24-bit (ImageMagick)", DecodePcxImage, "convert " + source + " PCX:out", 0},
      {"PCX palette (ImageMagick)", DecodePcxImage,
       "convert " + source + " -colors 16 -type Palette PCX:out", 0},
      {"PCX 1-bit (ImageMagick)", DecodePcxImage, "convert " + bw + " -type Bilevel PCX:out", 0},
      // netpbm writes few colours as 4-plane 1-bit files, which the reader refuses: asked for 8-bit
      // palette and 24-bit files.
      {"PCX palette (netpbm)", DecodePcxImage, "ppmtopcx -8bit " + source + " > out 2>/dev/null",
       0},
      {"PCX 24-bit (netpbm)", DecodePcxImage, "ppmtopcx -24bit " + source + " > out 2>/dev/null",
       0},
      {"P1 (ImageMagick)", DecodePnmImage, "convert " + bw + " -compress none PBM:out", 0},
      {"P2 (ImageMagick)", DecodePnmImage, "convert " + source + " -compress none PGM:out", 0},
      {"P3 (netpbm)", DecodePnmImage, "pnmtoplainpnm " + source + " > out", 0},
      {"P4 (netpbm)", DecodePnmImage, "cp " + bw + " out", 0},
      {"P5 (ImageMagick)", DecodePnmImage, "convert " + source + " PGM:out", 0},
      {"P6 16-bit (ImageMagick)", DecodePnmImage, "convert " + source + " -depth 16 PPM:out", 0},
      {"Sun raster 24-bit (ImageMagick)", DecodeRasImage, "convert " + source + " SUN:out", 0},
      {"Sun raster mapped (ImageMagick)", DecodeRasImage,
       "convert " + source + " -colors 16 -type Palette SUN:out", 0},
      {"Sun raster (netpbm)", DecodeRasImage, "pnmtorast " + source + " > out 2>/dev/null", 0,
       "rasttopnm"},
      {"Sun raster byte-encoded (netpbm)", DecodeRasImage,
       "pnmtorast -rle " + source + " > out 2>/dev/null", 0, "rasttopnm"},
      {"Sun raster 1-bit (netpbm)", DecodeRasImage, "pnmtorast " + bw + " > out 2>/dev/null", 0},
      {"TGA (ImageMagick)", DecodeTgaImage, "convert " + source + " TGA:out", 0, "tgatoppm"},
      {"TGA run-length (ImageMagick)", DecodeTgaImage,
       "convert " + source + " -compress RLE TGA:out", 0, "tgatoppm"},
      {"TGA grey (ImageMagick)", DecodeTgaImage, "convert " + source + " -type Grayscale TGA:out",
       0, "tgatoppm"},
      {"TGA mapped run-length (netpbm)", DecodeTgaImage,
       "pnmquant 16 " + source + " 2>/dev/null | ppmtotga -cmap > out 2>/dev/null", 0, "tgatoppm"},
      {"TGA run-length (netpbm)", DecodeTgaImage, "ppmtotga -rgb " + source + " > out 2>/dev/null",
       0, "tgatoppm"},
      {"WBMP (netpbm)", DecodeWbmpImage, "pbmtowbmp " + bw + " > out", 0, "wbmptopbm"},
      {"WBMP (ImageMagick)", DecodeWbmpImage, "convert " + bw + " WBMP:out", 0, "wbmptopbm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = TempPath("out");
    // The commands name the file "out" without a directory, hence the change of directory first.
    // Each case writes over the file of the one before.
    ASSERT_TRUE(Shell("cd " + TempPath("") + " && " + c.command));
    int w = 0, h = 0;
    std::string readable = out;
    // Where a case names a reference tool, that tool turns the file into a PNM first, and the
    // reference colours come from the PNM instead of the file itself.
    if (*c.reference) {
      readable = TempPath("reference.ppm");
      ASSERT_TRUE(Shell(std::string(c.reference) + " " + out + " > " + readable + " 2>/dev/null"));
    }
    const std::vector<uint32_t> want = ReferenceColours(readable, &w, &h);
    // Stops here when the reference could not be read, so that a missing tool does not look like a
    // decoder error.
    ASSERT_FALSE(want.empty());
    LImageBuffer image;
    ASSERT_EQ(DecodeFileForTesting(c.decode, out, &image), ImageResult::kDone);
    // Checked apart from the colours, because a flat list of colours does not tell 21 x 9 from 9 x
    // 21.
    EXPECT_EQ(image.GetFormat().width, w);
    EXPECT_EQ(image.GetFormat().height, h);
    EXPECT_LE(MaxChannelDifference(ColoursOf(image), want), c.tolerance);
  }
}

// Three readers have to agree with the source exactly: a netpbm tool, Pillow and the decoder from
// here. An encoder and a decoder that share the same mistake would pass the last comparison but
// not the first two.
TEST(SmallCodecsTest, WhatWeWriteReadsBackThroughNetpbmAndPillow) {
  LImageBuffer colour, grey;
  MakeTestPicture(&colour, 23, 7, false);
  // 36 pixels with 36 different greys. The TGA encoder then weighs 36 bytes as grey, 108 as true
  // colour and 36 * 3 + 36 = 144 with a map, and so takes the grey form.
  ASSERT_TRUE(grey.AllocateStore(LImageFormat::Make(kImageFormatBgr24, 9, 4), 0, 0, 0));
  for (int y = 0; y < 4; ++y) {
    // 27 bytes are 9 pixels of 3 equal channels: x / 3 is the pixel, so the last pixel of the last
    // row is 8 * 20 + 3 = 163. Rows are reached by the stride, which may be wider than 27.
    for (int x = 0; x < 27; ++x)
      grey.GetWritablePlane()[y * grey.GetFormat().rowStride + x] = uint8_t(x / 3 * 20 + y);
  }
  ImageSaveOptions plainColour;
  // Kinds count from 0 for P1, so 2 is P3, the colour form written as text.
  plainColour.pnmKind = 2;
  struct Case {
    const char* name;
    ImageEncoderForTesting encode;
    ImageDecoderForTesting decode;
    const LImageBuffer* source;
    // Null for the cases that leave the choice to the encoder.
    const ImageSaveOptions* options;
    const char* reader;  // netpbm command reading "in" to PNM on stdout
  };
  const Case cases[] = {
      {"PCX", EncodePcxImage, DecodePcxImage, &colour, nullptr, "pcxtoppm in"},
      {"P6", EncodePnmImage, DecodePnmImage, &colour, nullptr, "pamtopnm in"},
      {"P3", EncodePnmImage, DecodePnmImage, &colour, &plainColour, "pamtopnm in"},
      {"Sun raster", EncodeRasImage, DecodeRasImage, &colour, nullptr, "rasttopnm in"},
      {"TGA true colour", EncodeTgaImage, DecodeTgaImage, &colour, nullptr, "tgatoppm in"},
      {"TGA grey", EncodeTgaImage, DecodeTgaImage, &grey, nullptr, "tgatoppm in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = EncodeForTesting(c.encode, *c.source, c.options);
    ASSERT_FALSE(file.empty());
    const std::string in = TempPath("in"), pnm = TempPath("back.ppm");
    ASSERT_TRUE(WriteFileBytes(in, file));
    // The reader finds "in" by its bare name and leaves back.ppm beside it, which is the path held
    // in `pnm`.
    ASSERT_TRUE(Shell("cd " + TempPath("") + " && " + c.reader + " > back.ppm 2>/dev/null"));
    int w = 0, h = 0;
    EXPECT_EQ(ReferenceColours(pnm, &w, &h), ColoursOf(*c.source));
    // Pillow reads every one of these types too.
    const std::string rgb = tarvel::test::ShellOutput(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "sys.stdout.buffer.write(Image.open('" +
        in + "').convert('RGB').tobytes())\"");
    // Pillow's output is bare RGB bytes. Each goes through uint8_t before it is widened: where
    // char is signed, 0xC8 would otherwise become 0xFFFFFFC8 and spill into the other channels.
    std::vector<uint32_t> pillow;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
      pillow.push_back(0xFF000000u | uint32_t(uint8_t(rgb[i])) << 16 |
                       uint32_t(uint8_t(rgb[i + 1])) << 8 | uint8_t(rgb[i + 2]));
    EXPECT_EQ(pillow, ColoursOf(*c.source));
    LImageBuffer back;
    ASSERT_EQ(DecodeFileForTesting(c.decode, in, &back), ImageResult::kDone);
    EXPECT_EQ(ColoursOf(back), ColoursOf(*c.source));
  }
}

// The cases pass C strings, so a text ends at its first zero byte; a case that needs a zero in its
// pixels cannot be written this way.
std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(SmallCodecsTest, PnmThresholdsMaximaAndDamage) {
  // PBM at threshold 128: grey 127 is black (1), grey 128 white (0); it reads back the same.
  LImageBuffer image;
  ASSERT_TRUE(image.AllocateStore(LImageFormat::Make(kImageFormatBgr24, 2, 1), 0, 0, 0));
  for (int i = 0; i < 6; ++i)
    image.GetWritablePlane()[i] = i < 3 ? 127 : 128;
  ImageSaveOptions options;
  // Kind 0 is P1, whose text can be compared as a string.
  options.pnmKind = 0;
  options.pnmThreshold = 128;
  const std::vector<uint8_t> pbm = EncodeForTesting(EncodePnmImage, image, &options);
  EXPECT_EQ(std::string(pbm.begin(), pbm.end()), "P1\n2 1\n1 0\n");
  LImageBuffer back;
  ASSERT_EQ(DecodeBytesForTesting(DecodePnmImage, pbm, &back), ImageResult::kDone);
  EXPECT_EQ(ColoursOf(back), (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF}));

  struct Case {
    const char* text;
    ImageResult result;
    std::vector<uint32_t> colours;
  };
  // Samples are scaled to 255 and rounded down: 500 of 1000 is 127.5 and gives 0x7F, 7 of 10 is
  // 178.5 and gives 0xB2. The refused ones have a maximum of 0 or above 65535, a P1 digit that is
  // no bit, three bytes for a 2 x 2 picture, and a kind beyond P6.
  const Case cases[] = {
      {"P2 # comment\n3 1\n1000\n1000 500 0\n",
       ImageResult::kDone,
       {0xFFFFFFFF, 0xFF7F7F7F, 0xFF000000}},
      {"P2\n2 1\n10\n7 99\n", ImageResult::kDone, {0xFFB2B2B2, 0xFFFFFFFF}},  // 99 clamped
      {"P2\n2 1\n0\n0 0\n", ImageResult::kFailed, {}},                        // maximum 0
      {"P2\n2 1\n70000\n0 0\n", ImageResult::kFailed, {}},
      {"P1\n3 1\n0 1 2\n", ImageResult::kFailed, {}},
      {"P5\n2 2\n255\n\x01\x02\x03", ImageResult::kFailed, {}},  // one byte short
      {"P7\n1 1\n255\n\x01", ImageResult::kFailed, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LImageBuffer decoded;
    ASSERT_EQ(DecodeBytesForTesting(DecodePnmImage, Bytes(c.text), &decoded), c.result);
    // A refused case has no colours to compare; what the decoder leaves in the image then is not
    // tested.
    if (c.result == ImageResult::kDone) {
      EXPECT_EQ(ColoursOf(decoded), c.colours);
    }
  }
}

TEST(SmallCodecsTest, PcxLinesAndVersions) {
  // 65 x 1 of one colour: lines of 66 bytes, each a run of 63, a run of 2 and the padding 0.
  LImageBuffer image;
  ASSERT_TRUE(image.AllocateStore(LImageFormat::Make(kImageFormatBgr24, 65, 1), 0, 0, 0));
  for (int i = 0; i < 65 * 3; ++i)
    image.GetWritablePlane()[i] = 0x10;
  std::vector<uint8_t> file = EncodeForTesting(EncodePcxImage, image);
  // 128 bytes of header, then three colour planes that pack to 5 bytes each.
  ASSERT_EQ(file.size(), 128u + 3 * 5);
  // 65 pixels need 65 bytes per plane, rounded up to 66; the field is stored low byte first.
  EXPECT_EQ(file[66] | file[67] << 8, 66);  // bytes per line: even
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 128, file.begin() + 133),
            (std::vector<uint8_t>{0xC0 | 63, 0x10, 0xC0 | 2, 0x10, 0}));
  // Only the version byte changes between rounds, so a refusal can come from nothing else.
  // Versions 0 and 2 to 5 are read, 1 and 6 are refused.
  for (uint8_t version : {0, 1, 2, 3, 4, 5, 6}) {
    file[1] = version;
    LImageBuffer back;
    const ImageResult want =
        version == 1 || version > 5 ? ImageResult::kFailed : ImageResult::kDone;
    EXPECT_EQ(DecodeBytesForTesting(DecodePcxImage, file, &back), want) << int(version);
  }
  // The last plane keeps its run of 63 but loses the run of 2 and the padding.
  file.resize(file.size() - 3);
  // The loop left version 6 in the file, which would be refused for itself and hide whether the
  // cut data is noticed.
  file[1] = 5;
  LImageBuffer back;
  EXPECT_EQ(DecodeBytesForTesting(DecodePcxImage, file, &back), ImageResult::kFailed);
}

TEST(SmallCodecsTest, TgaPacketsAndChoices) {
  // 130 equal pixels and one other colour: colour-mapped, a run of 127, a run of 2, a raw 1.
  LImageBuffer row;
  ASSERT_TRUE(row.AllocateStore(LImageFormat::Make(kImageFormatBgr24, 131, 1), 0, 0, 0));
  // Adding i % 3 makes the channels differ, which rules out the grey form. Two colours then cost 2
  // * 3 + 131 = 137 bytes with a map against 393 as true colour.
  for (int i = 0; i < 131 * 3; ++i)
    row.GetWritablePlane()[i] = uint8_t((i < 130 * 3 ? 0x40 : 0x90) + i % 3);
  const std::vector<uint8_t> file = EncodeForTesting(EncodeTgaImage, row);
  // Guards the fixed offsets used below: 18 bytes of header and two map entries of 3 bytes.
  ASSERT_GT(file.size(), 18u + 6);
  EXPECT_EQ(file[2], 9);  // colour-mapped, run-length
  EXPECT_EQ(file[7], 24);
  const std::vector<uint8_t> packets(file.begin() + 18 + 6, file.end());
  // The packets cover 127 + 2 + 2 = 131 pixels. A run leaves its last equal pixel to the next
  // packet, so the closing raw packet holds the 130th equal pixel, index 0, and the other colour,
  // index 1. The map is sorted, which gives the darker colour index 0.
  EXPECT_EQ(packets, (std::vector<uint8_t>{0x80 + 126, 0, 0x80 + 1, 0, 0x01, 0, 1}));
  LImageBuffer back;
  ASSERT_EQ(DecodeBytesForTesting(DecodeTgaImage, file, &back), ImageResult::kDone);
  EXPECT_EQ(ColoursOf(back), ColoursOf(row));

  // A run packet that covers the end of one row and the start of the next (top-left origin).
  const std::vector<uint8_t> across = {0, 0, 10, 0,  0,    0,    0, 0, 0, 0,    0, 0, 2,
                                       0, 2, 0,  24, 0x20, 0x81, 1, 2, 3, 0x82, 9, 8, 7};
  ASSERT_EQ(DecodeBytesForTesting(DecodeTgaImage, across, &back), ImageResult::kDone);
  EXPECT_EQ(ColoursOf(back),
            (std::vector<uint32_t>{0xFF030201, 0xFF030201, 0xFF070809, 0xFF070809}));
  // Refused: an index beyond the map, a first entry beyond the map, a cut pixel.
  const std::vector<std::vector<uint8_t>> bad = {
      {0, 1, 1, 0, 0, 1, 0, 24, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0, 1, 2, 3, 5},
      {0, 1, 1, 9, 0, 1, 0, 24, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0, 1, 2, 3, 0},
      {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2},
  };
  // The first file holds one map entry and asks for index 5. In the second, a first entry of 9
  // leaves the map empty, so even index 0 fails. The third has two of the three bytes of its
  // pixel.
  for (const std::vector<uint8_t>& bytes : bad)
    EXPECT_EQ(DecodeBytesForTesting(DecodeTgaImage, bytes, &back), ImageResult::kFailed);
}

TEST(SmallCodecsTest, SunRasterPixelsAndMaps) {
  // Builds the header as eight 32-bit words, high byte first. The height is fixed at 1 and the
  // fifth word at 0; the rest comes from the caller, who appends map and pixels.
  auto header = [](uint32_t width, uint32_t depth, uint32_t type, uint32_t mapType,
                   uint32_t mapLength) {
    std::vector<uint8_t> b;
    for (uint32_t v : {0x59A66A95u, width, 1u, depth, 0u, type, mapType, mapLength}) {
      for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
    }
    return b;
  };
  LImageBuffer image;
  // Depth 32: alpha first, then blue, green, red (red, green, blue in type 3).
  std::vector<uint8_t> file = header(1, 32, 1, 0, 0);
  file.insert(file.end(), {0x80, 0x10, 0x20, 0x30});
  ASSERT_EQ(DecodeBytesForTesting(DecodeRasImage, file, &image), ImageResult::kDone);
  // 0x80 is alpha, 0x10 blue, 0x20 green and 0x30 red, so the colour reads 0x80302010; the same
  // bytes in type 3 give 0x80102030.
  EXPECT_EQ(ColoursOf(image), std::vector<uint32_t>{0x80302010});
  file = header(1, 32, 3, 0, 0);
  file.insert(file.end(), {0x80, 0x10, 0x20, 0x30});
  ASSERT_EQ(DecodeBytesForTesting(DecodeRasImage, file, &image), ImageResult::kDone);
  EXPECT_EQ(ColoursOf(image), std::vector<uint32_t>{0x80102030});
  // A map of two entries: index 1 reads, index 2 is beyond it; no map refuses every index.
  for (auto [index, mapLength, want] :
       {std::tuple{1, 6, ImageResult::kDone}, std::tuple{2, 6, ImageResult::kFailed},
        std::tuple{0, 0, ImageResult::kFailed}}) {
    // The map length counts bytes: 6 bytes are two entries of three channels.
    file = header(1, 8, 1, 1, uint32_t(mapLength));
    for (int i = 0; i < mapLength; ++i)
      file.push_back(uint8_t(i * 40));
    // One pixel of 8 bits, and a second byte because rows are padded to an even length.
    file.insert(file.end(), {uint8_t(index), 0});
    EXPECT_EQ(DecodeBytesForTesting(DecodeRasImage, file, &image), want) << index;
  }
  // A byte-encoded run that passes the picture's end, and a depth of 4, are refused.
  file = header(2, 8, 2, 0, 0);
  // 0x80, 5, 7 stands for six bytes of value 7, while the picture has room for two.
  file.insert(file.end(), {0x80, 5, 7});
  EXPECT_EQ(DecodeBytesForTesting(DecodeRasImage, file, &image), ImageResult::kFailed);
  file = header(2, 4, 1, 0, 0);
  // The pixel bytes are there, so that the depth is what gets the file refused and not missing
  // data.
  file.insert(file.end(), {0, 0});
  EXPECT_EQ(DecodeBytesForTesting(DecodeRasImage, file, &image), ImageResult::kFailed);
}

TEST(SmallCodecsTest, WbmpDithersMidGreyAndKeepsBlackAndWhite) {
  LImageBuffer image;
  ASSERT_TRUE(image.AllocateStore(LImageFormat::Make(kImageFormatBgr24, 40, 8), 0, 0, 0));
  for (uint64_t i = 0; i < image.GetByteSize(); ++i)
    image.GetWritablePlane()[i] = 128;
  // The same grey picture encoded twice has to differ: the dither must not repeat from call to
  // call. 320 pixels leave little room for a match by chance.
  EXPECT_NE(EncodeForTesting(EncodeWbmpImage, image), EncodeForTesting(EncodeWbmpImage, image));
  MakeTestPicture(&image, 3, 2, false);
  for (uint32_t y = 0; y < 2; ++y) {
    // 12 bytes are three pixels of 4: the first all 0, the other two all 255. Pure black and white
    // must come out unchanged by the dither.
    for (uint32_t x = 0; x < 12; ++x)
      image.GetWritablePlane()[y * image.GetFormat().rowStride + x] = x < 4 ? 0 : 255;
  }
  const std::vector<uint8_t> file = EncodeForTesting(EncodeWbmpImage, image);
  // Two zero bytes, width 3 and height 2, then one byte per row: 0x60 is 0110 0000, a black pixel,
  // two white ones and five bits of padding.
  EXPECT_EQ(file, (std::vector<uint8_t>{0, 0, 3, 2, 0x60, 0x60}));
  LImageBuffer back;
  ASSERT_EQ(DecodeBytesForTesting(DecodeWbmpImage, file, &back), ImageResult::kDone);
  EXPECT_EQ(ColoursOf(back), (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000,
                                                    0xFFFFFFFF, 0xFFFFFFFF}));
}

}  // namespace
