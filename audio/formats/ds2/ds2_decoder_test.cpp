// The DS2 decoder on hand-built files: header blocks, the encrypted marker, frames that run across
// blocks, frame counts, mode changes, the output range, and the pulse positions. The codec's
// quantiser tables are stand-ins, so these check structure and arithmetic, not how speech sounds.

#include "audio/formats/ds2/ds2_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "audio/formats/ds2/ds2_builder_for_testing.h"
#include "audio/formats/ds2/ds2_file_decoder.h"
#include "audio/formats/ds2/ds2_tables.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

const Ds2Mode& Mode(int32_t mode) {
  return *FindDs2Mode(mode);
}

std::vector<std::vector<uint8_t>> RandomFrames(int32_t mode, int count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::vector<uint8_t>> frames;
  for (int i = 0; i < count; ++i)
    frames.push_back(PackDs2Frame(Mode(mode), RandomDs2Parameters(Mode(mode), random)));
  return frames;
}

std::vector<uint8_t> Concatenate(const std::vector<std::vector<uint8_t>>& frames) {
  std::vector<uint8_t> all;
  for (const auto& f : frames)
    all.insert(all.end(), f.begin(), f.end());
  return all;
}

// What a frame decoder gives for whole frames fed one by one, with the mode set before each run.
struct Run {
  int32_t mode;
  std::vector<std::vector<uint8_t>> frames;
};
std::vector<int16_t> DecodeDirectly(const std::vector<Run>& runs) {
  Ds2FrameDecoder decoder;
  std::vector<int16_t> samples;
  for (const Run& run : runs) {
    EXPECT_TRUE(decoder.SetMode(run.mode));
    for (const auto& frame : run.frames) {
      EXPECT_TRUE(decoder.DecodeFrame(frame.data(), int32_t(frame.size())));
      samples.insert(samples.end(), decoder.GetOutput(),
                     decoder.GetOutput() + decoder.GetOutputSamples());
    }
  }
  return samples;
}

struct Decoded {
  int result = -1;
  int32_t rateHz = 0;
  std::vector<int16_t> samples;
  std::string log;
};

Decoded DecodeBytes(const std::vector<uint8_t>& file) {
  std::string input = TempPath("note.ds2");
  std::string output = TempPath("note.raw");
  EXPECT_TRUE(WriteFileBytes(input, file));
  RecordingWaitForTesting wait;
  Ds2DecodeRequest request;
  request.input = input.c_str();
  request.output = output.c_str();
  Decoded d;
  d.result = DecodeDs2ToRawFile(&wait, request);
  d.rateHz = request.rateHz;
  d.log = wait.log;
  std::vector<uint8_t> raw = ReadFileBytes(output);
  for (size_t i = 0; i + 1 < raw.size(); i += 2)
    d.samples.push_back(int16_t(raw[i] | raw[i + 1] << 8));
  return d;
}

TEST(Ds2Decoder, HeaderBlocksDecideWhereTheAudioStarts) {
  auto frames = RandomFrames(6, 18, 1);
  std::vector<Ds2BlockForTesting> blocks(2);
  for (int b = 0; b < 2; ++b) {
    blocks[b].frameCount = 9;
    for (int f = 0; f < 9; ++f)
      blocks[b].payload.insert(blocks[b].payload.end(), frames[b * 9 + f].begin(),
                               frames[b * 9 + f].end());
  }
  const std::vector<int16_t> expected = DecodeDirectly({{6, frames}});
  ASSERT_EQ(expected.size(), 18u * 256);

  // H = 1: audio from block 1. H = 3: blocks 1 and 2 (whose invalid mode byte would end decoding)
  // are skipped unread.
  for (int8_t h : {1, 3}) {
    Decoded d = DecodeBytes(BuildDs2File(h, blocks));
    EXPECT_EQ(d.result, 0) << int(h);
    EXPECT_EQ(d.rateHz, 16000);
    EXPECT_EQ(d.samples, expected) << int(h);
    EXPECT_EQ(d.log.rfind("status0:Decoding DSS File;status1:note.ds2;", 0), 0u) << d.log;
  }
  // H = 0 or below: block 0 is taken for an audio block, whose mode is invalid.
  for (int8_t h : {0, -2}) {
    Decoded d = DecodeBytes(BuildDs2File(h, blocks));
    EXPECT_EQ(d.result, 2) << int(h);
    EXPECT_TRUE(d.samples.empty());
  }
  // Another marker, an empty file, a missing file: nothing decoded.
  EXPECT_EQ(DecodeBytes(BuildDs2File(1, blocks, "dss")).result, 2);
  EXPECT_EQ(DecodeBytes({}).result, 2);
  Ds2DecodeRequest missing;
  std::string out = TempPath("none.raw");
  missing.input = "/nonexistent.ds2";
  missing.output = out.c_str();
  EXPECT_EQ(DecodeDs2ToRawFile(nullptr, missing), 2);
}

