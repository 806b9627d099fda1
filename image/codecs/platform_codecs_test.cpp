/*
 * Tests the platform codecs from end to end, through real files in a temporary directory. Pictures
 * are encoded, decoded again and also opened with outside command-line tools, so an error that
 * encoder and decoder share would still show. Resolution is checked in both directions, once down
 * to the bytes of the JPEG header. The RAW tests build their own DNG, compare the direct route
 * with the one through a worker thread, and replace the decoder to test a cancel.
 */
#include "image/codecs/platform_codecs.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/image_codecs_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"

namespace {

using tarvel::test::ColoursOf;
using tarvel::test::DecodeFileForTesting;
using tarvel::test::EncodeForTesting;
using tarvel::test::MakeTestPicture;
using tarvel::test::MaxChannelDifference;
using tarvel::test::ReferenceColours;
using tarvel::test::Shell;
using tarvel::test::TempPath;
using tarvel::test::WriteFileBytes;

TEST(PlatformCodecsTest, EveryKindRoundTripsAndOpensInImageMagick) {
  struct Case {
    const char* name;
    tarvel::test::ImageEncoderForTesting encode;
    tarvel::test::ImageDecoderForTesting decode;
    bool translucent;
    // The largest difference allowed in a channel: 0 for the lossless kinds, more for JPEG and
    // HEIF, which change the colours.
    int tolerance;
    const char* extension;
  };
  // The decoder core has a third parameter with a default value. Defaults are not part of a
  // function's type, so a wrapper with two parameters is needed for the table.
  const auto decodeHeif = [](LWaitInterface* wait, ImageDecodeRequest* request) {
    return DecodeImageWithImageIO(wait, request);
  };
  const Case cases[] = {
      {"PNG opaque", EncodePngImage, DecodePngImage, false, 0, ".png"},
      {"PNG translucent", EncodePngImage, DecodePngImage, true, 0, ".png"},
      {"TIFF opaque", EncodeTiffImage, DecodeTiffImage, false, 0, ".tif"},
      {"TIFF translucent", EncodeTiffImage, DecodeTiffImage, true, 0, ".tif"},
      {"JPEG", EncodeJpegImage, DecodeJpegImage, false, 24, ".jpg"},
      {"HEIF", EncodeHeifImage, decodeHeif, false, 40, ".heic"},
  };
  for (const Case& c : cases) {
    // Adds the case's name to any failure message inside the loop.
    SCOPED_TRACE(c.name);
    LImageBuffer source;
    MakeTestPicture(&source, 24, 16, c.translucent);
    const std::vector<uint8_t> file = EncodeForTesting(c.encode, source);
    ASSERT_FALSE(file.empty());
    const std::string path = TempPath(std::string("round") + c.extension);
    ASSERT_TRUE(WriteFileBytes(path, file));
    LImageBuffer back;
    ASSERT_EQ(DecodeFileForTesting(c.decode, path, &back), ImageResult::kDone);
    // Opaque sources come back with an alpha channel too, because the decoder core has one
    // destination format.
    EXPECT_EQ(back.GetFormat().formatId, kImageFormatBgra32);
    EXPECT_LE(MaxChannelDifference(ColoursOf(back), ColoursOf(source)), c.tolerance);
    // The outside readers open what we write.
    if (std::string(c.extension) == ".heic") {
      // Checks only that the converter accepts the file; its pixels are not compared.
      EXPECT_TRUE(Shell("heif-convert " + path + " " + TempPath("back.png") + " >/dev/null"));
    } else {
      int w = 0, h = 0;
      const std::vector<uint32_t> theirs = ReferenceColours(path, &w, &h, !c.translucent);
      EXPECT_EQ(w, 24);
      // Compares two decoders on the same file, not with the source. The loss from encoding is in
      // both, so JPEG needs only a margin of 2 for differences in rounding.
      EXPECT_LE(MaxChannelDifference(theirs, ColoursOf(back)), c.tolerance == 0 ? 0 : 2);
    }
  }
}

TEST(PlatformCodecsTest, JpegResolutionAndProperties) {
  // 72 dots per inch load as 2835 pixels per metre.
  const std::string dpi = TempPath("dpi.jpg");
  // 72 / 0.0254 is 2834.6, which rounds to the 2835 expected below.
  ASSERT_TRUE(Shell("convert -size 8x8 xc:orange -units PixelsPerInch -density 72 " + dpi));
  LImageBuffer image;
  ASSERT_EQ(DecodeFileForTesting(DecodeJpegImage, dpi, &image), ImageResult::kDone);
  EXPECT_EQ(image.GetFormat().horizontalResolution, 2835u);
  EXPECT_EQ(image.GetFormat().verticalResolution, 2835u);

  // Quality -1 and no resolution: the JFIF header keeps the library's plain aspect 1:1 (unit 0).
  LImageBuffer source;
  MakeTestPicture(&source, 8, 8, false);
  LByteBlock block;
  GrowBuffer out(&block);
  // Calls the core directly, since EncodeJpegImage would replace missing options with the default
  // quality of 100.
  ASSERT_TRUE(
      EncodeImageWithImageIO({&source, nullptr, &out}, imageio::PictureFileKind::kJpeg, -1));
  const std::vector<uint8_t> plain(block.data, block.data + block.size);
  // Stops the test before the fixed offsets below could reach past the end.
  ASSERT_GT(plain.size(), 20u);
  // The length of 5 is given so that the zero byte that ends the identifier is compared as well.
  EXPECT_EQ(std::string(plain.begin() + 6, plain.begin() + 11), std::string("JFIF\0", 5));
  EXPECT_EQ(plain[13], 0);  // density unit: none
  // Bytes 15 and 17 are the low halves of the two 16-bit big-endian densities.
  EXPECT_EQ(plain[15], 1);
  EXPECT_EQ(plain[17], 1);

  // A resolution is written in dots per inch and read back.
  MakeTestPicture(&source, 8, 8, false);
  LImageFormat format = source.GetFormat();
  // 11811 * 0.0254 is 299.9994. The value comes back unchanged only because the decoder rounds to
  // whole dots per inch, 300, before converting to pixels per metre.
  format.horizontalResolution = format.verticalResolution = 11811;  // 300 dpi
  source.ReshapeLike(format);
  const std::vector<uint8_t> withDpi = EncodeForTesting(EncodeJpegImage, source);
  ASSERT_TRUE(WriteFileBytes(dpi, withDpi));
  ASSERT_EQ(DecodeFileForTesting(DecodeJpegImage, dpi, &image), ImageResult::kDone);
  EXPECT_EQ(image.GetFormat().horizontalResolution, 11811u);
}

TEST(PlatformCodecsTest, HeifQualityFollowsTheModeAndItsLimits) {
  struct Case {
    int32_t mode, quality, want;
  };
  // The cases cover the upper limit, zero, a negative value, a value passed through, and mode 1,
  // where the quality of 10 is ignored.
  for (const Case& c :
       {Case{0, 150, 100}, Case{0, 0, 0}, Case{0, -5, 0}, Case{0, 55, 55}, Case{1, 10, 100}}) {
    ImageSaveOptions options;
    options.heifMode = c.mode;
    options.heifQuality = c.quality;
    EXPECT_EQ(HeifQuality(options), c.want) << c.mode << " " << c.quality;
  }
}

// A DNG of a 64 x 48 Bayer strip (RGGB, 16-bit samples), written with libtiff.
bool WriteDng(const std::string& path) {
  // Returns false if the file cannot be opened or a row cannot be written.
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif)
    return false;
  const int w = 64, h = 48;
  const uint8_t version[4] = {1, 4, 0, 0};
  const uint16_t repeat[2] = {2, 2};
  const uint8_t pattern[4] = {0, 1, 1, 2};
  // An identity matrix and a neutral of all ones keep the colour description as plain as possible.
  const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float neutral[3] = {1, 1, 1};
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // All rows go into one strip.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
  TIFFSetField(tif, TIFFTAG_MAKE, "Tarvel");
  TIFFSetField(tif, TIFFTAG_MODEL, "Test strip");
  TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Tarvel Test strip");
  TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
  TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, version);
  TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
  // This tag has no fixed length in libtiff, so the count precedes the array; the same goes for
  // the matrix and the neutral below.
  TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
  TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, matrix);
  TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
  std::vector<uint16_t> row(w);
  bool ok = true;
  for (int y = 0; y < h && ok; ++y) {
    // The samples form a slope that wraps at 16 bits: x = 63, y = 47 gives 77100, stored as 11564.
    for (int x = 0; x < w; ++x)
      row[x] = uint16_t((x * 1000 + y * 300) & 0xFFFF);
    ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
  }
  // Reached after a failed row as well, so the handle is closed either way.
  TIFFClose(tif);
  return ok;
}

