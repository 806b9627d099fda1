// The AC-3 encoder, checked with ffprobe and ffmpeg's own decoder on its raw stream.

#include "export/encoders/ffmpeg_ac3_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::RunTool;
using tarvel::test::TempPath;

constexpr int kRate = 48000;
constexpr int kFrameSamples = 1536;

double Rms(const std::vector<float>& samples, size_t from, size_t count) {
  double sum = 0;
  for (size_t i = from; i < from + count; ++i)
    sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(count));
}

}  // namespace

TEST(FfmpegAc3Encoder, StereoStreamDecodesToItsInput) {
  FfmpegAc3Encoder encoder(kRate, 2, 192, 96001);
  ASSERT_TRUE(encoder.Open());
  EXPECT_EQ(encoder.GetByteRate(), 24000);

  // One second of a 1 kHz tone at half scale, in blocks of 1000 frames; packets taken after each.
  constexpr int kFrames = kRate;
  std::vector<float> tone(2 * kFrames);
  for (int i = 0; i < kFrames; ++i)
    tone[2 * i] = tone[2 * i + 1] = 0.5f * float(std::sin(2 * M_PI * 1000.0 * i / kRate));
  std::vector<uint8_t> stream;
  std::vector<EncodedAudioPacket> firstTwo(2);
  int packets = 0;
  EncodedAudioPacket packet;
  auto take = [&] {
    while (encoder.GetPacket(&packet)) {
      if (packets < 2) {
        firstTwo[packets].timeStampSamples = packet.timeStampSamples;
        firstTwo[packets].size = packet.size;
      }
      ++packets;
      stream.insert(stream.end(), packet.data, packet.data + packet.size);
    }
  };
  for (int at = 0; at < kFrames; at += 1000) {
    ASSERT_TRUE(encoder.Write(tone.data() + 2 * at, 1000));
    take();
  }
  ASSERT_TRUE(encoder.Finish());
  take();
  // The last 48000 - 31 x 1536 frames come out padded to a whole AC-3 frame.
  EXPECT_EQ(packets, (kFrames + kFrameSamples - 1) / kFrameSamples);
  // Each packet plays at the time of the bytes before it, less the encoder's delay.
  constexpr int64_t kDelay = FfmpegAc3Encoder::kAc3EncoderDelaySamples;
  EXPECT_EQ(firstTwo[0].timeStampSamples, -kDelay);
  EXPECT_EQ(firstTwo[1].timeStampSamples, int64_t(2 * firstTwo[0].size) - kDelay);

  const std::string path = TempPath("tone.ac3");
  ASSERT_TRUE(tarvel::test::WriteFileBytes(path, stream));
  std::string probe;
  ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries",
                     "stream=codec_name,bit_rate,channels,sample_rate", "-of", "csv=p=0", path},
                    &probe),
            0);
  EXPECT_EQ(probe, "ac3,48000,2,192000\n");
  const std::vector<float> decoded = tarvel::test::FfmpegFloatSamples(path);
  EXPECT_NEAR(double(decoded.size()) / 2, kFrames, kFrameSamples);
  ASSERT_GT(decoded.size(), 2u * 40000);
  EXPECT_NEAR(Rms(decoded, 2 * 10000, 2 * 20000), 0.5 / std::sqrt(2.0), 0.02);
  // The padding is silence.
  EXPECT_LT(Rms(decoded, decoded.size() - 2 * 512, 2 * 512), 0.01);
}

TEST(FfmpegAc3Encoder, RefusesBadParametersAndOverfullBlocks) {
  FfmpegAc3Encoder noRate(0, 2, 192, 96001);
  EXPECT_FALSE(noRate.Open());
  FfmpegAc3Encoder noBits(48000, 2, 0, 96001);
  EXPECT_FALSE(noBits.Open());
  float sample[2] = {};
  EXPECT_FALSE(noBits.Write(sample, 1));

  FfmpegAc3Encoder mono(44100, 1, 96, 4001);
  ASSERT_TRUE(mono.Open());
  std::vector<float> block(4000, 0.1f);
  EXPECT_FALSE(mono.Write(block.data(), 4001));
  EXPECT_TRUE(mono.Write(block.data(), 4000));
  EncodedAudioPacket packet;
  int packets = 0;
  while (mono.GetPacket(&packet))
    ++packets;
  EXPECT_EQ(packets, 2);  // 4000 samples: two whole frames, the rest waits for more
}
