#include "audio/formats/ima_adpcm_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/formats/wav_reader.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

TEST(ImaAdpcm, DecodeNibble) {
  ImaAdpcmState state;
  // Step 7: 7/8 + 7 + 7/2 + 7/4 = 0 + 7 + 3 + 1.
  EXPECT_EQ(ImaAdpcmDecodeNibble(&state, 7), 11 * 16);
  EXPECT_EQ(state.index, 8);
  EXPECT_EQ(ImaAdpcmDecodeNibble(&state, 8), (11 - 16 / 8) * 16);  // step 16, sign only
  EXPECT_EQ(state.index, 7);
  // Saturation at the sample range and at the step index range.
  state.sample = 32000;
  state.index = 88;
  EXPECT_EQ(ImaAdpcmDecodeNibble(&state, 7), 32767 * 16);
  EXPECT_EQ(state.index, 88);
  state.sample = -32000;
  EXPECT_EQ(ImaAdpcmDecodeNibble(&state, 15), -32768 * 16);
  state.index = 0;
  ImaAdpcmDecodeNibble(&state, 0);
  EXPECT_EQ(state.index, 0);
}

std::string MakeImaWav(const std::string& name, const char* channels, const char* seconds) {
  std::string path = TempPath(name);
  EXPECT_TRUE(RunSox({"-n", "-r", "8000", "-c", channels, "-e", "ima-adpcm", path, "synth", seconds,
                      "sine", "300:2000", "vol", "0.9"}));
  return path;
}

TEST(ImaAdpcm, MonoWavDecodesWithinOneStepOfSox) {
  std::string path = MakeImaWav("ima.wav", "1", "1");
  std::vector<int32_t> sox = SoxSignedSamples(path, 16);
  ASSERT_GT(sox.size(), 7000u);
  LSoundSource source = OpenWavFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source.GetRate(), 8000);
  auto* ima = static_cast<LImaAdpcmSource*>(source.Get());
  EXPECT_EQ(ima->GetSamplesPerBlock(), 505u);  // sox writes 256-byte blocks
  // Whole blocks: sox's own length stops at the count it wrote, inside the last block.
  ASSERT_EQ(source->GetLength(), (int64_t(sox.size()) + 504) / 505 * 505);

  std::vector<float> got = ReadFrames(source, source->GetLength(), 1000);
  size_t far = 0;
  for (size_t i = 0; i < sox.size(); ++i) {
    double ours = double(got[i]) * 524287.0 / 16.0;
    if (std::fabs(ours - sox[i]) > 1.0 && far++ < 5)
      ADD_FAILURE() << "sample " << i << ": " << ours << " against sox " << sox[i];
  }
  EXPECT_EQ(far, 0u);
}

TEST(ImaAdpcm, SeeksAreSampleExact) {
  std::string path = MakeImaWav("seek.wav", "1", "1");
  LSoundSource source = OpenWavFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  const int64_t length = source->GetLength();
  std::vector<float> all = ReadFrames(source, length, 333);
  for (int64_t target : {int64_t(0), int64_t(1), int64_t(504), int64_t(505), int64_t(506),
                         int64_t(1234), int64_t(1235), length - 3}) {
    SCOPED_TRACE(target);
    source->Seek(target);
    EXPECT_EQ(source->GetPosition(), target);
    std::vector<float> got = ReadFrames(source, 3);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(got[size_t(k)], all[size_t(target + k)]) << k;
  }
  // Before the start: silence, then the first block.
  source->Seek(-2);
  std::vector<float> head = ReadFrames(source, 4);
  EXPECT_EQ(head, (std::vector<float>{0.0f, 0.0f, all[0], all[1]}));
  // Past the end: silence.
  source->Seek(length + 10);
  EXPECT_EQ(ReadFrames(source, 2), std::vector<float>(2, 0.0f));
  EXPECT_EQ(source->GetPosition(), length + 12);
}

TEST(ImaAdpcm, StereoAndPartialBlocks) {
  std::string stereo = MakeImaWav("stereo.wav", "2", "0.1");
  EXPECT_EQ(OpenWavFile(stereo.c_str()).GetStatus(), kSourceUnsupportedVariant);

  // A data run of 2 blocks and 10 bytes: 2 x 505 + (2 x 10 - 7) samples.
  std::string path = TempPath("partial.bin");
  std::vector<uint8_t> data(2 * 256 + 10, 0x11);
  ASSERT_TRUE(WriteFileBytes(path, data));
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  LSoundSource source = CreateImaAdpcmSource(fd, uint32_t(data.size()), 8000, 1, 256);
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source->GetLength(), 2 * 505 + 13);
  // 0xFFFFFFFF: up to the end of the file.
  fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  source = CreateImaAdpcmSource(fd, 0xFFFFFFFF, 8000, 1, 256);
  EXPECT_EQ(source->GetLength(), 2 * 505 + 13);
  // A block align outside 4..32768 is limited.
  fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  source = CreateImaAdpcmSource(fd, uint32_t(data.size()), 8000, 1, 2);
  EXPECT_EQ(static_cast<LImaAdpcmSource*>(source.Get())->GetSamplesPerBlock(), 1u);
}

// A header may claim more than the file holds (a huge claim, a cut-off file): the length is what
// is there, and it grows as the file grows, never beyond the claim.
TEST(ImaAdpcm, LengthIsWhatTheFileHolds) {
  const std::string made = MakeImaWav("held.wav", "1", "1");
  const std::vector<uint8_t> bytes = ReadFileBytes(made);
  LSoundSource whole = OpenWavFile(made.c_str());
  ASSERT_EQ(whole.GetStatus(), kSourceUsable);
  const int64_t length = whole->GetLength();
  const std::vector<float> all = ReadFrames(whole, length);
  const std::string text(bytes.begin(), bytes.end());
  const size_t dataAt = text.find("data");
  ASSERT_NE(dataAt, std::string::npos);
  const size_t dataStart = dataAt + 8;

  std::vector<uint8_t> claimsMore = bytes;
  claimsMore[dataAt + 4] = 0x00, claimsMore[dataAt + 5] = 0x00;
  claimsMore[dataAt + 6] = 0x00, claimsMore[dataAt + 7] = 0xF0;
  const std::string path = TempPath("held_claims.wav");
  ASSERT_TRUE(WriteFileBytes(path, claimsMore));
  LSoundSource source = OpenWavFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source->GetLength(), length);
  EXPECT_EQ(ReadFrames(source, length), all);

  // Cut inside the second 256-byte block, 20 bytes after its header: 505 + 1 + 2 x 20 samples.
  const size_t cut = dataStart + 256 + 24;
  ASSERT_TRUE(
      WriteFileBytes(path, std::vector<uint8_t>(claimsMore.begin(), claimsMore.begin() + cut)));
  source = OpenWavFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source->GetLength(), 505 + 41);
  EXPECT_EQ(ReadFrames(source, 505 + 41), std::vector<float>(all.begin(), all.begin() + 505 + 41));
  source->Seek(510);
  EXPECT_EQ(ReadFrames(source, 3), std::vector<float>(all.begin() + 510, all.begin() + 513));

  // The rest arrives: the length follows it.
  int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data() + cut, bytes.size() - cut), ssize_t(bytes.size() - cut));
  close(fd);
  EXPECT_EQ(source->GetLength(), length);
}

}  // namespace
}  // namespace tarvel::test