TEST(PlatformCodecsTest, DngDecodesThroughLibraw) {
  const std::string path = TempPath("strip.dng");
  ASSERT_TRUE(WriteDng(path));
  LImageBuffer image;
  uint32_t depth = 0;
  // Off the main thread the decode runs directly; the size is the strip's.
  ImageResult result = ImageResult::kFailed;
  // The join comes before result, image and depth are read, so the two threads never touch them at
  // the same time.
  std::thread([&] {
    result = DecodeFileForTesting(DecodeRawImage, path, &image, nullptr, &depth);
  }).join();
  ASSERT_EQ(result, ImageResult::kDone);
  EXPECT_EQ(image.GetFormat().width, 64);
  EXPECT_EQ(image.GetFormat().height, 48);
  EXPECT_EQ(depth, 24u);
  // The same file through the worker of the main thread.
  RecordingWaitForTesting wait;
  LImageBuffer again;
  ASSERT_EQ(DecodeFileForTesting(DecodeRawImage, path, &again, &wait), ImageResult::kDone);
  // Both routes must give the same pixels, so the worker may change where the decode runs but not
  // what it yields.
  EXPECT_EQ(ColoursOf(again), ColoursOf(image));
  // Bytes that are no camera file fail.
  ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(300, 7)));
  // Passes the wait again, so the failure has to find its way back from the worker.
  EXPECT_EQ(DecodeFileForTesting(DecodeRawImage, path, &again, &wait), ImageResult::kFailed);
}

