// The MPEG-2 encoder: which frames and rates it takes, and the picture types of its packets.

#include "export/vob/ffmpeg_video_encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/yuv_frames_for_testing.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

using tarvel::test::PaintMovingYuvFrame;

// Sets just the format and the frame rate; other fields of the description keep their defaults.
VideoFrameDescription Frames(int32_t width, int32_t height, double rate) {
  VideoFrameDescription description;
  description.format = LImageFormat::Make(9, width, height);
  description.frameRate = rate;
  return description;
}

class FfmpegVideoEncoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entry point is null where the FFmpeg component could not be loaded; the tests of this
    // fixture are then skipped instead of failing.
    if (!FfmpegLibrary::Instance()->api.avcodec_open2)
      GTEST_SKIP() << "no FFmpeg";
  }
};

// The peaks 9800 and 9801 stand on either side of the limit. The last three cases keep the peak at
// 9000, so that only the size or the pairing of size and rate can cause the refusal.
TEST_F(FfmpegVideoEncoderTest, TakesDvdFramesOnly) {
  const struct {
    int32_t width;
    int32_t height;
    double rate;
    uint32_t maxKbps;
    bool opens;
  } cases[] = {
      {720, 576, 25, 9000, true},
      {720, 480, 30000.0 / 1001, 9800, true},
      {720, 576, 25, 9801, false},
      {720, 480, 25, 9000, false},
      {720, 576, 30000.0 / 1001, 9000, false},
      {704, 576, 25, 9000, false},
  };
  for (const auto& c : cases) {
    FfmpegVideoEncoder encoder;
    EXPECT_EQ(encoder.Open(Frames(c.width, c.height, c.rate), 6000, c.maxKbps), c.opens)
        << c.width << "x" << c.height << " at " << c.rate << ", peak " << c.maxKbps;
  }
}

// Outside DVD use, any frame size and peak, at the nearest MPEG-2 frame rate.
TEST_F(FfmpegVideoEncoderTest, AnyFrameUseTakesOtherFramesAndPeaks) {
  // The last case has a peak that DVD use allows, so its refusal comes from the frame size alone.
  const struct {
    int32_t width;
    double rate;
    uint32_t maxKbps;
    FfmpegVideoEncoder::Use use;
    bool opens;
  } cases[] = {
      {1440, 25, 40000, FfmpegVideoEncoder::Use::kAnyFrame, true},
      {1920, 29.5, 9000, FfmpegVideoEncoder::Use::kAnyFrame, true},
      {1440, 25, 9000, FfmpegVideoEncoder::Use::kDvd, false},
  };
  for (const auto& c : cases) {
    FfmpegVideoEncoder encoder;
    EXPECT_EQ(encoder.Open(Frames(c.width, 1080, c.rate), 8000, c.maxKbps, c.use), c.opens)
        << c.width << " at " << c.rate << ", peak " << c.maxKbps;
  }
}

// Needs no fixture: the function is static and is tested without opening an encoder.
TEST(FfmpegVideoEncoderRates, NearestFrameRateIsOneMpeg2Allows) {
  // Rates below the lowest and above the highest go to the ends of the list. 55 is a close call:
  // 59.94 is 4.94 away and 50 is 5 away. 29.5 likewise goes to 29.97, 0.47 away, and not to 30.
  const struct {
    double framesPerSecond;
    int num;
    int den;
  } cases[] = {
      {0, 24000, 1001}, {23.98, 24000, 1001}, {24.2, 24, 1},     {25, 25, 1},  {29.5, 30000, 1001},
      {30.1, 30, 1},    {45, 50, 1},          {55, 60000, 1001}, {120, 60, 1},
  };
  for (const auto& c : cases) {
    const AVRational rate = FfmpegVideoEncoder::NearestFrameRate(c.framesPerSecond);
    EXPECT_EQ(rate.num, c.num) << c.framesPerSecond;
    EXPECT_EQ(rate.den, c.den) << c.framesPerSecond;
  }
}

TEST_F(FfmpegVideoEncoderTest, PacketsTellTheirPictureType) {
  Mpeg2StreamEncoder encoder;
  ASSERT_TRUE(encoder.Codec().Open(Frames(720, 576, 25), 6000, 9000));
  LImageBuffer frame;
  std::string types;
  EncodedPacket packet;
  auto takePackets = [&] {
    while (encoder.TakeNextPacket(&packet)) {
      // `types` grows by one letter per packet, so its length is the number of the frame expected
      // next. A frame that is lost or out of order fails here.
      EXPECT_EQ(packet.presentationTime, int64_t(types.size()));
      types += packet.flags == kVideoPacketKey ? 'I' : packet.flags == kVideoPacketP ? 'P' : '?';
    }
  };
  // 31 frames make two whole groups of 15 and the key frame of a third. At 25 fps a frame lasts 40
  // ms.
  for (int i = 0; i < 31; ++i) {
    ASSERT_TRUE(PaintMovingYuvFrame(frame, 720, 576, i));
    ASSERT_TRUE(encoder.EncodeFrame(frame, i * 40));
    takePackets();
  }
  // No frame follows, so this requires that the encoder still holds output, which the second call
  // then takes.
  ASSERT_TRUE(encoder.HasPendingOutput());
  takePackets();
  // A group of pictures is 15 frames at 25 fps.
  EXPECT_EQ(types,
            "IPPPPPPPPPPPPPP"
            "IPPPPPPPPPPPPPP"
            "I");
}

}  // namespace