TEST(Ds2Decoder, EncryptedFilesAreRefusedWithAMessage) {
  Ds2BlockForTesting block;
  block.payload = Concatenate(RandomFrames(6, 9, 2));
  Decoded d = DecodeBytes(BuildDs2File(1, {block}, "enc"));
  EXPECT_EQ(d.result, 2);
  EXPECT_TRUE(d.samples.empty());
  EXPECT_NE(d.log.find("message:This file is encrypted;"), std::string::npos) << d.log;
}

TEST(Ds2Decoder, FramesRunAcrossBlocks) {
  // 18 frames of 56 bytes over two payloads: the tenth frame starts with the last 2 bytes of the
  // first payload; the second payload ends with 4 bytes of a frame that never completes.
  auto frames = RandomFrames(6, 19, 3);
  auto payloads = SplitIntoPayloads(Concatenate(frames));
  ASSERT_GE(payloads.size(), 2u);
  std::vector<Ds2BlockForTesting> blocks(2);
  blocks[0].payload = payloads[0];
  blocks[1].payload = payloads[1];
  Decoded d = DecodeBytes(BuildDs2File(1, blocks));
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.samples, DecodeDirectly({{6, std::vector<std::vector<uint8_t>>(
                                               frames.begin(), frames.begin() + 18)}}));
}

TEST(Ds2Decoder, FrameCountStopsABlockEarly) {
  auto first = RandomFrames(6, 9, 4);
  auto second = RandomFrames(6, 9, 5);
  std::vector<Ds2BlockForTesting> blocks(2);
  blocks[0].frameCount = 3;
  blocks[0].payload = Concatenate(first);
  blocks[1].frameCount = 2;
  blocks[1].payload = Concatenate(second);
  Decoded d = DecodeBytes(BuildDs2File(1, blocks));
  ASSERT_EQ(d.result, 0);
  // No partial frame is kept: the second block starts afresh at its first byte.
  EXPECT_EQ(d.samples, DecodeDirectly({{6, {first[0], first[1], first[2], second[0], second[1]}}}));

  // A frame count of 0 or below decodes nothing of its block; the block still counts.
  blocks[0].frameCount = 0;
  blocks[1].frameCount = -1;
  d = DecodeBytes(BuildDs2File(1, blocks));
  EXPECT_EQ(d.result, 0);
  EXPECT_TRUE(d.samples.empty());
}

TEST(Ds2Decoder, ModeChangeDropsThePartialFrameAndSetsTheRate) {
  // Mode 0: 12 frames of 41 bytes and 14 bytes of a thirteenth; then a mode-6 block.
  auto mode0 = RandomFrames(0, 13, 6);
  auto mode6 = RandomFrames(6, 10, 7);
  std::vector<Ds2BlockForTesting> blocks(2);
  blocks[0].mode = 0;
  blocks[0].payload = SplitIntoPayloads(Concatenate(mode0))[0];
  blocks[1].mode = 6;
  blocks[1].payload = SplitIntoPayloads(Concatenate(mode6))[0];
  Decoded d = DecodeBytes(BuildDs2File(1, blocks));
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.rateHz, 16000);
  EXPECT_EQ(d.samples.size(), 12u * 288 + 9u * 256);
  EXPECT_EQ(
      d.samples,
      DecodeDirectly({{0, std::vector<std::vector<uint8_t>>(mode0.begin(), mode0.begin() + 12)},
                      {6, std::vector<std::vector<uint8_t>>(mode6.begin(), mode6.begin() + 9)}}));

  // The other way round the rate is mode 0's; an invalid mode ends the file, the blocks before it
  // stand.
  std::swap(blocks[0], blocks[1]);
  Ds2BlockForTesting invalid = blocks[1];
  invalid.mode = 3;
  blocks.push_back(invalid);
  blocks.push_back(blocks[0]);
  d = DecodeBytes(BuildDs2File(1, blocks));
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.rateHz, 12000);
  EXPECT_EQ(d.samples.size(), 9u * 256 + 12u * 288);
}

