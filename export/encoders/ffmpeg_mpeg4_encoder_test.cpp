// The MPEG-4 encoder and its FFmpeg encoder base, checked with ffprobe on the raw stream.

#include "export/encoders/ffmpeg_mpeg4_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/buffer/image_buffer.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/support/yuv_frames_for_testing.h"

// The time base is the inverse of the rate as a reduced fraction: 29.97 is 2997/100 and expects
// 100/2997, while 29.123456 expects 25/728, the inverse of 29.12, so digits past the hundredths do
// not count. A rate of zero or below expects 1/30.
TEST(FfmpegMpeg4Encoder, TimeBaseComesFromTheRate) {
  struct Case {
    double rate;
    int num;
    int den;
  };
  const Case cases[] = {
      {29.97, 100, 2997}, {29.123456, 25, 728}, {25, 1, 25}, {0, 1, 30}, {-5, 1, 30}};
  for (const Case& c : cases) {
    const AVRational timeBase = FfmpegMpeg4Encoder::TimeBaseForRate(c.rate);
    EXPECT_EQ(timeBase.num, c.num) << c.rate;
    EXPECT_EQ(timeBase.den, c.den) << c.rate;
  }
}

TEST(FfmpegMpeg4Encoder, ThreadsFollowMemoryAndRunningCodecs) {
  constexpr int64_t kEnough = 734003200;
  struct Case {
    int64_t memory;
    int processors;
    int running;
    int priority;
    int threads;
  };
  // One below kEnough leaves a single thread despite eight processors. At kEnough the count falls
  // with each running codec, and falls further at priority 19 than at 20. The last row expects 2
  // for two processors, so sharing does not push that case down to one thread.
  const Case cases[] = {
      {kEnough - 1, 8, 0, 20, 1}, {kEnough, 8, 0, 20, 8}, {kEnough, 8, 1, 20, 7},
      {kEnough, 8, 1, 19, 4},     {kEnough, 8, 2, 20, 4}, {kEnough, 8, 2, 19, 2},
      {kEnough, 2, 1, 19, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FfmpegMpeg4Encoder::ThreadCount(c.memory, c.processors, c.running, c.priority),
              c.threads)
        << c.processors << " processors, " << c.running << " running, priority " << c.priority;
  }
}

TEST(FfmpegMpeg4Encoder, FramesEncodeToAStreamThatDecodes) {
  constexpr int kWidth = 320;
  constexpr int kHeight = 240;
  FfmpegMpeg4Encoder encoder;
  VideoFrameDescription description;
  description.format = LImageFormat::Make(9, kWidth, kHeight);
  description.frameRate = 25;
  ASSERT_TRUE(encoder.Open(description));

  std::vector<uint8_t> stream;
  std::vector<int32_t> flags;
  FfmpegVideoPacket packet;
  // Empties the encoder after each call, copying the bytes because `packet.data` is only valid
  // until the encoder's next call.
  auto take = [&] {
    while (encoder.GetPacket(&packet)) {
      EXPECT_EQ(packet.timeBaseNum, 1);
      EXPECT_EQ(packet.timeBaseDen, 25);
      flags.push_back(packet.flags);
      stream.insert(stream.end(), packet.data, packet.data + packet.size);
    }
  };
  LImageBuffer frame;
  // Steps of 40 ms are one tick each in the 1/25 time base, so frame i gets time stamp i.
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(tarvel::test::PaintMovingYuvFrame(frame, kWidth, kHeight, i));
    ASSERT_TRUE(encoder.Encode(frame, 40 * i));
    take();
    ASSERT_TRUE(encoder.Encode(frame, 40 * i));  // the same time again: dropped
    take();
  }
  LImageBuffer wrongSize;
  // Half the width makes a valid picture that the open codec must still refuse.
  ASSERT_TRUE(tarvel::test::PaintMovingYuvFrame(wrongSize, kWidth / 2, kHeight, 0));
  EXPECT_FALSE(encoder.Encode(wrongSize, 4000));
  encoder.StartFlushing();
  take();
  // The same frame size was accepted before, so only the flushing state can refuse it here.
  EXPECT_FALSE(encoder.Encode(frame, 4000));

  // Fifty packets for a hundred accepted calls: the repeated times added none.
  ASSERT_EQ(flags.size(), 50u);
  EXPECT_EQ(flags[0], kVideoPacketKey);
  EXPECT_EQ(flags[1] & kVideoPacketP, kVideoPacketP);
  EXPECT_EQ(flags[1] & kVideoPacketKey, 0);

  const std::string path = tarvel::test::TempPath("frames.m4v");
  ASSERT_TRUE(tarvel::test::WriteFileBytes(path, stream));
  std::string out;
  // With -count_frames ffprobe decodes the whole stream, so 50 is a count of decoded pictures, not
  // of packets.
  ASSERT_EQ(tarvel::test::RunTool(
                {"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                 "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", path},
                &out),
            0);
  EXPECT_EQ(out, "mpeg4,320,240,50\n");
}
