// The DVD MPEG-2 encoder: which frames and rates it takes, and the picture types of its packets.

#include "export/vob/ffmpeg_video_encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/yuv_frames_for_testing.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

using tarvel::test::PaintMovingYuvFrame;

VideoFrameDescription Frames(int32_t width, int32_t height, double rate) {
  VideoFrameDescription description;
  description.format = LImageFormat::Make(9, width, height);
  description.frameRate = rate;
  return description;
}

class FfmpegVideoEncoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FfmpegLibrary::Instance()->api.avcodec_open2)
      GTEST_SKIP() << "no FFmpeg";
  }
};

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

TEST_F(FfmpegVideoEncoderTest, PacketsTellTheirPictureType) {
  Mpeg2StreamEncoder encoder;
  ASSERT_TRUE(encoder.Codec().Open(Frames(720, 576, 25), 6000, 9000));
  LImageBuffer frame;
  std::string types;
  EncodedPacket packet;
  auto takePackets = [&] {
    while (encoder.TakeNextPacket(&packet)) {
      EXPECT_EQ(packet.presentationTime, int64_t(types.size()));
      types += packet.flags == kVideoPacketKey ? 'I' : packet.flags == kVideoPacketP ? 'P' : '?';
    }
  };
  for (int i = 0; i < 31; ++i) {
    ASSERT_TRUE(PaintMovingYuvFrame(frame, 720, 576, i));
    ASSERT_TRUE(encoder.EncodeFrame(frame, i * 40));
    takePackets();
  }
  ASSERT_TRUE(encoder.HasPendingOutput());
  takePackets();
  // A group of pictures is 15 frames at 25 fps.
  EXPECT_EQ(types,
            "IPPPPPPPPPPPPPP"
            "IPPPPPPPPPPPPPP"
            "I");
}

}  // namespace
