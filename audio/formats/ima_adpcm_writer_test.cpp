/*
 * Writes computed tones through the sink and checks the files by their header fields, by decoding
 * them with the reader and, in the first test, by exact size and against sox. The first two tests
 * share WriteImaFile, which has destroyed its sink when it returns, so they read finished files.
 * The last test covers a sink that has no file behind it.
 */
#include "audio/formats/ima_adpcm_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/formats/wav_header.h"
#include "audio/formats/wav_reader.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// The two sines add up to 0.8 at most, so the conversion to 16 bits does not clip.
std::vector<float> ImaTestTone(size_t count) {
  std::vector<float> out(count);
  for (size_t i = 0; i < count; ++i)
    out[i] = float(0.6 * std::sin(2 * M_PI * 300.0 * double(i) / 8000.0) +
                   0.2 * std::sin(2 * M_PI * 1700.0 * double(i) / 8000.0));
  return out;
}

// Writes `input` in pieces that do not line up with blocks.
void WriteImaFile(const std::string& path, int32_t rate, const std::vector<float>& input) {
  LSoundSink sink = CreateImaAdpcmFileWriter(path.c_str(), rate, 1);
  ASSERT_FALSE(sink->HasError());
  for (size_t done = 0; done < input.size();) {
    // Pieces of 333 to 337 samples: the first two are 333 and 336, so the first 505-sample block
    // fills up inside the second.
    const size_t n = std::min<size_t>(input.size() - done, 333 + done % 5);
    sink->Write(input.data() + done, int64_t(n));
    done += n;
  }
  // Samples still waiting for a whole block are counted too.
  EXPECT_EQ(sink->GetFramesWritten(), int64_t(input.size()));
}

TEST(ImaAdpcmFileWriter, RoundTripsThroughOurReaderAndSox) {
  // 1234 samples: two whole 505-sample blocks and a last one cut after 224 samples.
  const std::vector<float> input = ImaTestTone(1234);
  const std::string path = TempPath("ima_out.wav");
  WriteImaFile(path, 8000, input);

  WaveFormatRecord format;
  ASSERT_TRUE(ProbeFileHeader(path.c_str(), &format));
  EXPECT_EQ(format.formatTag, 17);
  EXPECT_EQ(format.blockAlign, 256);
  EXPECT_EQ(format.bitsPerSample, 4);
  // Header, two whole blocks, a block of 4 + 112 bytes; even, so no pad byte.
  EXPECT_EQ(ReadFileBytes(path).size(), 60u + 2 * 256 + 116);

  LSoundSource source = OpenWavFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  // 223 codes fill 112 bytes; the unused last nibble reads as one more sample.
  ASSERT_EQ(source->GetLength(), 1235);
  const std::vector<float> ours = ReadFrames(source, 1235, 100);
  double signal = 0;
  double noise = 0;
  for (size_t i = 0; i < input.size(); ++i) {
    signal += double(input[i]) * input[i];
    noise += (double(ours[i]) - input[i]) * (double(ours[i]) - input[i]);
  }
  // 20 dB means noise power below a hundredth of the signal's.
  EXPECT_GT(10 * std::log10(signal / noise), 20.0);  // 4-bit ADPCM of a tone

  // sox decodes the same samples, the unused nibble too.
  const std::vector<int32_t> sox = SoxSignedSamples(path, 16);
  ASSERT_EQ(sox.size(), input.size() + 1);
  size_t far = 0;
  for (size_t i = 0; i < sox.size(); ++i) {
    // Brings the reader's floats to 16-bit units: 1.0 becomes about 32768.
    const double sample = double(ours[i]) * 524287.0 / 16.0;
    // Counts every mismatch but prints only the first five.
    if (std::fabs(sample - sox[i]) > 1.0 && far++ < 5)
      ADD_FAILURE() << "sample " << i << ": " << sample << " against sox " << sox[i];
  }
  EXPECT_EQ(far, 0u);
}

TEST(ImaAdpcmFileWriter, BlockSizeFollowsTheRateAndStereoIsRefused) {
  // 11025 and 22050 are the last rates of their block sizes.
  const struct {
    int32_t rate;
    uint16_t blockAlign;
  } cases[] = {{8000, 256}, {11025, 256}, {16000, 512}, {22050, 512}, {44100, 1024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    const std::string path = TempPath("ima_rate_" + std::to_string(c.rate) + ".wav");
    WriteImaFile(path, c.rate, ImaTestTone(3000));
    WaveFormatRecord format;
    ASSERT_TRUE(ProbeFileHeader(path.c_str(), &format));
    EXPECT_EQ(format.blockAlign, c.blockAlign);
    EXPECT_EQ(format.sampleRate, uint32_t(c.rate));
    LSoundSource source = OpenWavFile(path.c_str());
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    // At 16000 Hz 966 samples remain after two blocks of 1017; their 965 codes take 483 bytes,
    // which read as 3001 samples in all. At 8000 Hz the last 474 codes fill their bytes exactly.
    EXPECT_GE(source->GetLength(), 3000);
    EXPECT_LE(source->GetLength(), 3001);
  }
  EXPECT_TRUE(CreateImaAdpcmFileWriter(TempPath("ima_stereo.wav").c_str(), 8000, 2)->HasError());
}

TEST(ImaAdpcmFileWriter, AnUnwritablePathSetsTheErrorFlag) {
  LSoundSink sink = CreateImaAdpcmFileWriter("/nonexistent-folder/x.wav", 8000, 1);
  EXPECT_TRUE(sink->HasError());
  // More than one block of 505, so a block is encoded during Write and the rest on destruction.
  const std::vector<float> input = ImaTestTone(600);
  sink->Write(input.data(), int64_t(input.size()));  // encoded and dropped
  EXPECT_TRUE(sink->HasError());
}

}  // namespace
}  // namespace tarvel::test
