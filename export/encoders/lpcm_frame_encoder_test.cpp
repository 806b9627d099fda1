/*
 * Compares the encoder's packets byte by byte with the expected header, samples and padding, then
 * checks the times and the ring's limit. Packets are read both before and after Finish, since a
 * partial frame is only due once the input has ended.
 */
#include "export/encoders/lpcm_frame_encoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> Bytes(const EncodedAudioPacket& packet, size_t from, size_t count) {
  return std::vector<uint8_t>(packet.data + from, packet.data + from + count);
}

}  // namespace

TEST(LpcmFrameEncoder, TwentyFourBitFramesHaveHeadersAndTimes) {
  LpcmFrameEncoder encoder(48000, 2, 24, true, 384001);
  EXPECT_EQ(encoder.GetByteRate(), 288000);
  // 1920 values at 960 a packet make exactly two packets.
  std::vector<float> samples(2 * 960, 0.0f);
  samples[0] = 0.5f;
  samples[1] = -0.25f;
  ASSERT_TRUE(encoder.Write(samples.data(), 960));
  EncodedAudioPacket packet;
  ASSERT_TRUE(encoder.GetPacket(&packet));
  ASSERT_EQ(packet.size, 2884u);
  // 0x0B40 is 2880, the sample bytes. The last byte is 0xC0 for 24 bits plus 0x20 for the first
  // frame, which the second packet lacks.
  EXPECT_EQ(Bytes(packet, 0, 4), (std::vector<uint8_t>{0x0B, 0x40, 0x31, 0xE0}));
  // 0.5 becomes 0x400000, and -0.25 becomes 0xE00000 in two's complement.
  EXPECT_EQ(Bytes(packet, 4, 6), (std::vector<uint8_t>{0x40, 0x00, 0x00, 0xE0, 0x00, 0x00}));
  EXPECT_EQ(packet.timeStampSamples, 0);
  EXPECT_EQ(packet.timeBase, 48000);
  ASSERT_TRUE(encoder.GetPacket(&packet));
  EXPECT_EQ(Bytes(packet, 0, 4), (std::vector<uint8_t>{0x0B, 0x40, 0x31, 0xC0}));
  EXPECT_EQ(packet.timeStampSamples, 480);
  EXPECT_FALSE(encoder.GetPacket(&packet));  // nothing left, not draining
}

TEST(LpcmFrameEncoder, SixteenBitSamplesAreClippedBigEndian) {
  LpcmFrameEncoder encoder(96000, 2, 16, true, 384001);
  const float samples[4] = {1.5f, -1.5f, 0.5f, -0.5f};
  ASSERT_TRUE(encoder.Write(samples, 2));
  EncodedAudioPacket packet;
  EXPECT_FALSE(encoder.GetPacket(&packet));  // a partial frame waits for more
  ASSERT_TRUE(encoder.Finish());
  ASSERT_TRUE(encoder.GetPacket(&packet));
  ASSERT_EQ(packet.size, 2884u);
  EXPECT_EQ(Bytes(packet, 0, 4), (std::vector<uint8_t>{0x0B, 0x40, 0x34, 0x60}));
  // 1.5 and -1.5 are clipped to 0x7FFF and 0x8000. The four samples fill 8 bytes, which leaves
  // 2872 to pad.
  EXPECT_EQ(Bytes(packet, 4, 8),
            (std::vector<uint8_t>{0x7F, 0xFF, 0x80, 0x00, 0x40, 0x00, 0xC0, 0x00}));
  // The short last frame is padded with silence.
  EXPECT_EQ(Bytes(packet, 12, 2872), std::vector<uint8_t>(2872, 0));
  EXPECT_FALSE(encoder.GetPacket(&packet));
}

TEST(LpcmFrameEncoder, RefusesABlockThatDoesNotFitWhole) {
  LpcmFrameEncoder encoder(48000, 2, 24, false, 1001);
  std::vector<float> samples(1200, 0.25f);
  EXPECT_FALSE(encoder.Write(samples.data(), 600));
  EXPECT_TRUE(encoder.Write(samples.data(), 500));
  EncodedAudioPacket packet;
  ASSERT_TRUE(encoder.GetPacket(&packet));  // 960 of the 1000 samples
  EXPECT_EQ(packet.size, 2880u);
  // The 40 values left over plus these 960 make 1000, which fits the ring of 1001 again.
  EXPECT_TRUE(encoder.Write(samples.data(), 480));
}
