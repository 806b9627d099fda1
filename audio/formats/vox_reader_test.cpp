#include "audio/formats/vox_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// The decoding steps written out on their own: steps are 16 x 1.1^n rounded down, the factor of a
// code is +-(16 + 32 x magnitude), the predictor leaks value / 64 per sample, and the output is
// value / 2^17.
class ReferenceVoxDecoder {
 public:
  float Decode(int nibble) {
    if (index_ < 0)
      index_ = 0;
    if (index_ > 48)
      index_ = 48;
    int step = int(16.0 * std::pow(1.1, index_));
    int magnitude = nibble & 7;
    int factor = 16 + 32 * magnitude;
    if (nibble & 8)
      factor = -factor;
    value_ = value_ - value_ / 64 + factor * step;
    index_ += magnitude < 4 ? -1 : 2 * (magnitude - 3);
    return float(value_) / 131072.0f;
  }
  // Both samples of each byte, high nibble first.
  std::vector<float> DecodeBytes(const std::vector<uint8_t>& bytes) {
    std::vector<float> out;
    for (uint8_t b : bytes) {
      out.push_back(Decode(b >> 4));
      out.push_back(Decode(b & 15));
    }
    return out;
  }

 private:
  int value_ = 0;
  int index_ = 0;
};

std::string MakeVox(const std::string& name) {
  std::string path = TempPath(name);
  EXPECT_TRUE(RunSox(
      {"-n", "-r", "8000", "-c", "1", path, "synth", "0.3", "sine", "200:3000", "vol", "0.8"}));
  return path;
}

TEST(VoxReader, DecodesAsTheStepsGive) {
  std::string path = MakeVox("speech.vox");
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  ASSERT_GT(bytes.size(), 1000u);
  std::vector<float> expected = ReferenceVoxDecoder().DecodeBytes(bytes);

  LSoundSource source = OpenVoxFile(path.c_str(), 8000);
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source.GetRate(), 8000);
  EXPECT_EQ(source.GetChannels(), 1);
  EXPECT_EQ(source.GetMaxAmplitude(), 2097152.0f);
  ASSERT_EQ(source->GetLength(), int64_t(2 * bytes.size()));
  EXPECT_TRUE(ReadFrames(source, source->GetLength()) == expected);

  // Odd-sized reads split bytes between calls; the result is the same.
  source = OpenVoxFile(path.c_str(), 8000);
  std::vector<float> pieces;
  for (int64_t n : {1, 3, 2, 7, 333, 1000, 1}) {
    std::vector<float> got = ReadFrames(source, n);
    pieces.insert(pieces.end(), got.begin(), got.end());
  }
  EXPECT_EQ(source->GetPosition(), 1347);
  EXPECT_TRUE(pieces == std::vector<float>(expected.begin(), expected.begin() + 1347));
}

TEST(VoxReader, SeekKeepsTheDecoderStateAndTheEndIsSilent) {
  std::string path = MakeVox("seek.vox");
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  LSoundSource source = OpenVoxFile(path.c_str(), 8000);
  ReadFrames(source, 200);
  source->Seek(41);  // to byte 20, with the state reached after 200 samples
  ReferenceVoxDecoder reference;
  reference.DecodeBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100));
  std::vector<float> expected =
      reference.DecodeBytes(std::vector<uint8_t>(bytes.begin() + 20, bytes.begin() + 25));
  EXPECT_TRUE(ReadFrames(source, 10) == expected);
  EXPECT_EQ(source->GetPosition(), 51);

  // Past the end of the file: silence, and the position still moves.
  const int64_t length = source->GetLength();
  source->Seek(length - 2);
  std::vector<float> tail = ReadFrames(source, 6);
  EXPECT_EQ(std::vector<float>(tail.begin() + 2, tail.end()), std::vector<float>(4, 0.0f));
  EXPECT_EQ(source->GetPosition(), length + 4);

  EXPECT_EQ(OpenVoxFile(TempPath("missing.vox").c_str(), 8000).GetStatus(), kSourceCannotOpen);
}

}  // namespace
}  // namespace tarvel::test
