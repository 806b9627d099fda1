/*
 * Checks the job's arithmetic against tables of worked cases, without opening an encoder. Most
 * tests loop over rows that hold the arguments and the expected result, and print the inputs of a
 * failing row where the numbers alone would not identify it. The fraction cases expect values that
 * FFmpeg itself computes, so they need its library to be loaded; with the fallbacks, rows such as
 * 8:9 would fail.
 */
#include "export/job/ffmpeg_job_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "export/settings/export_codecs.h"

namespace {

TEST(FfmpegJobRules, SampleAspectOfADisplayAspect) {
  const struct {
    int32_t num, den, width, height, sarNum, sarDen;
  } cases[] = {
      {4, 3, 720, 480, 8, 9},        // DVD 4:3 NTSC
      {16, 9, 720, 576, 64, 45},     // DVD wide PAL
      {4, 3, 640, 480, 1, 1},        // the frame's own shape
      {0, 3, 720, 480, 1, 1},        // a zero term
      {1000, 999, 997, 1000, 1, 1},  // terms of 256 or more
  };
  // For 16:9 at 720x576 the terms are 9216:6480, which divided by 144 give 64:45. The last row
  // gives 1000000:996003, which has no common factor and so stays over the limit.
  for (const auto& c : cases) {
    const AVRational sar = JobSampleAspect(c.num, c.den, c.width, c.height);
    EXPECT_EQ(sar.num, c.sarNum) << c.num << ":" << c.den << " " << c.width << "x" << c.height;
    EXPECT_EQ(sar.den, c.sarDen) << c.num << ":" << c.den << " " << c.width << "x" << c.height;
  }
}

TEST(FfmpegJobRules, TimeBaseOfAFrameRate) {
  // The {0, 0} entry is what stops the search, so the list must keep it at the end.
  static const AVRational kMpegRates[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001},
                                          {30, 1},       {50, 1}, {0, 0}};
  const struct {
    double rate;
    bool mpeg4;
    const AVRational* supported;
    int num, den;
  } cases[] = {
      {60, true, nullptr, 1, 60},
      {29.123456, true, nullptr, 81, 2359},  // the MPEG-4 bound of 65535
      {59.94, false, nullptr, 50, 2997},
      {0, false, nullptr, 1, 30},
      {29.97, false, kMpegRates, 1001, 30000},  // the nearest listed rate
      {25, false, kMpegRates, 1, 25},
  };
  // The row at 25 fps stops at its exact match, while 29.97 has none and goes through the distance
  // search. A rate of 0 is taken as 30.
  for (const auto& c : cases) {
    const AVRational tb = JobTimeBase(c.rate, c.mpeg4, c.supported);
    EXPECT_EQ(tb.num, c.num) << c.rate;
    EXPECT_EQ(tb.den, c.den) << c.rate;
  }
}

TEST(FfmpegJobRules, SoundFormatOfACodec) {
  const struct {
    uint32_t codec;
    const char* format;
    bool dvd;
    int32_t configured;
    JobSoundFormat in, out;
  } cases[] = {
      {kCodecAac, "mp4", false, 0, {47000, 2, 128}, {48000, 2, 128}},
      {kCodecAac, "mp4", false, 0, {8000, 1, 128}, {8000, 1, 36}},  // 4.5 bits a sample
      {kCodecMp3, "swf", false, 0, {8000, 1, 16}, {22050, 1, 32}},
      {kCodecMp3, "swf", false, 0, {32000, 2, 64}, {44100, 2, 112}},
      {kCodecMp3, "flv", false, 0, {48000, 2, 128}, {44100, 2, 128}},
      {kCodecMp3, "flv", false, 0, {16000, 2, 192}, {22050, 2, 160}},
      {kCodecMp3, "avi", false, 0, {48000, 6, 128}, {48000, 2, 128}},
      {kCodecMp2, "mpeg", false, 0, {44100, 1, 256}, {44100, 1, 192}},
      {kCodecAc3, "dvd", true, 0, {44100, 2, 192}, {48000, 2, 192}},
      {kCodecVorbis, "ogg", false, 44100, {22050, 1, 128}, {44100, 2, 128}},
      {kCodecAmrNb, "3gp", false, 0, {44100, 2, 12200}, {8000, 1, 12200}},
  };
  // The rows also pin the order of the steps. In the Vorbis row the configured 44100 Hz replaces
  // the source's 22050 and mono becomes stereo; in the AC-3 row the DVD flag alone changes the
  // rate. The AMR row shows that its bit-rate value passes through untouched.
  for (const auto& c : cases) {
    const JobSoundFormat out = AdjustJobSoundFormat(c.codec, c.format, c.dvd, c.configured, c.in);
    EXPECT_EQ(out.rateHz, c.out.rateHz) << c.codec << " " << c.format << " " << c.in.rateHz;
    EXPECT_EQ(out.channels, c.out.channels) << c.codec << " " << c.format;
    EXPECT_EQ(out.kbps, c.out.kbps) << c.codec << " " << c.format << " " << c.in.kbps;
  }
}

