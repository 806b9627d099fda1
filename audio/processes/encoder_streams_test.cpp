// The export's audio encoder streams: the MP3 stream and its threaded variant (on a recording
// LAME table and on Debian's library), the AAC stream through our aacenc4 tool (its packets
// decoded again by our aacdec3), and the uncompressed ring stream.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "audio/codecs/lame_double_for_testing.h"
#include "audio/processes/aac_stream_encoder.h"
#include "audio/processes/mp3_encoder_thread.h"
#include "audio/processes/mp3_stream_encoder.h"
#include "audio/processes/pipe_fd.h"
#include "audio/processes/uncompressed_ring_stream.h"
#include "core/components/system_components.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// Interleaved samples with a different tone in each channel: 440 Hz in channel 0, 660 Hz in
// channel 1.
std::vector<float> Sine(int rateHz, int channels, int frames, float amplitude = 0.5f) {
  std::vector<float> samples(size_t(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples[size_t(i) * channels + c] =
          amplitude * float(std::sin(2 * M_PI * (440 + 220 * c) * i / rateHz));
  return samples;
}

// Where a threaded encoder's packets go: kept in order.
struct PacketLog : AudioPacketWriter {
  void WriteAudioPacket(const uint8_t* packet, size_t size) override {
    // Copies the bytes, so the log does not depend on how long the encoder keeps its packet
    // buffer.
    packets.emplace_back(packet, packet + size);
  }
  std::vector<std::vector<uint8_t>> packets;
};

TEST(Mp3StreamEncoder, ConstantRateSettingsAndMonoBelow25Kbps) {
  // 24 and 25 stand on either side of the mono limit: 24 must give mode 3 and a rate of 48, 25
  // must give mode 1 and a rate of 25.
  for (int kbps : {24, 25, 128}) {
    LameCallLog().clear();
    LameFunctions lame = RecordingLameFunctions();
    // Starts as true, so the check below also proves that the constructor clears the flag on
    // success.
    bool failed = true;
    Mp3StreamEncoder stream(44100, 2, kbps, Mp3StreamEncoder::SettingsForKbps(kbps), &failed,
                            &lame);
    EXPECT_FALSE(failed);
    const bool mono = kbps < 25;
    EXPECT_NE(LameCallLog().find(mono ? "lame_set_mode=3;" : "lame_set_mode=1;"), std::string::npos)
        << kbps << LameCallLog();
    // Mono asks for twice the rate against the stereo ratio.
    EXPECT_NE(LameCallLog().find("lame_set_brate=" + std::to_string(kbps * (mono ? 2 : 1)) + ";"),
              std::string::npos)
        << kbps;
  }
  // For 64 kbps the variable-rate range runs from half to twice the rate, 32 to 128, and the
  // average rate is half, 32.
  Mp3EncoderSettings s = Mp3StreamEncoder::SettingsForKbps(64);
  EXPECT_EQ(s.constantBitRate, 1);
  EXPECT_EQ(s.cbrBitRateKbps, 64);
  EXPECT_EQ(s.vbrMinBitRateKbps, 32);
  EXPECT_EQ(s.vbrMaxBitRateKbps, 128);
  EXPECT_EQ(s.vbrQuality, 4);
  EXPECT_EQ(s.abrBitRateKbps, 32);

  // Without the library the stream has failed and takes nothing.
  LameFunctions none;
  // Starts as false here, so that the constructor has to set it when the function table is empty.
  bool failed = false;
  Mp3StreamEncoder missing(44100, 2, 128, s, &failed, &none);
  EXPECT_TRUE(failed);
  std::vector<float> samples = Sine(44100, 2, 1152);
  EXPECT_FALSE(missing.Write(samples.data(), 1152));
  EXPECT_FALSE(missing.Finish());
  EncodedAudioPacket packet;
  EXPECT_FALSE(missing.GetPacket(&packet));
}

TEST(Mp3StreamEncoder, PacketsOfTheLibraryFormAStampedMp3Stream) {
  bool failed = true;
  Mp3StreamEncoder stream(44100, 2, 128, &failed);
  ASSERT_FALSE(failed);
  std::vector<float> samples = Sine(44100, 2, 44100);
  std::vector<uint8_t> file;
  int64_t bytesBefore = 0;
  EncodedAudioPacket packet;
  auto collect = [&] {
    while (stream.GetPacket(&packet)) {
      // Time is derived from the bytes already delivered: 128 kbps is 128 * 125 = 16000 bytes a
      // second, so after 417 bytes the stamp is 44100 * 417 / 16000 = 1149, rounded down.
      // bytesBefore therefore grows only after the check.
      EXPECT_EQ(packet.timeStampSamples, 44100 * bytesBefore / (128 * 125));
      EXPECT_EQ(packet.timeBase, 44100);
      EXPECT_TRUE(packet.keyFrame);
      EXPECT_LE(packet.size, Mp3StreamEncoder::kMaxPacketBytes);
      file.insert(file.end(), packet.data, packet.data + packet.size);
      bytesBefore += int64_t(packet.size);
    }
  };
  for (int at = 0; at < 44100; at += 1152) {
    stream.PrepareBlock(samples.data(), 1152);
    // The last block is short: 38 blocks of 1152 cover 43776 frames, which leaves 324.
    ASSERT_TRUE(stream.Write(samples.data() + size_t(at) * 2, std::min(1152, 44100 - at)));
    collect();
    EXPECT_TRUE(stream.IsBlockDone(1152));
  }
  ASSERT_TRUE(stream.Finish());
  // Finish can release packets that the encoder still held, so the queue is emptied once more
  // before the file is written.
  collect();
  std::string path = TempPath("stream.mp3");
  ASSERT_TRUE(WriteFileBytes(path, file));
  std::string pcm;
  ASSERT_EQ(RunTool({"mpg123", "-q", "-s", path}, &pcm), 0);
  // Four bytes make one 16-bit stereo frame. The decoded tone may be longer than the input, since
  // the codec adds delay and padding, but by less than three MP3 frames.
  EXPECT_GE(pcm.size() / 4, 44100u);
  EXPECT_LT(pcm.size() / 4, 44100u + 3 * 1152);
}

TEST(Mp3EncoderThread, PassesEveryPacketToItsOwner) {
  // Declared before the encoder, so it is destroyed after it and the pointer stays valid for the
  // encoder's whole life.
  PacketLog owner;
  LameFunctions lame = RecordingLameFunctions();
  bool failed = true;
  Mp3EncoderThread encoder(&owner, 44100, 2, 128, Mp3StreamEncoder::SettingsForKbps(128), &failed,
                           &lame);
  ASSERT_FALSE(failed);
  EXPECT_EQ(encoder.GetFrameSamples(), 1152);
  EXPECT_EQ(encoder.GetSampleFormat(), kCodecSampleFloat);
  uint8_t header[kCodecHeaderBytes];
  EXPECT_EQ(encoder.MakeHeader(header), 0u);

  std::vector<float> samples = Sine(44100, 2, 1152);
  // 1152 stereo frames as bytes: the double gives one byte per ten frames.
  ASSERT_TRUE(encoder.Write(reinterpret_cast<const uint8_t*>(samples.data()),
                            samples.size() * sizeof(float)));
  // Checked without waiting: the packet has to be with the owner by the time Write returns.
  ASSERT_EQ(owner.packets.size(), 1u);
  EXPECT_EQ(owner.packets[0].size(), 115u);
  EXPECT_FALSE(encoder.IsFinished());
  encoder.Finish();
  EXPECT_TRUE(encoder.IsFinished());
  ASSERT_EQ(owner.packets.size(), 2u);
  EXPECT_EQ(owner.packets[1], std::vector<uint8_t>(50, 0xEE));  // the flush
}

TEST(AacStreamEncoder, PacketsOfOurToolDecodeAgain) {
  size_t headerBytes = 0;
  AacStreamEncoder stream(44100, 2, 128, false, &headerBytes);
  ASSERT_FALSE(stream.IsFailed());
  ASSERT_EQ(headerBytes, 2u);
  // The AudioSpecificConfig for 44100 Hz stereo: five bits of object type 2, four bits of rate
  // index 4 and four bits of channel count 2 give 0x12 0x10.
  EXPECT_EQ(stream.Header()[0], 0x12);
  EXPECT_EQ(stream.Header()[1], 0x10);

  constexpr int kFrames = 44100;
  std::vector<float> samples = Sine(44100, 2, kFrames, 0.3f);
  std::vector<std::vector<uint8_t>> packets;
  EncodedAudioPacket packet;
  // Every packet is one frame of 1024 samples, whatever its size: its time counts the frames.
  auto collect = [&] {
    while (stream.GetPacket(&packet)) {
      EXPECT_EQ(packet.timeStampSamples, int64_t(packets.size()) * AacStreamEncoder::kFrameSamples);
      packets.emplace_back(packet.data, packet.data + packet.size);
    }
  };
  // 43 full blocks cover 44032 frames and the last write carries the other 68, so at least 44
  // packets are expected below.
  for (int at = 0; at < kFrames; at += 1024) {
    ASSERT_TRUE(stream.Write(samples.data() + size_t(at) * 2, std::min(1024, kFrames - at)));
    collect();
  }
  ASSERT_TRUE(stream.Finish());
  EXPECT_TRUE(stream.IsFinished());
  collect();
  // Every input frame of 1024 samples came out, with the encoder's priming frame besides.
  ASSERT_GE(packets.size(), size_t(kFrames + 1023) / 1024);

  // Our aacdec3 decodes the packets back to a tone of the same level.
  AacDecoderProcess decoder;
  ASSERT_TRUE(decoder.Start(44100, 0));
  // Writing needs its own thread because both pipes block: with nobody reading, the tool could
  // stall on a full output pipe, stop taking input and leave the writer stuck too.
  std::thread writer([&] {
    for (const std::vector<uint8_t>& p : packets)
      EXPECT_TRUE(decoder.WriteFramed(p.data(), p.size()));
    // Ends the tool's input so that it can finish; the read loop below then meets the end of the
    // output and stops.
    decoder.Close();
  });
  std::vector<int16_t> decoded;
  std::vector<int16_t> frame(8192);
  size_t bytes;
  while ((bytes = decoder.ReadFramed(reinterpret_cast<uint8_t*>(frame.data()), 16384)) > 0)
    decoded.insert(decoded.end(), frame.begin(), frame.begin() + long(bytes / 2));
  writer.join();
  // Each packet must decode to a full 1024 stereo frames, the first one included.
  ASSERT_EQ(decoded.size(), packets.size() * 1024 * 2);
  double energy = 0;
  // Only the middle half is measured, which keeps the encoder's start and the padded end out of
  // the level. A sine of amplitude 0.3 has an RMS of 0.3 / sqrt(2), about 0.212.
  for (size_t i = decoded.size() / 4; i < decoded.size() * 3 / 4; ++i)
    energy += double(decoded[i]) * decoded[i];
  const double rms = std::sqrt(energy / double(decoded.size() / 2)) / 32768.0;
  EXPECT_NEAR(rms, 0.3 / std::sqrt(2.0), 0.02);
}

TEST(AacStreamEncoder, MissingToolFailsTheStream) {
  const char* empty[] = {TempHome().c_str(), nullptr};
  ScopedRestore searched = SetComponentSearchFoldersForTesting(nullptr, empty);
  AacStreamEncoder stream(48000, 1, 64, false, nullptr);
  // The search folders matter only while the constructor looks for the tool, so they are restored
  // before the checks.
  searched.Restore();
  EXPECT_TRUE(stream.IsFailed());
  float samples[1024] = {};
  EXPECT_FALSE(stream.Write(samples, 1024));
  EXPECT_FALSE(stream.Finish());
  EncodedAudioPacket packet;
  EXPECT_FALSE(stream.GetPacket(&packet));
}

TEST(UncompressedRingStream, RefusesWhatDoesNotFitAndWrapsAround) {
  // One float stays unused so that a full ring differs from an empty one. Sizes are mixed here:
  // Write counts frames of two floats, FreeSamples counts floats.
  UncompressedRingStream ring(1000, 2, 8);  // 16 floats, 15 usable
  EXPECT_EQ(ring.FreeSamples(), 15);
  float samples[20];
  for (int i = 0; i < 20; ++i)
    samples[i] = float(i);
  EXPECT_FALSE(ring.Write(samples, 8));  // 16 floats: one too many
  EXPECT_EQ(ring.FreeSamples(), 15);
  ASSERT_TRUE(ring.Write(samples, 5));
  EXPECT_EQ(ring.FreeSamples(), 5);
  EncodedAudioPacket packet;
  ASSERT_TRUE(ring.GetPacket(&packet));
  EXPECT_EQ(packet.size, 10 * sizeof(float));
  EXPECT_EQ(packet.timeStampSamples, 0);
  // The first packet took all that was pending, so nothing is left for a second.
  EXPECT_FALSE(ring.GetPacket(&packet));
  // Now 12 floats run over the end of the ring, in two pieces.
  ASSERT_TRUE(ring.Write(samples + 4, 6));
  ASSERT_TRUE(ring.GetPacket(&packet));
  // The write began at float 10 of 16, so 6 floats went to the end and 6 to the start; the packet
  // must still present them as one run, 4 to 15.
  ASSERT_EQ(packet.size, 12 * sizeof(float));
  const float* out = reinterpret_cast<const float*>(packet.data);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(out[i], float(4 + i)) << i;
  // The first packet held 10 floats, which is 5 stereo frames.
  EXPECT_EQ(packet.timeStampSamples, 5);  // frames delivered before it
  EXPECT_TRUE(ring.Finish());
}

}  // namespace
}  // namespace tarvel::test