TEST(Ds2Decoder, FirstSampleIsThePulseAndTheOutputNeverReachesMinus32768) {
  // With empty history and filter memory the first output sample is the pulse at position 0:
  // index 0 puts the last pulse there.
  for (int32_t mode : {0, 6}) {
    const Ds2Mode& m = Mode(mode);
    Ds2FrameParameters p;
    p.gainIndex[0] = 63;
    const uint32_t code = mode == 0 ? 0 : 7;
    p.amplitudeCode[0][m.pulses - 1] = code;
    Ds2FrameDecoder decoder;
    ASSERT_TRUE(decoder.SetMode(mode));
    std::vector<uint8_t> frame = PackDs2Frame(m, p);
    ASSERT_EQ(frame.size(), size_t(m.frameBytes));
    ASSERT_TRUE(decoder.DecodeFrame(frame.data(), m.frameBytes));
    const double pulse = m.pulseAmplitude[code] * m.gain[63];
    EXPECT_EQ(decoder.GetOutput()[0], int16_t(std::floor(pulse + 0.5))) << mode;
  }
  EXPECT_EQ(kDs2Mode0Gain[63], 5000.0);
  EXPECT_EQ(kDs2Mode6PitchGain[63], 1.999405669);

  // Loud frames: full gains and pitch gain drive the output to both limits.
  std::mt19937 random(8);
  Ds2FrameDecoder decoder;
  ASSERT_TRUE(decoder.SetMode(0));
  int lowest = 0;
  int highest = 0;
  for (int f = 0; f < 40; ++f) {
    Ds2FrameParameters p = RandomDs2Parameters(Mode(0), random);
    for (int s = 0; s < kDs2Subframes; ++s) {
      p.gainIndex[s] = 63;
      p.pitchGainIndex[s] = 31;
    }
    std::vector<uint8_t> frame = PackDs2Frame(Mode(0), p);
    ASSERT_TRUE(decoder.DecodeFrame(frame.data(), 41));
    for (int i = 0; i < 288; ++i) {
      lowest = std::min<int>(lowest, decoder.GetOutput()[i]);
      highest = std::max<int>(highest, decoder.GetOutput()[i]);
    }
  }
  EXPECT_EQ(lowest, -32767);
  EXPECT_EQ(highest, 32767);
}

TEST(Ds2Decoder, PulsePositionsFromTheIndex) {
  struct Case {
    int32_t mode;
    uint64_t index;
    std::vector<int32_t> positions;
  };
  const Case cases[] = {
      {0, 0, {6, 5, 4, 3, 2, 1, 0}},
      {0, 1473109703, {71, 70, 69, 68, 67, 66, 65}},
      {0, 2147483647, {71, 70, 69, 68, 67, 66, 65}},
      {0, 1, {7, 5, 4, 3, 2, 1, 0}},
      {6, 0, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
      {6, 743595781823, {63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53}},
      // The mode-6 limit is one past the last placement: its first pulse lies outside.
      {6, 1ull << 40, {64, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> got(size_t(Mode(c.mode).pulses));
    Ds2PulsePositions(Mode(c.mode), c.index, got.data());
    EXPECT_EQ(got, c.positions) << c.mode << " " << c.index;
  }
}

TEST(Ds2Decoder, PiecesOfFramesAndModes) {
  Ds2FrameDecoder decoder;
  EXPECT_EQ(decoder.GetMode(), -1);
  EXPECT_EQ(decoder.GetFrameBytes(), 56);
  EXPECT_FALSE(decoder.SetMode(3));
  EXPECT_EQ(decoder.GetMode(), 3);
  ASSERT_TRUE(decoder.SetMode(6));
  std::vector<uint8_t> frame = RandomFrames(6, 1, 9)[0];
  // A piece is kept; a second piece that does not complete the frame is refused.
  EXPECT_TRUE(decoder.DecodeFrame(frame.data(), 20));
  EXPECT_EQ(decoder.GetPartialBytes(), 20);
  EXPECT_FALSE(decoder.DecodeFrame(frame.data() + 20, 30));
  EXPECT_TRUE(decoder.DecodeFrame(frame.data() + 20, 36));
  EXPECT_EQ(decoder.GetFramesDecoded(), 1);
  EXPECT_EQ(decoder.GetPartialBytes(), 0);
  EXPECT_FALSE(decoder.DecodeFrame(frame.data(), 57));
  // Changing the mode drops a pending piece; setting the same mode keeps it.
  EXPECT_TRUE(decoder.DecodeFrame(frame.data(), 10));
  EXPECT_TRUE(decoder.SetMode(6));
  EXPECT_EQ(decoder.GetPartialBytes(), 10);
  EXPECT_TRUE(decoder.SetMode(0));
  EXPECT_EQ(decoder.GetPartialBytes(), 0);
  EXPECT_EQ(decoder.GetFrameBytes(), 41);
}

}  // namespace
}  // namespace tarvel::test