TEST(FfmpegJobRules, AmvFrameLengths) {
  const struct {
    int64_t clock;
    int32_t frameSize, perVideoFrame, first;
  } cases[] = {
      {1000, 1000, 1470, 1940},  // r = 530
      {0, 1000, 1470, 1470},     // r = 1000: the formula, not 1000
      {0, 1470, 1470, 1470},    {1470, 1470, 1470, 1470}, {14700, 1470, 1470, 1470},
      {0, 882, 882, 882},       {400, 200, 882, 200},
  };
  // In the last row r = 400 + 200 = 600, and 600 + 200 still fits into 882, so the plain frame
  // size of 200 is kept.
  for (const auto& c : cases)
    EXPECT_EQ(AmvFirstFrameLength(c.clock, c.frameSize, c.perVideoFrame), c.first) << c.clock;
  // After a frame of 1940 at clock 2940: r = (2940 + 1000) % 1470 = 1000, so 1470 - 1000 + 1940.
  EXPECT_EQ(AmvNextFrameLength(2940, 1000, 1470, 1940), 2410);
  // Here (2940 + 1470) % 1470 is 0, so the previous length plays no part.
  EXPECT_EQ(AmvNextFrameLength(2940, 1470, 1470, 1470), 1470);
}

TEST(FfmpegJobRules, DvdContrastPatch) {
  const struct {
    std::vector<uint8_t> in, out;
    bool patched;
  } cases[] = {
      {{0x00, 0x03, 0x03, 0x7F, 0x04, 0xF0, 0x00, 0xFF},
       {0x00, 0x03, 0x03, 0x7F, 0x04, 0xF8, 0x80, 0xFF},
       true},
      {{0x03, 0x03, 0x7F, 0x04, 0xF0, 0x00}, {0x03, 0x03, 0x7F, 0x04, 0xF8, 0x80}, true},
      // What 5.1's encoder writes: its own palette and contrast, left alone.
      {{0x03, 0x00, 0x00, 0x04, 0x00, 0xF0}, {0x03, 0x00, 0x00, 0x04, 0x00, 0xF0}, false},
      {{0x03, 0x03, 0x7F, 0x04, 0xF0}, {0x03, 0x03, 0x7F, 0x04, 0xF0}, false},
  };
  // Each row is copied because the patch works in place and the table is const. The last row is
  // one byte shorter than the command and must come back unchanged.
  for (auto c : cases) {
    EXPECT_EQ(PatchDvdSubtitleContrast(c.in.data(), c.in.size()), c.patched);
    EXPECT_EQ(c.in, c.out);
  }
}

TEST(FfmpegJobRules, SamplesForAnEncoder) {
  const float in[] = {1.0f, -1.0f, 0.5f, 0.0f, 2.0f};
  // Room for five samples of the widest supported format, at 4 bytes each.
  uint8_t out[5 * 4];
  ASSERT_EQ(ConvertFloatToEncoderSamples(out, in, 5, AV_SAMPLE_FMT_S32P), 5);
  int32_t s32[5];
  memcpy(s32, out, sizeof s32);
  // Full scale is 2^31: a full-scale float stays full scale.
  EXPECT_EQ(s32[0], 2147483647);
  // Negative full scale mirrors the positive one, so it is one above the lowest int32_t.
  EXPECT_EQ(s32[1], -2147483647);
  EXPECT_EQ(s32[2], 1073741824);
  EXPECT_EQ(s32[3], 0);
  // 2.0 lies beyond full scale and has to clamp; wrapping round would turn a loud peak into a
  // wrong sign.
  EXPECT_EQ(s32[4], 2147483647);
  ASSERT_EQ(ConvertFloatToEncoderSamples(out, in, 5, AV_SAMPLE_FMT_S16), 5);
  int16_t s16[5];
  memcpy(s16, out, sizeof s16);
  EXPECT_EQ(s16[0], 32767);
  EXPECT_EQ(s16[2], 16384);
  ASSERT_EQ(ConvertFloatToEncoderSamples(out, in, 5, AV_SAMPLE_FMT_U8), 5);
  // Silence in unsigned 8-bit sound is the midpoint 128, not 0.
  EXPECT_EQ(out[3], 128);
  EXPECT_EQ(out[4], 255);
  ASSERT_EQ(ConvertFloatToEncoderSamples(out, in, 5, AV_SAMPLE_FMT_FLTP), 5);
  EXPECT_EQ(memcmp(out, in, sizeof in), 0);
  // Double is not supported. The count of 0 differs from the 5 asked for, which is how a caller
  // can tell the failure.
  EXPECT_EQ(ConvertFloatToEncoderSamples(out, in, 5, AV_SAMPLE_FMT_DBL), 0);
}

}  // namespace
