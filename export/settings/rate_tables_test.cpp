#include "export/settings/rate_tables.h"

#include <gtest/gtest.h>

#include "export/settings/export_codecs.h"

namespace {

constexpr double kNtscRate = 30000.0 / 1001.0;
constexpr uint32_t kUntouched = 12345;

struct BitRateCase {
  uint32_t codec;
  int32_t width;
  int32_t height;
  uint32_t level;
  double frameRate;
  uint32_t rate;
  uint32_t maxRate;
};

TEST(GetDefaultVideoBitRate, ScalesTheTableRowBySizeAndFrameRate) {
  const BitRateCase cases[] = {
      // The reference size of a row at the reference rate gives the table's rate.
      {kCodecFlv1, 640, 360, 2, kNtscRate, 700, 1050},
      {kCodecFlv1, 640, 360, 2, 60000.0 / 1001.0, 1400, 2100},
      // Below the second row's size the first row scales down; the peak is 1.5 times the
      // truncated rate (187 * 1.5 = 280.5).
      {kCodecH263, 320, 240, 0, kNtscRate, 187, 280},
      {kCodecRv20, 1920, 1080, 4, kNtscRate, 6000, 9000},
      // 1280x720 lies between rows 921600 and 2073600: the smaller row scales up.
      {kCodecVp8, 1280, 720, 0, kNtscRate, 1500, 2250},
      {kCodecVp8, 1281, 720, 0, kNtscRate, 1501, 2251},
      // Above the last row the last row scales up; 25 fps scales down.
      {kCodecVp8, 7680, 4320, 3, 25.0, 73406, 110109},
      // A stored level of 5 or more reads as 3.
      {kCodecFlv1, 640, 360, 9, kNtscRate, 900, 1350},
  };
  for (const BitRateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codec << " " << c.width << "x" << c.height << " level "
                                    << c.level << " at " << c.frameRate);
    uint32_t rate = kUntouched, maxRate = kUntouched;
    GetDefaultVideoBitRate(c.codec, c.width, c.height, c.level, &rate, &maxRate, c.frameRate);
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(maxRate, c.maxRate);
  }
}

TEST(GetDefaultVideoBitRate, OtherCodecsLeaveBothOutputsUntouched) {
  for (uint32_t codec : {kCodecMpeg4, kCodecH264, kCodecVp9, kCodecRv10, kCodecNone}) {
    uint32_t rate = kUntouched, maxRate = kUntouched;
    GetDefaultVideoBitRate(codec, 640, 360, 2, &rate, &maxRate, kNtscRate);
    EXPECT_EQ(rate, kUntouched) << codec;
    EXPECT_EQ(maxRate, kUntouched) << codec;
  }
}

TEST(GetQualityForCodec, TablePerCodecAndLevel) {
  EXPECT_EQ(GetQualityForCodec(kCodecH264, 9), 23u);
  EXPECT_EQ(GetQualityForCodec(kCodecH264, 0), 50u);
  EXPECT_EQ(GetQualityForCodec(kCodecMpeg4, 4), 2u);
  EXPECT_EQ(GetQualityForCodec(kCodecTheora, 1), 3u);
  EXPECT_EQ(GetQualityForCodec(kCodecVorbis, 4), 10u);
  EXPECT_EQ(GetQualityForCodec(kCodecVp8, 2), 20u);
  EXPECT_EQ(GetQualityForCodec(kCodecVp9, 5), 10u);
  EXPECT_EQ(GetQualityForCodec(kCodecHevc, 3), kNoQualityValue);
  EXPECT_EQ(GetQualityForCodec(kCodecAac, 0), kNoQualityValue);
}

TEST(GetDefaultAudioBitRate, TablePerLevel) {
  const uint32_t expected[] = {64, 128, 160, 192, 320, 192};
  for (uint32_t level = 0; level < 6; ++level)
    EXPECT_EQ(GetDefaultAudioBitRate(level), expected[level]) << level;
}

}  // namespace
