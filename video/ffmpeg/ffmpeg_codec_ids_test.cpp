/*
 * Checks the codec table in both directions against literal numbers, including the two
 * four-character codes in hexadecimal, and checks what numbers and ids without a row give.
 */
#include "video/ffmpeg/ffmpeg_codec_ids.h"

#include <gtest/gtest.h>

namespace {

TEST(FfmpegCodecIds, TwoXNumbersTranslateByName) {
  struct Case {
    int64_t number;
    AVCodecID id;
  } cases[] = {
      {2, AV_CODEC_ID_MPEG2VIDEO},
      {13, AV_CODEC_ID_MPEG4},
      {14, AV_CODEC_ID_RAWVIDEO},
      {28, AV_CODEC_ID_H264},
      {0x48323635, AV_CODEC_ID_HEVC},
      {0x41563031, AV_CODEC_ID_AV1},
      {0x10000, AV_CODEC_ID_PCM_S16LE},
      {0x10018, AV_CODEC_ID_PCM_BLURAY},
      {0x11013, AV_CODEC_ID_ADPCM_IMA_AMV},
      {0x12000, AV_CODEC_ID_AMR_NB},
      {0x15001, AV_CODEC_ID_MP3},
      {0x15002, AV_CODEC_ID_AAC},
      {0x15003, AV_CODEC_ID_AC3},
      {0x15008, AV_CODEC_ID_WMAV2},
      {0x17000, AV_CODEC_ID_DVD_SUBTITLE},
      {0x17004, AV_CODEC_ID_SSA},
      {12345, AV_CODEC_ID_NONE},
      {-1, AV_CODEC_ID_NONE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AvCodecIdFromFfmpeg2Number(c.number), c.id) << c.number;
    // 12345 and -1 both become AV_CODEC_ID_NONE, whose own number is 0, so the way back is checked
    // only for numbers that have a row.
    if (c.id != AV_CODEC_ID_NONE) {
      EXPECT_EQ(Ffmpeg2NumberFromAvCodecId(c.id), c.number) << c.number;
    }
  }
  // 5.1 numbers the video codecs differently (H.264 is 27 there, 28 is another codec), so a raw
  // number would have named the wrong codec.
  EXPECT_NE(static_cast<int64_t>(AV_CODEC_ID_H264), 28);
  EXPECT_NE(static_cast<int64_t>(AV_CODEC_ID_MPEG4), 13);
  // ProRes is a real FFmpeg id without a row, which exercises the -1 result.
  EXPECT_EQ(Ffmpeg2NumberFromAvCodecId(AV_CODEC_ID_PRORES), -1);
}

}  // namespace
