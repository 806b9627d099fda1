#include "audio/open/describe_sound_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/open/open_sound_file.h"
#include "audio/stream/sound_source.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/mapped_libraries_for_testing.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// True when one of FFmpeg's libraries is mapped into this process.
bool FfmpegMapped() {
  return LibraryMapped({"libavformat.so", "libavcodec.so", "libavutil.so"});
}

// WAV files of every sample kind are described (as FFmpeg names them) and read by our own code,
// so FFmpeg stays unmapped until a file that needs it is described. The suite's tests run in one
// process, in order: only the last check of the last test opens FFmpeg.
TEST(DescribeSoundFile, WaveFilesNeverMapFfmpeg) {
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
}

// AIFF, AIFC, FLAC, MP3 and compressed WAV files that our readers decode are described by them
// with the names and bit rates FFmpeg gives, without FFmpeg; a file of none of these kinds is
// described by none of them, and a file only FFmpeg decodes by FFmpeg.
TEST(DescribeSoundFile, OtherFormatsOurReadersDecodeNeverMapFfmpegAndTheRestDo) {
  ASSERT_FALSE(FfmpegMapped());
  const std::string tone = TempPath("tone.wav");
  ASSERT_TRUE(
      RunSox({"-n", "-r", "8000", "-c", "1", "-b", "16", tone, "synth", "1", "sine", "300"}));
  const std::string stereo = TempPath("stereo.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "44100", "-c", "2", stereo, "synth", "1", "sine", "300"}));
  const std::string cbr = TempPath("cbr.mp3");
  const std::string vbr = TempPath("vbr.mp3");
  ASSERT_EQ(RunTool({"lame", "--quiet", "-b", "64", stereo, cbr}), 0);
  ASSERT_EQ(RunTool({"lame", "--quiet", "-V", "4", stereo, vbr}), 0);
  const std::string flac = TempPath("tone.flac");
  ASSERT_TRUE(RunSox({tone, flac}));
  const struct {
    std::string name;
    std::vector<std::string> encoding;  // sox's options for the output, from the 16-bit tone
    bool (*describe)(const char*, audiofile::FileDescription*);
    const char* container;
    const char* codec;
    int64_t bitRate;  // -1: the file's bits over its one second
  } cases[] = {
      {"a.aiff", {}, DescribeAiffFile, "Audio IFF", "PCM signed 16-bit big-endian", 128000},
      {"b.aiff", {"-b", "8"}, DescribeAiffFile, "Audio IFF", "PCM signed 8-bit", 64000},
      {"c.aiff",
       {"-b", "24"},
       DescribeAiffFile,
       "Audio IFF",
       "PCM signed 24-bit big-endian",
       192000},
      {"d.aifc", {}, DescribeAiffFile, "Audio IFF", "PCM signed 16-bit big-endian", 128000},
      {"e.aifc",
       {"-e", "floating-point"},
       DescribeAiffFile,
       "Audio IFF",
       "PCM 32-bit floating point big-endian",
       256000},
      {"f.wav",
       {"-e", "ima-adpcm"},
       DescribeWaveFile,
       "WAV / WAVE (Waveform Audio)",
       "ADPCM IMA WAV",
       32440},
      {"g.wav",
       {"-e", "gsm-full-rate"},
       DescribeWaveFile,
       "WAV / WAVE (Waveform Audio)",
       "GSM Microsoft variant",
       13000},
  };
  for (const auto& c : cases) {
    const std::string path = TempPath(c.name);
    std::vector<std::string> sox = {tone};
    sox.insert(sox.end(), c.encoding.begin(), c.encoding.end());
    sox.push_back(path);
    ASSERT_TRUE(RunSox(sox)) << c.name;
    audiofile::FileDescription description;
    ASSERT_TRUE(c.describe(path.c_str(), &description)) << c.name;
    EXPECT_STREQ(description.container, c.container) << c.name;
    EXPECT_STREQ(description.codec, c.codec) << c.name;
    EXPECT_EQ(description.bitRate, c.bitRate) << c.name;
  }

  audiofile::FileDescription description;
  ASSERT_TRUE(DescribeSoundFile(flac.c_str(), &description));
  EXPECT_STREQ(description.container, "raw FLAC");
  EXPECT_STREQ(description.codec, "FLAC (Free Lossless Audio Codec)");
  std::ifstream flacFile(flac, std::ios::binary | std::ios::ate);
  EXPECT_EQ(description.bitRate, int64_t(flacFile.tellg()) * 8);  // one second

  // A constant bit rate from the frame header, a variable one from the "Xing" header's bytes over
  // its frames (what FFmpeg reports for this file: 42040 bit/s).
  ASSERT_TRUE(DescribeSoundFile(cbr.c_str(), &description));
  EXPECT_STREQ(description.container, "MP2/3 (MPEG audio layer 2/3)");
  EXPECT_STREQ(description.codec, "MP3 (MPEG audio layer 3)");
  EXPECT_EQ(description.bitRate, 64000);
  ASSERT_TRUE(DescribeMp3File(vbr.c_str(), &description));
  EXPECT_GT(description.bitRate, 30000);
  EXPECT_LT(description.bitRate, 60000);
  EXPECT_NE(description.bitRate % 8000, 0) << "an average, not one frame's rate";

  // Each describer turns down the other kinds, and all of them a file that is none.
  const std::string text = TempPath("notes.txt");
  std::ofstream(text) << "not a sound file at all, though it is long enough to hold headers";
  for (const std::string& path : {tone, flac, cbr, text}) {
    EXPECT_FALSE(DescribeAiffFile(path.c_str(), &description)) << path;
    EXPECT_EQ(DescribeFlacFile(path.c_str(), &description), path == flac) << path;
    EXPECT_EQ(DescribeMp3File(path.c_str(), &description), path == cbr) << path;
  }
  EXPECT_FALSE(DescribeWaveFile(text.c_str(), &description));
  EXPECT_FALSE(FfmpegMapped());

  // A WAV of Microsoft ADPCM (which our readers leave to FFmpeg) is described by FFmpeg, which is
  // opened for it.
  const std::string adpcm = TempPath("adpcm.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", "1", "-e", "ms-adpcm", adpcm, "synth", "0.5"}));
  EXPECT_FALSE(DescribeWaveFile(adpcm.c_str(), &description));
  ASSERT_TRUE(DescribeSoundFile(adpcm.c_str(), &description));
  EXPECT_STREQ(description.container, "WAV / WAVE (Waveform Audio)");
  EXPECT_STREQ(description.codec, "ADPCM Microsoft");
  EXPECT_TRUE(FfmpegMapped());
}

}  // namespace
}  // namespace tarvel::test
