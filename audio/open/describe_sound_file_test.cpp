#include "audio/open/describe_sound_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "audio/open/open_sound_file.h"
#include "audio/stream/sound_source.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// True when one of FFmpeg's libraries is mapped into this process.
bool FfmpegMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("/libavformat.so") != std::string::npos ||
        line.find("/libavcodec.so") != std::string::npos ||
        line.find("/libavutil.so") != std::string::npos)
      return true;
  }
  return false;
}

// WAV files of every sample kind are described (as FFmpeg names them) and read by our own code,
// so FFmpeg stays unmapped until a file that needs it is described. Each test runs in a process of
// its own, so nothing before this test loaded FFmpeg.
TEST(DescribeSoundFile, WaveFilesNeverMapFfmpegAndOtherFilesDo) {
  ASSERT_FALSE(FfmpegMapped());
  const struct {
    std::vector<std::string> encoding;
    const char* codec;
    int64_t bitRate;
  } cases[] = {
      {{"-b", "8", "-e", "unsigned-integer"}, "PCM unsigned 8-bit", 16000},
      {{"-b", "16"}, "PCM signed 16-bit little-endian", 32000},
      {{"-b", "24"}, "PCM signed 24-bit little-endian", 48000},
      {{"-b", "32"}, "PCM signed 32-bit little-endian", 64000},
      {{"-b", "32", "-e", "floating-point"}, "PCM 32-bit floating point little-endian", 64000},
      {{"-b", "64", "-e", "floating-point"}, "PCM 64-bit floating point little-endian", 128000},
      {{"-e", "a-law"}, "PCM A-law / G.711 A-law", 16000},
      {{"-e", "mu-law"}, "PCM mu-law / G.711 mu-law", 16000},
      // Three channels take the extensible header, whose sub-format names the samples.
      {{"-b", "16", "-c", "3"}, "PCM signed 16-bit little-endian", 96000},
  };
  for (const auto& c : cases) {
    const std::string path = TempPath("in.wav");
    std::vector<std::string> sox = {"-n", "-r", "2000", "-c", "1"};
    sox.insert(sox.end(), c.encoding.begin(), c.encoding.end());
    sox.insert(sox.end(), {path, "synth", "0.5", "sine", "300"});
    ASSERT_TRUE(RunSox(sox)) << c.codec;
    audiofile::FileDescription description;
    ASSERT_TRUE(DescribeSoundFile(path.c_str(), &description)) << c.codec;
    EXPECT_STREQ(description.container, "WAV / WAVE (Waveform Audio)");
    EXPECT_STREQ(description.codec, c.codec);
    EXPECT_EQ(description.bitRate, c.bitRate) << c.codec;
    LSoundSource source;
    ASSERT_EQ(OpenSoundFile(&source, path.c_str(), nullptr, true, ""), 0) << c.codec;
    std::vector<float> samples(size_t(source->GetLength()) * source.GetChannels());
    source->Read(samples.data(), source->GetLength());
  }
  EXPECT_FALSE(FfmpegMapped());

  // A WAV of ADPCM is left to FFmpeg, which is opened for it.
  const std::string adpcm = TempPath("adpcm.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", "1", "-e", "ima-adpcm", adpcm, "synth", "0.5"}));
  audiofile::FileDescription description;
  EXPECT_FALSE(DescribeWaveFile(adpcm.c_str(), &description));
  ASSERT_TRUE(DescribeSoundFile(adpcm.c_str(), &description));
  EXPECT_STREQ(description.container, "WAV / WAVE (Waveform Audio)");
  EXPECT_STREQ(description.codec, "ADPCM IMA WAV");
  EXPECT_TRUE(FfmpegMapped());
}

}  // namespace
}  // namespace tarvel::test
