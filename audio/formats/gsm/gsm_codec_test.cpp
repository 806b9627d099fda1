/*
 * Checks the GSM 06.10 codec at three levels: the packed layouts, the decoder and the encoder.
 * Packing is tested by random round trips and by exact bytes for one known field, since a round
 * trip alone would miss an error made alike in both directions. Decoder and encoder are judged by
 * signal-to-noise ratio, with the Toast and Untoast helpers supplying the streams and samples to
 * compare with. The last test feeds huge, infinite and NaN samples and checks that the coded
 * fields stay in range.
 */
#include "audio/formats/gsm/gsm_decoder.h"
#include "audio/formats/gsm/gsm_encoder.h"
#include "audio/formats/gsm/gsm_packing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "audio/formats/gsm/gsm_fixtures_for_testing.h"

namespace tarvel::test {
namespace {

// Each field is masked to its coded width, because packing can only return bits that fit: a 6-bit
// field draws from 0..63.
GsmFrame RandomFrame(std::mt19937& random) {
  GsmFrame frame;
  auto draw = [&](uint8_t& value, int bits) { value = uint8_t(random() & ((1u << bits) - 1)); };
  for (int i = 0; i < kGsmLarCount; ++i)
    draw(frame.larc[i], kGsmLarBits[i]);
  for (GsmSubBlock& sub : frame.sub) {
    draw(sub.nc, kGsmLagBits);
    draw(sub.bc, kGsmGainBits);
    draw(sub.mc, kGsmGridBits);
    draw(sub.xmaxc, kGsmMaxBits);
    for (uint8_t& pulse : sub.xmc)
      draw(pulse, kGsmPulseBits);
  }
  return frame;
}

// Compared field by field, so padding bytes in the structs cannot affect the result.
bool SameFrame(const GsmFrame& a, const GsmFrame& b) {
  if (memcmp(a.larc, b.larc, sizeof a.larc) != 0)
    return false;
  for (int j = 0; j < kGsmSubBlocks; ++j) {
    const GsmSubBlock& x = a.sub[j];
    const GsmSubBlock& y = b.sub[j];
    if (x.nc != y.nc || x.bc != y.bc || x.mc != y.mc || x.xmaxc != y.xmaxc ||
        memcmp(x.xmc, y.xmc, sizeof x.xmc) != 0)
      return false;
  }
  return true;
}

TEST(GsmPacking, BothLayoutsKeepEveryParameter) {
  // The fixed seed draws the same 200 pairs of frames on every run.
  std::mt19937 random(7);
  for (int i = 0; i < 200; ++i) {
    const GsmFrame first = RandomFrame(random);
    const GsmFrame second = RandomFrame(random);
    uint8_t file[kGsmFileFrameBytes];
    GsmPackFileFrame(first, file);
    EXPECT_EQ(file[0] >> 4, kGsmSignature);
    GsmFrame back;
    GsmUnpackFileFrame(file, &back);
    EXPECT_TRUE(SameFrame(first, back));

    uint8_t block[kGsmWavBlockBytes];
    GsmPackWavBlock(first, second, block);
    GsmFrame backFirst;
    GsmFrame backSecond;
    GsmUnpackWavBlock(block, &backFirst, &backSecond);
    EXPECT_TRUE(SameFrame(first, backFirst));
    EXPECT_TRUE(SameFrame(second, backSecond));
  }
}

TEST(GsmPacking, BitPositions) {
  GsmFrame one;
  one.larc[0] = 0x21;  // 100001
  GsmFrame none;
  // ".gsm": the signature nibble, then LARc[1] from the most significant bit on.
  uint8_t file[kGsmFileFrameBytes];
  // 0x21 is 100001 in binary: the signature 0xD is followed by 1000, giving 0xD8, and the last
  // bits 01 open the next byte as 0x40.
  GsmPackFileFrame(one, file);
  EXPECT_EQ(file[0], 0xD8);
  EXPECT_EQ(file[1], 0x40);
  // WAV-GSM: least significant bit first; the second frame starts in the upper nibble of byte 32.
  uint8_t block[kGsmWavBlockBytes];
  GsmPackWavBlock(one, none, block);
  EXPECT_EQ(block[0], 0x21);
  // A frame takes 260 bits, so the second begins at bit 4 of byte 32: the low nibble 0001 of 0x21
  // lands there as 0x10, and its upper bits 10 become 0x02 in byte 33.
  GsmPackWavBlock(none, one, block);
  EXPECT_EQ(block[32], 0x10);
  EXPECT_EQ(block[33], 0x02);
}

TEST(GsmCodec, DecodesToastFramesCloseToUntoast) {
  const Speech speech = MakeSpeech("codec");
  const std::vector<uint8_t> coded = Toast(speech.raw);
  const std::string gsmPath = TempPath("codec.gsm");
  ASSERT_TRUE(WriteFileBytes(gsmPath, coded));
  const std::vector<float> reference = Scaled32768(Untoast(gsmPath));

  GsmDecoderState state;
  std::vector<float> ours(coded.size() / kGsmFileFrameBytes * kGsmFrameSamples);
  for (size_t f = 0; f * kGsmFileFrameBytes < coded.size(); ++f) {
    GsmFrame frame;
    GsmUnpackFileFrame(coded.data() + f * kGsmFileFrameBytes, &frame);
    GsmDecodeFrame(&state, frame, ours.data() + f * kGsmFrameSamples);
  }
  ASSERT_EQ(ours.size(), reference.size());
  const double snr = SnrDb(reference, ours);
  RecordProperty("decode_snr_db", std::to_string(snr));
  EXPECT_GE(snr, kMinDecodeSnrDb);

  // The same frames decoded again from a cleared state give the same samples.
  GsmDecoderState again;
  std::vector<float> repeat(ours.size());
  for (size_t f = 0; f * kGsmFileFrameBytes < coded.size(); ++f) {
    GsmFrame frame;
    GsmUnpackFileFrame(coded.data() + f * kGsmFileFrameBytes, &frame);
    GsmDecodeFrame(&again, frame, repeat.data() + f * kGsmFrameSamples);
  }
  // Exact equality can be asked for because a frame's output depends only on the state and its
  // parameters.
  EXPECT_EQ(repeat, ours);
}

TEST(GsmCodec, EncodesCloseToLibgsm) {
  const Speech speech = MakeSpeech("encode");
  const std::vector<float> input = Scaled32768(speech.samples);
  const size_t frames = input.size() / kGsmFrameSamples;
  // Our frames in the ".gsm" layout, decoded by untoast.
  GsmEncoderState state;
  std::vector<uint8_t> coded(frames * kGsmFileFrameBytes);
  for (size_t f = 0; f < frames; ++f) {
    GsmFrame frame;
    GsmEncodeFrame(&state, input.data() + f * kGsmFrameSamples, &frame);
    GsmPackFileFrame(frame, coded.data() + f * kGsmFileFrameBytes);
  }
  const std::string ours = TempPath("ours.gsm");
  const std::string theirs = TempPath("theirs.gsm");
  ASSERT_TRUE(WriteFileBytes(ours, coded));
  ASSERT_TRUE(WriteFileBytes(theirs, Toast(speech.raw)));
  // Both streams pass through the same Untoast, so the two ratios differ only by what the encoders
  // did.
  const double oursSnr = SnrDb(input, Scaled32768(Untoast(ours)));
  const double libgsmSnr = SnrDb(input, Scaled32768(Untoast(theirs)));
  RecordProperty("ours_snr_db", std::to_string(oursSnr));
  RecordProperty("libgsm_snr_db", std::to_string(libgsmSnr));
  // Up to 1 dB below the other encoder passes; the coded bytes need not match.
  EXPECT_GE(oursSnr, libgsmSnr - 1.0);
}

TEST(GsmCodec, OutOfRangeInputIsClippedNotUndefined) {
  float loud[kGsmFrameSamples];
  for (int i = 0; i < kGsmFrameSamples; ++i)
    loud[i] = i % 3 == 0   ? 1e30f
              : i % 3 == 1 ? -std::numeric_limits<float>::infinity()
                           : std::numeric_limits<float>::quiet_NaN();
  GsmEncoderState state;
  GsmFrame frame;
  GsmEncodeFrame(&state, loud, &frame);
  // Every parameter stays within its field.
  for (int i = 0; i < kGsmLarCount; ++i)
    EXPECT_LT(frame.larc[i], 1 << kGsmLarBits[i]);
  for (const GsmSubBlock& sub : frame.sub) {
    // 40 and 120 are the ends of the encoder's lag search, a narrower range than the field could
    // hold.
    EXPECT_GE(sub.nc, 40);
    EXPECT_LE(sub.nc, 120);
    EXPECT_LT(sub.xmaxc, 64);
  }
}

}  // namespace
}  // namespace tarvel::test
