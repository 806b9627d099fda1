/*
 * Pins down the decoder setup rules with tables of inputs and expected results, then follows the
 * pixel limit through a test override and back. No stream is opened and no picture decoded: the
 * limit is checked on a bare codec context and through the size check.
 */
#include "video/media/ffmpeg_decoder_setup.h"

#include <gtest/gtest.h>

#include "platform/graphics/decode_limits.h"
#include "platform/testing/scoped_restore.h"

namespace {

TEST(FfmpegPixelFormatToImageFormat, MapsTheNineFormatsAndNothingElse) {
  const int mapped[][2] = {{0, 9},  {1, 8},  {2, 6},  {3, 1}, {12, 10},
                           {28, 5}, {30, 0}, {44, 2}, {46, 4}};
  for (const auto& row : mapped)
    EXPECT_EQ(FfmpegPixelFormatToImageFormat(row[0]), row[1]) << row[0];
  // Numbers between the mapped ones, a negative one and one far above them must all reach the
  // default answer.
  for (int unmapped : {4, 13, 25, 72, -1, 1000})
    EXPECT_EQ(FfmpegPixelFormatToImageFormat(unmapped), -1) << unmapped;
}

TEST(FfmpegDecoderThreadCount, FollowsProcessorsOpenCodecsAndPriority) {
  // Exactly the threshold already allows several threads, as the function compares with less-than;
  // the row with kEnough - 1 covers the other side.
  constexpr int64_t kEnough = kMultiThreadDecodeMemoryBytes;
  // Worked rows: MPEG-4 with n = 3, one open codec and priority 4 has n / 2 = 1, raised to 2;
  // MPEG-2 with n = 4, three open and priority 40 gets 4 / 2 = 2.
  struct Case {
    AVCodecID codec;
    int64_t available;
    int processors;
    int openCodecs;
    int priority;
    int expected;
  } cases[] = {
      {AV_CODEC_ID_H264, kEnough, 8, 0, 20, 8},       {AV_CODEC_ID_H264, kEnough, 8, 1, 20, 7},
      {AV_CODEC_ID_H264, kEnough, 8, 1, 4, 4},        {AV_CODEC_ID_H264, kEnough, 8, 2, 20, 4},
      {AV_CODEC_ID_H264, kEnough, 8, 2, 4, 1},        {AV_CODEC_ID_MPEG4, kEnough, 8, 2, 4, 2},
      {AV_CODEC_ID_MPEG4, kEnough, 2, 1, 20, 2},  // max(m, n - 1)
      {AV_CODEC_ID_MPEG4, kEnough, 3, 1, 4, 2},   // max(m, n / 2)
      {AV_CODEC_ID_H264, kEnough, 1, 1, 20, 1},       {AV_CODEC_ID_MPEG1VIDEO, kEnough, 4, 0, 4, 4},
      {AV_CODEC_ID_MPEG2VIDEO, kEnough, 4, 3, 40, 2}, {AV_CODEC_ID_H263P, kEnough, 6, 1, 91, 5},
      {AV_CODEC_ID_H264, kEnough - 1, 8, 0, 20, 1},  // too little memory
      {AV_CODEC_ID_HEVC, kEnough, 8, 0, 20, 1},      // not one of the five codecs
      {AV_CODEC_ID_H263, kEnough, 8, 0, 20, 1},       {AV_CODEC_ID_RAWVIDEO, kEnough, 8, 0, 20, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        FfmpegDecoderThreadCount(c.codec, c.available, c.processors, c.openCodecs, c.priority),
        c.expected)
        << "codec " << c.codec << " n " << c.processors << " c " << c.openCodecs << " p "
        << c.priority;
  }
}

// Decoders get the image readers' bound, which 8K keeps within, unless a test sets another; the
// test's restorer brings the bound back.
TEST(DecodedPixelLimit, TheImageReadersBoundUnlessATestSetsAnother) {
  AVCodecContext context{};
  ApplyDecodedPixelLimit(&context);
  EXPECT_EQ(context.max_pixels, gfx::kMaxImagePixels);
  {
    // The limit is 1048576 pixels, exactly 1024 x 1024, so one more column (1049600) must fail.
    // The restorer has to stay in a named variable, since the limit lasts only as long as it does.
    ScopedRestore limit = LimitDecodedPixelsForTesting(1 << 20);
    ApplyDecodedPixelLimit(&context);
    EXPECT_EQ(context.max_pixels, 1 << 20);
    EXPECT_TRUE(DecodedPictureSizeAllowed(1024, 1024));
    EXPECT_FALSE(DecodedPictureSizeAllowed(1025, 1024));
  }
  // The context holds its own copy of the limit, so it has to be applied again after the restorer
  // has run.
  ApplyDecodedPixelLimit(&context);
  EXPECT_EQ(context.max_pixels, gfx::kMaxImagePixels);
  EXPECT_TRUE(DecodedPictureSizeAllowed(7680, 4320));
  EXPECT_TRUE(DecodedPictureSizeAllowed(8192, 4096));
  // One row more than 8192 x 4096 = 33554432 pixels is already over the bound.
  EXPECT_FALSE(DecodedPictureSizeAllowed(8192, 4097));
  EXPECT_TRUE(DecodedPictureSizeAllowed(0, 0));  // not announced: the decoder refuses then
}

}  // namespace