// Stands in for a long RAW decode: reports, then runs until it is told to stop.
ImageResult SlowDecoder(LWaitInterface* wait, ImageDecodeRequest*) {
  wait->SetStatusText("busy", 0);
  // Ends only when the stop reaches the worker's wait; if it were not passed on, the test would
  // hang here instead of failing.
  while (!wait->IsCancelled())
    usleep(1000);
  return ImageResult::kCancelled;
}

TEST(PlatformCodecsTest, ACancelledRawDecodeWaitsForItsWorker) {
  // Replaces the decoder for the whole process until it is set back.
  SetRawDecoderForTesting(SlowDecoder);
  RecordingWaitForTesting wait;
  wait.waitResult = kWaitCancelled;  // the user stops while the worker runs
  const std::string path = TempPath("slow.dng");
  // The content does not matter, as SlowDecoder ignores its request.
  ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(64, 1)));
  LImageBuffer image;
  EXPECT_EQ(DecodeFileForTesting(DecodeRawImage, path, &image, &wait), ImageResult::kCancelled);
  // Restored before the log is checked, so that later tests get the real decoder even if those
  // checks fail.
  SetRawDecoderForTesting(nullptr);
  // Log entries have the form "status0:text;". Searching with the semicolon matches the complete
  // text, not just its beginning.
  EXPECT_NE(wait.log.find("status0:Decoding RAW image;"), std::string::npos) << wait.log;
  EXPECT_NE(wait.log.find("status0:Waiting for the process to stop;"), std::string::npos)
      << wait.log;
  // The worker's own report came after the stop: dropped.
  EXPECT_EQ(wait.log.find("status0:busy;"), std::string::npos) << wait.log;
}

}  // namespace
