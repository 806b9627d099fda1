// Runs the soundtool program on files of every format the built-in readers take and checks what
// sox makes of its output.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "audio/formats/ds2/ds2_builder_for_testing.h"
#include "audio/open/open_sound_file.h"
#include "platform/system/spawn.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/dss_file_for_testing.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

namespace tarvel::test {
namespace {

int RunSoundtool(const std::vector<std::string>& args,
                 std::string* out = nullptr,
                 std::string* err = nullptr) {
  std::vector<std::string> argv = {SoundtoolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunTool(argv, out, err);
}

int64_t SoxFrames(const std::string& path) {
  SoxFileInfo info;
  return SoxInfo(path, &info) ? info.frames : -1;
}

struct Input {
  const char* name;
  std::vector<std::string> make;  // tool arguments; "OUT" stands for the file
  int rateHz;
  int channels;
  bool byFfmpeg = false;  // else sox
};

// The tool opens every file with OpenSoundFile, as this does.
LSoundSource OpenLikeTheTool(const std::string& path) {
  LSoundSource source;
  EXPECT_EQ(OpenSoundFile(&source, path.c_str(), nullptr, true, ""), 0) << path;
  return source;
}

std::vector<std::string> SoxSynth(std::vector<std::string> format, const char* channels) {
  std::vector<std::string> args = {"-n", "-r", "11025", "-c", channels};
  args.insert(args.end(), format.begin(), format.end());
  args.push_back("OUT");
  const std::vector<std::string> synth = {"synth", "0.3", "whitenoise", "sine", "500"};
  args.insert(args.end(), synth.begin(), synth.end() - (channels[0] == '1' ? 2 : 0));
  return args;
}

std::vector<std::string> FfmpegTone(const char* codec, const char* format = "aiff") {
  return {"-f", "lavfi", "-i", "sine=f=440:d=0.2:r=16000", "-ac", "2", "-c:a", codec,
          "-f", format,  "OUT"};
}

class SoundtoolDecodes : public ::testing::TestWithParam<Input> {};

TEST_P(SoundtoolDecodes, ToAFloatWavOfTheReadersLength) {
  const Input& input = GetParam();
  std::string path = TempPath(input.name);
  std::vector<std::string> make = input.make;
  for (std::string& a : make) {
    if (a == "OUT")
      a = path;
  }
  ASSERT_TRUE(input.byFfmpeg ? RunFfmpeg(make) : RunSox(make));
  LSoundSource reader = OpenLikeTheTool(path);
  ASSERT_EQ(reader.GetStatus(), kSourceUsable);

  std::string out = TempPath("out.wav");
  ASSERT_EQ(RunSoundtool({"decode", path, out}), 0);
  SoxFileInfo info;
  ASSERT_TRUE(SoxInfo(out, &info));
  EXPECT_EQ(info.rateHz, input.rateHz);
  EXPECT_EQ(info.channels, input.channels);
  EXPECT_EQ(info.frames, reader->GetLength());
  if (std::string(input.name) == "s16.wav") {
    // The samples after the 46-byte header are the reader's, bit for bit.
    std::vector<uint8_t> bytes = ReadFileBytes(out);
    std::vector<float> direct(size_t(reader->GetLength()) * 2);
    reader->Read(direct.data(), reader->GetLength());
    ASSERT_EQ(bytes.size(), 46 + direct.size() * 4);
    EXPECT_EQ(memcmp(bytes.data() + 46, direct.data(), direct.size() * 4), 0);
  }
}

// One file per reader and sample encoding.
INSTANTIATE_TEST_SUITE_P(
    EveryReader,
    SoundtoolDecodes,
    ::testing::Values(
        Input{"u8.wav", SoxSynth({"-e", "unsigned-integer", "-b", "8"}, "2"), 11025, 2},
        Input{"s16.wav", SoxSynth({"-b", "16"}, "2"), 11025, 2},
        Input{"s24.wav", SoxSynth({"-b", "24"}, "2"), 11025, 2},
        Input{"s32.wav", SoxSynth({"-b", "32"}, "1"), 11025, 1},
        Input{"f32.wav", SoxSynth({"-e", "floating-point", "-b", "32"}, "2"), 11025, 2},
        Input{"f64.wav", SoxSynth({"-e", "floating-point", "-b", "64"}, "1"), 11025, 1},
        Input{"alaw.wav", SoxSynth({"-e", "a-law"}, "1"), 11025, 1},
        Input{"ulaw.wav", SoxSynth({"-e", "u-law"}, "2"), 11025, 2},
        Input{"ima.wav", SoxSynth({"-e", "ima-adpcm"}, "1"), 11025, 1},
        Input{"s8.aiff", SoxSynth({"-b", "8"}, "2"), 11025, 2},
        Input{"s16.aiff", SoxSynth({"-b", "16"}, "1"), 11025, 1},
        Input{"s24.aiff", SoxSynth({"-b", "24"}, "2"), 11025, 2},
        Input{"s32.aiff", SoxSynth({"-b", "32"}, "1"), 11025, 1},
        Input{"ulaw.au", SoxSynth({"-e", "u-law"}, "2"), 11025, 2},
        Input{"alaw.au", SoxSynth({"-e", "a-law"}, "1"), 11025, 1},
        Input{"s8.au", SoxSynth({"-e", "signed-integer", "-b", "8"}, "1"), 11025, 1},
        Input{"s16.au", SoxSynth({"-b", "16"}, "2"), 11025, 2},
        Input{"speech.vox", SoxSynth({"-r", "8000"}, "1"), 8000, 1},
        Input{"sowt.aifc", FfmpegTone("pcm_s16le"), 16000, 2, true},
        Input{"fl32.aifc", FfmpegTone("pcm_f32be"), 16000, 2, true},
        Input{"speech.raw", SoxSynth({"-r", "44100", "-t", "raw", "-e", "signed", "-b", "16"}, "1"),
              44100, 1},
        Input{"speech.gsm", SoxSynth({"-r", "8000", "-t", "gsm"}, "1"), 8000, 1},
        // A rate that a Creative Voice time constant gives exactly.
        Input{"u8.voc", SoxSynth({"-r", "8000", "-e", "unsigned-integer", "-b", "8"}, "1"), 8000,
              1},
        Input{"s16.voc", SoxSynth({"-r", "8000", "-b", "16"}, "2"), 8000, 2},
        Input{"tone.mp3", FfmpegTone("libmp3lame", "mp3"), 16000, 2, true},
        Input{"tone.flac", FfmpegTone("flac", "flac"), 16000, 2, true},
        // No reader of its own: the platform's audio file reader opens it.
        Input{"tone.ogg", FfmpegTone("libvorbis", "ogg"), 16000, 2, true}),
    [](const ::testing::TestParamInfo<Input>& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

// The float samples of a WAV file's data chunk.
std::vector<float> WavFloatSamples(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size;
    memcpy(&size, &bytes[at + 4], 4);
    if (memcmp(&bytes[at], "data", 4) == 0) {
      std::vector<float> samples(std::min<size_t>(size, bytes.size() - at - 8) / 4);
      memcpy(samples.data(), &bytes[at + 8], samples.size() * 4);
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

TEST(Soundtool, DecodesTheSoundOfVideoFilesThroughFfmpeg) {
  struct Case {
    const char* name;
    std::vector<std::string> codecs;
    size_t skippedFrames;  // the decoded sound starts at this frame of ffmpeg's
  } cases[] = {
      {"clip.mp4", {"-c:v", "libx264", "-c:a", "aac"}, 0},
      {"clip.asf", {"-c:v", "wmv2", "-c:a", "wmav2"}, 4},  // the 8200-sample start skip
      {"clip.mkv", {"-c:v", "libx264", "-c:a", "libvorbis"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    std::vector<std::string> make = {"-f",  "lavfi", "-i", "testsrc=size=32x24:rate=25:duration=2",
                                     "-f",  "lavfi", "-i", "sine=frequency=440:duration=2",
                                     "-ac", "2"};
    make.insert(make.end(), c.codecs.begin(), c.codecs.end());
    make.push_back(path);
    ASSERT_TRUE(RunFfmpeg(make));
    const std::string out = TempPath("out.wav");
    ASSERT_EQ(RunSoundtool({"decode", path, out}), 0);
    const std::vector<float> actual = WavFloatSamples(out);
    const std::vector<float> expected = FfmpegFloatSamples(path);
    const size_t from = c.skippedFrames * 2;
    ASSERT_FALSE(expected.empty());
    ASSERT_GE(actual.size() + from, expected.size());
    float worst = 0;
    for (size_t i = from; i < expected.size(); ++i)
      worst = std::max(worst, std::fabs(actual[i - from] - expected[i]));
    EXPECT_LE(worst, 1e-4f);
  }
}

TEST(Soundtool, DecodesDs2FilesAndEditorProjectsLeavingNoTemporaryFile) {
  // A DS2 file of two mode-0 blocks, 12 frames each.
  std::mt19937 random(3);
  const Ds2Mode& mode = *FindDs2Mode(0);
  std::vector<Ds2BlockForTesting> blocks(2);
  for (Ds2BlockForTesting& block : blocks) {
    block.mode = 0;
    block.frameCount = 12;
    for (int f = 0; f < 12; ++f) {
      std::vector<uint8_t> frame = PackDs2Frame(mode, RandomDs2Parameters(mode, random));
      block.payload.insert(block.payload.end(), frame.begin(), frame.end());
    }
  }
  std::string ds2 = TempPath("note.ds2");
  ASSERT_TRUE(WriteFileBytes(ds2, BuildDs2File(1, blocks)));
  std::string out = TempPath("note.wav");
  ASSERT_EQ(RunSoundtool({"decode", ds2, out, "--format", "pcm16"}), 0);
  SoxFileInfo info;
  ASSERT_TRUE(SoxInfo(out, &info));
  EXPECT_EQ(info.rateHz, 12000);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.frames, 24 * 288);
  EXPECT_TRUE(FolderEntries(CachesFolderPath()).empty());

  // A project whose one block file sox makes.
  std::string data = TempPath("talk_data");
  ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((data + "/e00").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((data + "/e00/d00").c_str(), 0700), 0);
  ASSERT_TRUE(RunSox({"-r", "16000", "-n", "-c", "2", "-b", "16", data + "/e00/d00/e0000001.au",
                      "synth", "700s", "sine", "300", "sine", "500"}));
  std::string text =
      "<project projname=\"talk_data\"><wavetrack rate=\"16000\"><waveclip><sequence>"
      "<waveblock start=\"16000\"><simpleblockfile filename=\"e0000001.au\"/></waveblock>"
      "</sequence></waveclip></wavetrack></project>";
  std::string project = TempPath("talk.aup");
  ASSERT_TRUE(WriteFileBytes(project, std::vector<uint8_t>(text.begin(), text.end())));
  ASSERT_EQ(RunSoundtool({"decode", project, out}), 0);
  ASSERT_TRUE(SoxInfo(out, &info));
  EXPECT_EQ(info.rateHz, 16000);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.frames, 16700);
}

// DSS recordings of both codings are read through FFmpeg; an encrypted one is refused with its
// reason and never decoded into noise.
TEST(Soundtool, ReadsDssRecordingsAndRefusesEncryptedOnes) {
  for (const DssFixture& c : kDssFixtures) {
    const std::string dss = TempPath(c.name);
    ASSERT_TRUE(WriteFileBytes(dss, BuildDssFile(c.spec)));
    std::string out;
    ASSERT_EQ(RunSoundtool({"info", dss}, &out), 0) << c.name;
    EXPECT_NE(out.find("rate: " + std::to_string(c.rateHz) + " Hz\n"), std::string::npos)
        << c.name << ": " << out;
    EXPECT_NE(out.find("frames: " + std::to_string(DssFileSamples(c.spec)) + "\n"),
              std::string::npos)
        << c.name << ": " << out;
    const std::string wav = TempPath("dss.wav");
    ASSERT_EQ(RunSoundtool({"decode", dss, wav, "--format", "pcm16"}), 0) << c.name;
    SoxFileInfo info;
    ASSERT_TRUE(SoxInfo(wav, &info)) << c.name;
    EXPECT_EQ(info.rateHz, c.rateHz) << c.name;
    EXPECT_EQ(info.channels, 1) << c.name;
    EXPECT_EQ(info.frames, DssFileSamples(c.spec)) << c.name;
  }
  EXPECT_TRUE(FolderEntries(CachesFolderPath()).empty());

  DssFileSpec encrypted;
  encrypted.marker = "enc";
  const std::string locked = TempPath("locked.dss");
  ASSERT_TRUE(WriteFileBytes(locked, BuildDssFile(encrypted)));
  std::string out, err;
  EXPECT_EQ(RunSoundtool({"info", locked}, &out, &err), 2);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("Cannot open the file \"" + locked + "\" because it is encrypted."),
            std::string::npos)
      << err;
  EXPECT_EQ(RunSoundtool({"decode", locked, TempPath("locked.wav")}), 2);
}

TEST(Soundtool, InfoAndFailures) {
  std::string path = TempPath("in.wav");
  // The rate goes before -n so that the 1000 samples are counted at it.
  ASSERT_TRUE(
      RunSox({"-r", "22050", "-n", "-c", "2", "-b", "16", path, "synth", "1000s", "sine", "300"}));
  std::string out;
  EXPECT_EQ(RunSoundtool({"info", path}, &out), 0);
  EXPECT_EQ(out,
            "format: WAV / WAVE (Waveform Audio)\n"
            "codec: PCM signed 16-bit little-endian\n"
            "rate: 22050 Hz\n"
            "channels: 2\n"
            "frames: 1000\n"
            "duration: 0:00:00.045\n"
            "bit rate: 706 kbit/s\n");

  std::string missing = TempPath("missing.wav");
  out.clear();
  std::string err;
  EXPECT_EQ(RunSoundtool({"info", missing}, &out, &err), 2);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("Check it exists and you have read access"), std::string::npos) << err;
  EXPECT_EQ(RunSoundtool({"decode", missing, TempPath("x.wav")}), 2);
  EXPECT_EQ(RunSoundtool({"decode", TempPath("file.xyz"), TempPath("x.wav")}), 2);
  EXPECT_EQ(RunSoundtool({"decode", path}), 2);
  EXPECT_EQ(RunSoundtool({"transcode", path}), 2);
  EXPECT_EQ(RunSoundtool({"info", path, "--frobnicate=1"}), 2);
  EXPECT_EQ(RunSoundtool({}), 2);
  // An output in a folder that does not exist cannot be made.
  EXPECT_EQ(RunSoundtool({"decode", path, TempPath("no/such/dir/x.wav")}), 2);
}

TEST(Soundtool, InfoOfAnHourLongFileAndOfAnMp3) {
  const std::string hour = TempPath("long.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "1000", "-c", "1", "-b", "8", hour, "synth", "3725.25"}));
  std::string out;
  ASSERT_EQ(RunSoundtool({"info", hour}, &out), 0);
  EXPECT_NE(out.find("frames: 3725250\nduration: 1:02:05.250\n"), std::string::npos) << out;

  const std::string wav = TempPath("tone.wav");
  const std::string mp3 = TempPath("tone.mp3");
  ASSERT_TRUE(RunSox({"-n", "-r", "44100", "-c", "2", wav, "synth", "1", "sine", "300"}));
  ASSERT_EQ(RunTool({"lame", "--quiet", "-b", "64", wav, mp3}), 0);
  out.clear();
  ASSERT_EQ(RunSoundtool({"info", mp3}, &out), 0);
  EXPECT_NE(out.find("codec: MP3 (MPEG audio layer 3)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("bit rate: 64 kbit/s\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("estimated"), std::string::npos) << out;

  // An MP3 without a frame count, too long to count at open (copies of one VBR stream without
  // tags, over 8 MB): its length is an estimate, and says so.
  const std::string bare = TempPath("bare.mp3");
  ASSERT_EQ(RunTool({"lame", "--quiet", "-t", "-V", "0", wav, bare}), 0);
  const std::vector<uint8_t> once = ReadFileBytes(bare);
  std::vector<uint8_t> joined;
  while (joined.size() <= (9u << 20))
    joined.insert(joined.end(), once.begin(), once.end());
  const std::string longMp3 = TempPath("long.mp3");
  ASSERT_TRUE(WriteFileBytes(longMp3, joined));
  out.clear();
  ASSERT_EQ(RunSoundtool({"info", longMp3}, &out), 0);
  EXPECT_NE(out.find(" (estimated)\nduration: "), std::string::npos) << out;
  EXPECT_NE(out.find(" (estimated)\nbit rate: "), std::string::npos) << out;

  // Over 8 MB at a constant bit rate: the length its size gives is the one its "Info" header
  // states, so it is exact (the source's frames, the encoder's delay and padding taken off);
  // without the header it is only an estimate.
  const std::string longWav = TempPath("long32k.wav");
  ASSERT_TRUE(
      RunSox({"-n", "-r", "32000", "-c", "1", "-b", "16", longWav, "synth", "215", "sine", "300"}));
  const struct {
    const char* name;
    std::vector<std::string> lameOptions;
    std::string frames;
  } constant[] = {
      {"cbr.mp3", {}, "frames: 6880000\nduration: 0:03:35.000\n"},
      {"cbr-untagged.mp3", {"-t"}, " (estimated)\nduration: "},
  };
  for (const auto& c : constant) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lame = {"lame", "--quiet", "-b", "320"};
    lame.insert(lame.end(), c.lameOptions.begin(), c.lameOptions.end());
    lame.push_back(longWav);
    lame.push_back(TempPath(c.name));
    ASSERT_EQ(RunTool(lame), 0);
    out.clear();
    ASSERT_EQ(RunSoundtool({"info", TempPath(c.name)}, &out), 0);
    EXPECT_NE(out.find(c.frames), std::string::npos) << out;
  }
}

// The offset of the chunk `id` in a RIFF file, or 0.
size_t ChunkAt(const std::vector<uint8_t>& bytes, const char* id) {
  for (size_t at = 12; at + 8 <= bytes.size();) {
    if (memcmp(&bytes[at], id, 4) == 0)
      return at;
    const size_t length =
        bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | size_t(bytes[at + 7]) << 24;
    at += 8 + length + (length & 1);
  }
  return 0;
}

void Put32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    (*bytes)[at + i] = uint8_t(value >> (8 * i));
}

// A WAV whose "fact" claims 0xFFFFFFF0 samples, 149 hours at 8 kHz.
std::string WithHugeFact(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  const size_t fact = ChunkAt(bytes, "fact");
  EXPECT_NE(fact, 0u) << path;
  if (fact != 0)
    Put32(&bytes, fact + 8, 0xFFFFFFF0u);
  const std::string claiming = path + ".fact.wav";
  EXPECT_TRUE(WriteFileBytes(claiming, bytes));
  return claiming;
}

// A WAV whose samples end on an odd byte, a list right after them without the pad byte.
std::string WithOddSamplesAndAList(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  const size_t data = ChunkAt(bytes, "data");
  EXPECT_NE(data, 0u) << path;
  if (data == 0)
    return path;
  const size_t length = bytes[data + 4] | bytes[data + 5] << 8 | bytes[data + 6] << 16 |
                        size_t(bytes[data + 7]) << 24;
  const size_t odd = (length & 1) ? length : length - 1;
  bytes.resize(data + 8 + odd);
  Put32(&bytes, data + 4, uint32_t(odd));
  const char list[] = "LIST\x10\0\0\0INFOICMT\x04\0\0\0note";
  bytes.insert(bytes.end(), list, list + sizeof list - 1);
  Put32(&bytes, 4, uint32_t(bytes.size() - 8));
  const std::string odder = path + ".odd.wav";
  EXPECT_TRUE(WriteFileBytes(odder, bytes));
  return odder;
}

// Where a file's header only claims how long it is (a "fact" chunk, a packet table, an MP4's
// durations), info counts the frames as a load does, by decoding them: it tells the frames that
// "decode" writes, never the claim.
TEST(Soundtool, InfoCountsTheFramesThatAHeaderOnlyClaims) {
  const std::string tone8k = TempPath("tone8k.wav");
  ASSERT_TRUE(
      RunSox({"-n", "-r", "8000", "-c", "1", "-b", "16", tone8k, "synth", "10", "sine", "300"}));
  const std::string g723 = TempPath("g723.wav");
  ASSERT_TRUE(RunFfmpeg({"-i", tone8k, "-c:a", "g723_1", "-b:a", "6300", g723}));
  const std::string msAdpcm = TempPath("ms.wav");
  ASSERT_TRUE(RunSox({tone8k, "-e", "ms-adpcm", msAdpcm}));
  const std::string alac = TempPath("alac.caf");
  const std::string aac = TempPath("aac.m4a");
  for (const auto& [path, codec] : {std::pair{alac, "alac"}, std::pair{aac, "aac"}}) {
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100:duration=10",
                           "-c:a", codec, path}));
  }
  const std::string files[] = {WithHugeFact(g723), WithHugeFact(msAdpcm),
                               WithOddSamplesAndAList(msAdpcm), alac, aac};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string decoded = file + ".out.wav";
    ASSERT_EQ(RunSoundtool({"decode", file, decoded}), 0);
    const int64_t frames = SoxFrames(decoded);
    ASSERT_GT(frames, 0);
    std::string out;
    ASSERT_EQ(RunSoundtool({"info", file}, &out), 0);
    EXPECT_NE(out.find("\nframes: " + std::to_string(frames) + "\n"), std::string::npos) << out;
  }
}

// Describing a file writes nothing: no folder of the program's data appears.
TEST(Soundtool, InfoWritesNothing) {
  const std::string wav = TempPath("quiet.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", "1", wav, "synth", "0.5", "sine", "300"}));
  const std::string data = std::string(getenv("XDG_DATA_HOME")) + "/Tarvel";
  RunTool({"rm", "-rf", data});
  std::string out;
  ASSERT_EQ(RunSoundtool({"info", wav}, &out), 0);
  EXPECT_NE(out.find("frames: 4000\n"), std::string::npos) << out;
  EXPECT_NE(0, access(data.c_str(), F_OK)) << data << " was made";
}

// The dynamic loader names every library it loads when LD_DEBUG=files is set: describing and
// decoding a WAV loads none of FFmpeg's (not even at start), nor does describing the AIFF, FLAC,
// MP3 and ADPCM WAV files our readers decode; describing a WAV of Microsoft ADPCM, which they
// leave to FFmpeg, does.
TEST(Soundtool, FfmpegIsLoadedOnlyForAFileThatNeedsIt) {
  const std::string wav = TempPath("tone.wav");
  const std::string mp3 = TempPath("tone.mp3");
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", "1", wav, "synth", "1", "sine", "300"}));
  ASSERT_EQ(RunTool({"lame", "--quiet", wav, mp3}), 0);
  const auto loads = [](const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"env", "LD_DEBUG=files", SoundtoolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out, err;
    EXPECT_EQ(RunTool(argv, &out, &err), 0) << err;
    return err;
  };
  std::string err = loads({"info", wav});
  EXPECT_NE(err.find("libc.so"), std::string::npos) << err;  // the log is there
  EXPECT_EQ(err.find("libav"), std::string::npos) << err;
  err = loads({"decode", wav, TempPath("out.wav"), "--format", "pcm16"});
  EXPECT_EQ(err.find("libav"), std::string::npos) << err;
  std::vector<std::string> ours = {mp3};
  const struct {
    const char* name;
    std::vector<std::string> encoding;
  } converted[] = {{"tone.aiff", {}}, {"tone.flac", {}}, {"ima.wav", {"-e", "ima-adpcm"}}};
  for (const auto& c : converted) {
    ours.push_back(TempPath(c.name));
    std::vector<std::string> sox = {wav};
    sox.insert(sox.end(), c.encoding.begin(), c.encoding.end());
    sox.push_back(ours.back());
    ASSERT_TRUE(RunSox(sox)) << c.name;
  }
  for (const std::string& path : ours) {
    err = loads({"info", path});
    EXPECT_NE(err.find("libc.so"), std::string::npos) << path;
    EXPECT_EQ(err.find("libav"), std::string::npos) << path << "\n" << err;
  }
  const std::string adpcm = TempPath("ms.wav");
  ASSERT_TRUE(RunSox({wav, "-e", "ms-adpcm", adpcm}));
  err = loads({"info", adpcm});
  EXPECT_NE(err.find("libavformat"), std::string::npos) << err;
}

// FFmpeg's own complaints about a damaged file go to the program's log, not the terminal.
TEST(Soundtool, FfmpegsLogLinesStayOffTheTerminal) {
  const std::string wav = TempPath("tone.wav");
  const std::string mp3 = TempPath("tone.mp3");
  ASSERT_TRUE(RunSox({"-n", "-r", "44100", "-c", "1", wav, "synth", "1", "sine", "300"}));
  ASSERT_EQ(RunTool({"lame", "--quiet", wav, mp3}), 0);
  std::vector<uint8_t> bytes = ReadFileBytes(mp3);
  for (size_t i = 2000; i < 2400; ++i)
    bytes[i] = uint8_t(i * 7919 >> 3);
  const std::string damaged = TempPath("damaged.mpga");  // opened by the platform reader
  ASSERT_TRUE(WriteFileBytes(damaged, bytes));
  std::string err;
  EXPECT_EQ(RunSoundtool({"decode", damaged, TempPath("out.wav")}, nullptr, &err), 0);
  EXPECT_EQ(err, "");
}

TEST(Soundtool, HelpAndOptionMessages) {
  std::string out, err;
  EXPECT_EQ(RunSoundtool({"--help"}, &out, &err), 0);
  EXPECT_EQ(out.rfind("usage: soundtool info FILE", 0), 0u) << out;
  EXPECT_EQ(err, "");

  const std::string path = TempPath("in.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", "1", path, "synth", "0.1", "sine", "300"}));
  struct Case {
    std::vector<std::string> args;
    std::string message;  // on standard error
  };
  const Case cases[] = {
      {{"--format", "ogg"},
       "soundtool: bad value \"ogg\" for option --format: it takes pcm8, pcm16, pcm24, pcm32, "
       "float, alaw, ulaw, aac, m4a, mp3, amr, aacenc\n"},
      {{"--rate=0"},
       "soundtool: bad value \"0\" for option --rate: it takes a whole number of hertz from 1 to "
       "768000\n"},
      {{"--channels"}, "soundtool: option --channels needs a value: a whole number from 1 to 32\n"},
      {{"--loud=1"}, "soundtool: unknown option \"--loud\" (soundtool --help lists the options)\n"},
      {{"--force=yes"}, "soundtool: option --force takes no value\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"decode", path, TempPath("x.wav")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    err.clear();
    EXPECT_EQ(RunSoundtool(args, nullptr, &err), 2) << c.args[0];
    EXPECT_EQ(err, c.message);
  }
}

// An MP3 without a frame count, encoded at a variable bit rate from audio whose first seconds are
// much quieter or louder than the rest, so that a length measured from its first frames is far off.
TEST(Soundtool, DecodesAVbrMp3WithoutFrameCountToItsTrueEnd) {
  const std::string quiet = TempPath("quiet.wav");
  const std::string loud = TempPath("loud.wav");
  ASSERT_TRUE(
      RunSox({"-n", "-r", "44100", "-c", "1", quiet, "synth", "6", "sine", "440", "vol", "0.001"}));
  ASSERT_TRUE(
      RunSox({"-n", "-r", "44100", "-c", "1", loud, "synth", "6", "whitenoise", "vol", "0.8"}));
  for (bool loudFirst : {true, false}) {
    SCOPED_TRACE(loudFirst ? "loud first" : "quiet first");
    const std::string wav = TempPath("joined.wav");
    ASSERT_TRUE(RunSox({loudFirst ? loud : quiet, loudFirst ? quiet : loud, wav}));
    const std::string mp3 = TempPath("vbr.mp3");
    ASSERT_EQ(RunTool({"lame", "--quiet", "-t", "-V", "2", wav, mp3}), 0);
    const std::string out = TempPath("out.wav");
    ASSERT_EQ(RunSoundtool({"decode", mp3, out}), 0);
    // Every frame the file holds and nothing more: without an encoder tag the output keeps the
    // encoder's delay and padding, less than two MP3 frames.
    const int64_t frames = SoxFrames(out);
    EXPECT_GE(frames, 529200);
    EXPECT_LT(frames, 529200 + 2 * 1152 + 576) << frames;
    // A measure of the first frames' bit rates would be far off; the short file's frames are
    // counted, so that its info tells the length the decode gives.
    std::string info;
    ASSERT_EQ(RunSoundtool({"info", mp3}, &info), 0);
    EXPECT_NE(info.find("frames: " + std::to_string(frames) + "\n"), std::string::npos) << info;
    // The last second is the end of the second part, not silence or the cut-off first part.
    std::vector<float> samples = SoxFloatSamples(out, 32);
    ASSERT_EQ(int64_t(samples.size()), frames);
    double energy = 0;
    for (int64_t i = 529200 - 44100; i < 529200 - 4410; ++i)
      energy += double(samples[size_t(i)]) * samples[size_t(i)];
    const double rms = std::sqrt(energy / (44100 - 4410));
    if (loudFirst)
      EXPECT_LT(rms, 0.01);
    else
      EXPECT_GT(rms, 0.2);
  }
}

TEST(Soundtool, NeverWritesOverItsInput) {
  const std::string path = TempPath("in.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", "1", path, "synth", "0.5", "sine", "300"}));
  const std::vector<uint8_t> original = ReadFileBytes(path);
  const std::string link = TempPath("link.wav");
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  const std::string hard = TempPath("hard.wav");
  ASSERT_EQ(::link(path.c_str(), hard.c_str()), 0);
  for (const std::string& target : {path, link, hard}) {
    std::string err;
    EXPECT_EQ(RunSoundtool({"decode", path, target}, nullptr, &err), 2) << target;
    EXPECT_EQ(
        err, "soundtool: \"" + target + "\" is the input file; name another file for the output\n");
    EXPECT_EQ(ReadFileBytes(path), original);
  }

  // A failed decode leaves an existing output as it was, and no temporary file beside it.
  const std::string cut = TempPath("cut.mp3");
  ASSERT_TRUE(WriteFileBytes(cut, std::vector<uint8_t>(1000, 0x55)));
  const std::string existing = TempPath("existing.wav");
  ASSERT_TRUE(WriteFileBytes(existing, original));
  EXPECT_EQ(RunSoundtool({"decode", cut, existing}), 2);
  EXPECT_EQ(ReadFileBytes(existing), original);
  EXPECT_EQ(RunSoundtool({"decode", path, TempPath("no/such/dir/x.wav")}), 2);
  EXPECT_EQ(RunSoundtool({"decode", path, existing}), 0);
  EXPECT_EQ(SoxFrames(existing), 4000);
  std::string listing;
  ASSERT_EQ(RunTool({"ls", "-A", TempPath("")}, &listing), 0);
  EXPECT_EQ(listing.find(".existing"), std::string::npos) << listing;
}

// The output's permissions: a new file gets read-write for all less the umask (only the user's
// under 077); a replaced file keeps its own; a read-only one is refused, as a copy onto it would
// be, and replaced (still read-only) only with --force.
TEST(Soundtool, ANewOutputFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
  const std::string in = TempPath("in.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", "1", in, "synth", "0.5", "sine", "300"}));
  const std::vector<uint8_t> old(100, 0x11);
  constexpr mode_t kNone = 0;
  struct Case {
    const char* name;
    mode_t existing;  // kNone: no file there
    bool force;
    int status;
    mode_t mode;  // afterwards
  };
  const Case cases[] = {
      {"new.wav", kNone, false, 0, 0600},   {"private.wav", 0600, false, 0, 0600},
      {"shared.wav", 0664, false, 0, 0664}, {"readonly.wav", 0444, false, 2, 0444},
      {"forced.wav", 0444, true, 0, 0444},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = TempPath(c.name);
    if (c.existing != kNone) {
      ASSERT_TRUE(WriteFileBytes(out, old));
      ASSERT_EQ(chmod(out.c_str(), c.existing), 0);
    }
    std::vector<std::string> args = {"decode", in, out};
    if (c.force)
      args.push_back("--force");
    std::string err;
    const mode_t mask = umask(077);  // the tool inherits it
    const int status = RunSoundtool(args, nullptr, &err);
    umask(mask);
    EXPECT_EQ(status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(SoxFrames(out), 4000);
    } else {
      EXPECT_EQ(err, "soundtool: \"" + out + "\" is read-only; --force replaces it\n");
      EXPECT_EQ(ReadFileBytes(out), old);
    }
    struct stat info;
    ASSERT_EQ(stat(out.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
  }
}

// Failures while writing: the tool ends with a message that says why and leaves what was at the
// output path (a file, a link) as it was, with no temporary file beside it.
TEST(Soundtool, AFailedWriteSaysWhyAndKeepsWhatWasThere) {
  const std::string in = TempPath("in.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", "1", in, "synth", "3", "sine", "300"}));
  const std::string dir = TempPath("out");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string kept = dir + "/kept.wav";
  const std::vector<uint8_t> keptBytes(3000, 0x42);
  ASSERT_TRUE(WriteFileBytes(kept, keptBytes));
  const std::string link = dir + "/link.wav";
  ASSERT_EQ(symlink(kept.c_str(), link.c_str()), 0);
  struct Case {
    std::string output;
    std::string format;
  };
  // Past a file-size limit of 2 KB (4 blocks of 512 bytes), in every output format.
  std::vector<Case> cases = {{kept, "float"}, {link, "float"}};
  for (const char* format : {"pcm16", "alaw", "ulaw", "aac", "m4a", "mp3", "amr", "aacenc"})
    cases.push_back({dir + "/new.wav", format});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + " " + c.format);
    std::string err;
    EXPECT_EQ(RunTool({"sh", "-c", "ulimit -f 4; exec \"$0\" decode \"$1\" \"$2\" --format \"$3\"",
                       SoundtoolPath(), in, c.output, c.format},
                      nullptr, &err),
              2);
    EXPECT_EQ(err, "soundtool: cannot write \"" + c.output + "\": File too large\n");
  }
  EXPECT_EQ(ReadFileBytes(kept), keptBytes);
  char target[4096] = {};
  ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0) << "still a link";
  EXPECT_EQ(std::string(target), kept);
  struct stat info;
  EXPECT_NE(lstat((dir + "/new.wav").c_str(), &info), 0);
  std::string listing;
  ASSERT_EQ(RunTool({"ls", "-A", dir}, &listing), 0);
  EXPECT_EQ(listing, "kept.wav\nlink.wav\n");
}

// Only a regular file, or nothing, is replaced by the output; a link is written through to its
// target. What is refused is refused before any decoding, with a message, and stays as it was.
TEST(Soundtool, ReplacesOnlyAFileOrNothing) {
  const std::string in = TempPath("in.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", "1", in, "synth", "0.5", "sine", "300"}));
  const std::string dir = TempPath("paths");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string folder = dir + "/folder.wav";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string fifo = dir + "/fifo.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string target = dir + "/target.wav";
  ASSERT_TRUE(WriteFileBytes(target, std::vector<uint8_t>(100, 1)));
  const std::string link = dir + "/link.wav";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  const std::string broken = dir + "/broken.wav";
  ASSERT_EQ(symlink((dir + "/nowhere.wav").c_str(), broken.c_str()), 0);
  // A device node of its own where the test may make one (as root), else the null device.
  std::string device = dir + "/device.wav";
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    device = "/dev/null";
  struct Case {
    std::string output;
    mode_t kind;          // what stays at the path (lstat)
    std::string message;  // "" when the decode succeeds
  };
  const Case cases[] = {
      {folder, S_IFDIR, "is a folder; name a file for the output"},
      {fifo, S_IFIFO, "is a device, FIFO or socket; only a file is replaced by the output"},
      {device, S_IFCHR, "is a device, FIFO or socket; only a file is replaced by the output"},
      {broken, S_IFLNK, "is a link to a file that does not exist"},
      {link, S_IFLNK, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    std::string err;
    const int status = RunSoundtool({"decode", in, c.output}, nullptr, &err);
    if (c.message.empty()) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(status, 2);
      EXPECT_EQ(err, "soundtool: \"" + c.output + "\" " + c.message + "\n");
    }
    struct stat info;
    ASSERT_EQ(lstat(c.output.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IFMT, c.kind);
  }
  // Through the link the target was replaced; nothing else appeared.
  EXPECT_EQ(SoxFrames(target), 4000);
  std::string listing;
  ASSERT_EQ(RunTool({"ls", "-A", dir}, &listing), 0);
  EXPECT_EQ(listing, device == "/dev/null"
                         ? "broken.wav\nfifo.wav\nfolder.wav\nlink.wav\ntarget.wav\n"
                         : "broken.wav\ndevice.wav\nfifo.wav\nfolder.wav\nlink.wav\ntarget.wav\n");
}

// A FLAC file's declared length holds only as far as its frames: a file cut short gives the sound
// its frames hold, one without a single intact frame is damaged, and no other decoder pads either
// to the declared length.
TEST(Soundtool, DecodesOnlyTheSoundAFlacFileHolds) {
  const std::string wav = TempPath("tone.wav");
  ASSERT_TRUE(
      RunSox({"-n", "-r", "8000", "-c", "2", "-b", "16", wav, "synth", "1.3", "sine", "440"}));
  const std::string flac = TempPath("tone.flac");
  ASSERT_EQ(RunTool({"flac", "-s", "-f", "-b", "4096", wav, "-o", flac}), 0);
  const std::vector<uint8_t> whole = ReadFileBytes(flac);
  struct Case {
    const char* name;
    size_t keep;     // bytes kept from the start
    int64_t frames;  // -1: refused as damaged
  };
  const Case cases[] = {
      {"whole.flac", whole.size(), 10400},
      {"three_quarters.flac", whole.size() * 3 / 4, 4096},  // cut inside its second frame
      {"half.flac", whole.size() / 2, -1},                  // cut inside its first frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = TempPath(c.name);
    ASSERT_TRUE(WriteFileBytes(in, std::vector<uint8_t>(whole.begin(), whole.begin() + c.keep)));
    const std::string out = TempPath("out.wav");
    std::string err;
    const int status = RunSoundtool({"decode", in, out}, nullptr, &err);
    if (c.frames < 0) {
      EXPECT_EQ(status, 2);
      EXPECT_EQ(
          err.rfind("soundtool: Cannot open the file \"" + in + "\" because it is corrupt.\n", 0),
          0u)
          << err;
    } else {
      EXPECT_EQ(status, 0) << err;
      EXPECT_EQ(SoxFrames(out), c.frames);
    }
  }
}

// A length that a header claims is never written as silence: a FLAC file whose STREAMINFO claims
// 2^36 - 1 samples decodes the second its frames hold under every name, a G.726 WAV whose "fact"
// chunk claims 149 hours (a codec that FFmpeg decodes for us) the second it holds, and a Creative
// Voice file whose repeat block asks for 65,535 more passes of its silence block adds only 16 Mi
// samples and says so. The output's size is bounded (2 blocks of 512 bytes short of 40 MB) so
// that a decode that writes on fails.
TEST(Soundtool, WritesOnlyWhatAFileHoldsNotWhatItsHeaderClaims) {
  const std::string wav = TempPath("second.wav");
  ASSERT_TRUE(
      RunSox({"-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "1", "sine", "440"}));
  const std::string flac = TempPath("second.flac");
  ASSERT_EQ(RunTool({"flac", "-s", "-f", wav, "-o", flac}), 0);
  std::vector<uint8_t> claiming = ReadFileBytes(flac);
  // STREAMINFO's 36-bit sample count: the low half of byte 21, then bytes 22 to 25.
  ASSERT_GT(claiming.size(), 26u);
  claiming[21] |= 0x0f;
  std::fill(claiming.begin() + 22, claiming.begin() + 26, 0xff);

  std::vector<uint8_t> voc = {'C', 'r',  'e',  'a', 't',  'i',  'v',  'e', ' ',
                              'V', 'o',  'i',  'c', 'e',  ' ',  'F',  'i', 'l',
                              'e', 0x1a, 0x1a, 0,   0x0a, 0x01, 0x29, 0x11};
  voc.insert(voc.end(), {1, 102, 0, 0, 131, 0});  // 100 samples of 8-bit sound at 8000 Hz
  voc.insert(voc.end(), 100, 0x90);
  voc.insert(voc.end(), {6, 2, 0, 0, 0xfe, 0xff});       // repeat 65,534 more times:
  voc.insert(voc.end(), {3, 3, 0, 0, 0xff, 0xff, 131});  // 65,536 samples of silence
  voc.insert(voc.end(), {7, 1, 0, 0, 0, 0});             // end of the repeat, end of the file
  const int64_t kVocFrames = 100 + (int64_t(1) << 24);
  const std::string g726 = TempPath("g726.wav");
  const int64_t g726Frames = WriteG726WavClaimingForTesting(g726, 0xFFFFFF00u);
  ASSERT_GT(g726Frames, 7000);
  const std::vector<uint8_t> claimingG726 = ReadFileBytes(g726);

  struct Case {
    const char* name;
    const std::vector<uint8_t>& bytes;
    int64_t frames;
    const char* message;
  };
  const Case cases[] = {
      {"claiming.flac", claiming, 16000, nullptr},
      {"claiming.m4a", claiming, 16000, nullptr},
      {"claiming.mka", claiming, 16000, nullptr},
      {"claiming_g726.wav", claimingG726, g726Frames, nullptr},
      {"repeating.voc", voc, kVocFrames, "repeats its sound and silence for longer than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = TempPath(c.name);
    ASSERT_TRUE(WriteFileBytes(in, c.bytes));
    const std::string out = TempPath("out.wav");
    std::string err;
    EXPECT_EQ(
        RunTool({"sh", "-c", "ulimit -f 81918; exec \"$0\" decode \"$1\" \"$2\" --format pcm16",
                 SoundtoolPath(), in, out},
                nullptr, &err),
        0)
        << err;
    EXPECT_EQ(SoxFrames(out), c.frames);
    if (c.message) {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    std::string info;
    EXPECT_EQ(RunSoundtool({"info", in}, &info), 0);
    EXPECT_NE(info.find("frames: " + std::to_string(c.frames) + "\n"), std::string::npos) << info;
  }
}

// A file from which no sound decodes is refused with a message that says so, not written as an
// empty or silent output: an MPEG-4 file whose packets decode to nothing though it says it lasts a
// second, and a WAV file whose empty "data" chunk a list follows (which `info` describes as the
// 0 frames it holds).
TEST(Soundtool, RefusesAFileFromWhichNoSoundDecodes) {
  const std::string mp4 = TempPath("soundless.mp4");
  ASSERT_TRUE(WriteMp4WithPacketsOutOfTimeForTesting(mp4, 0));
  const std::string wav = TempPath("no_samples.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "0.01"}));
  std::vector<uint8_t> bytes = ReadFileBytes(wav);
  ASSERT_EQ(bytes.size(), 44u + 160u);
  // The samples give way to a list of as many bytes; the RIFF size stays right.
  const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 152, 0,   0,   0, 'I', 'N',
                                     'F', 'O', 'I', 'C', 'M', 'T', 140, 0, 0,   0};
  std::fill(bytes.begin() + 40, bytes.begin() + 44, 0);
  std::copy(list.begin(), list.end(), bytes.begin() + 44);
  std::fill(bytes.begin() + 44 + long(list.size()), bytes.end(), 'c');
  ASSERT_TRUE(WriteFileBytes(wav, bytes));
  for (const std::string& in : {mp4, wav}) {
    SCOPED_TRACE(in);
    const std::string out = TempPath("out.wav");
    std::string err;
    EXPECT_EQ(RunSoundtool({"decode", in, out}, nullptr, &err), 2);
    EXPECT_NE(err.find("soundtool: Cannot open the file \"" + in +
                       "\" because no sound can be decoded from it.\n"),
              std::string::npos)
        << err;
    EXPECT_NE(access(out.c_str(), F_OK), 0) << "an output was written";
  }
  // The MPEG-4 file does not even open: neither FFmpeg route makes an empty sound of it.
  std::string info;
  std::string err;
  EXPECT_EQ(RunSoundtool({"info", mp4}, &info, &err), 2) << info;
  EXPECT_NE(err.find("because no sound can be decoded from it"), std::string::npos) << err;
}

// Ctrl-C or SIGTERM during a decode ends the tool as the signal does and removes the hidden
// temporary output it was writing; nothing is left at the output path.
TEST(Soundtool, AnEndingSignalRemovesTheTemporaryOutput) {
  const std::string in = TempPath("long.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", "1", in, "synth", "600", "sine", "300"}));
  const std::string dir = TempPath("signalled");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const std::string out = dir + "/out.mp3";
    const char* argv[] = {SoundtoolPath(), "decode", in.c_str(), out.c_str(),
                          "--format",      "mp3",    nullptr};
    pid_t pid = -1;
    ASSERT_TRUE(sys::SpawnProcess(argv, &pid));
    // Once the temporary output has data, the decode is under way.
    const bool writing = WaitUntil([&] {
      for (const std::string& name : FolderEntries(dir)) {
        struct stat info;
        if (stat((dir + "/" + name).c_str(), &info) == 0 && info.st_size > 0)
          return true;
      }
      return false;
    });
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(writing);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{});
  }
}

TEST(Soundtool, WritesA24BitSourceBackBitForBit) {
  const std::string path = TempPath("in24.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "44100", "-c", "2", "-b", "24", path, "synth", "3", "whitenoise",
                      "vol", "0.99"}));
  const std::string out = TempPath("out24.wav");
  ASSERT_EQ(RunSoundtool({"decode", path, out, "--format", "pcm24"}), 0);
  const std::vector<int32_t> in = SoxSignedSamples(path, 24);
  ASSERT_EQ(in.size(), 264600u);
  EXPECT_EQ(SoxSignedSamples(out, 24), in);
}

TEST(Soundtool, ConvertsRateChannelsAndSpeed) {
  std::string path = TempPath("in.wav");
  ASSERT_TRUE(
      RunSox({"-r", "44100", "-n", "-c", "2", "-b", "16", path, "synth", "44100s", "sine", "440"}));
  struct Case {
    std::vector<std::string> options;
    int rateHz;
    int channels;
    int64_t frames;
  };
  const Case cases[] = {
      {{"--rate", "22050"}, 22050, 2, 22050},
      {{"--channels=1"}, 44100, 1, 44100},
      {{"--rate", "8000", "--channels", "1"}, 8000, 1, 8000},
      {{"--speed", "200"}, 44100, 2, 22050},
      {{"--speed", "150"}, 44100, 2, 29400},  // trunc(44100 / 1.5)
      {{"--speed", "1000"}, 44100, 2, 4410},  // the fast stage
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + (c.options.size() > 1 ? c.options[1] : ""));
    std::string out = TempPath("out.wav");
    std::vector<std::string> args = {"decode", path, out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(RunSoundtool(args), 0);
    SoxFileInfo info;
    ASSERT_TRUE(SoxInfo(out, &info));
    EXPECT_EQ(info.rateHz, c.rateHz);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.frames, c.frames);
  }
  for (const char* bad : {"--rate=0", "--channels=x", "--speed=-5", "--speed"})
    EXPECT_EQ(RunSoundtool({"decode", path, TempPath("x.wav"), bad}), 2) << bad;
}

TEST(Soundtool, WritesEveryOutputFormat) {
  std::string path = TempPath("in.wav");
  ASSERT_TRUE(
      RunSox({"-r", "22050", "-n", "-c", "2", "-b", "16", path, "synth", "2205s", "sine", "440"}));
  for (const char* format : {"pcm8", "pcm16", "pcm24", "pcm32", "float", "alaw", "ulaw"}) {
    SCOPED_TRACE(format);
    std::string out = TempPath(std::string(format) + ".wav");
    ASSERT_EQ(RunSoundtool({"decode", path, out, "--format", format}), 0);
    SoxFileInfo info;
    ASSERT_TRUE(SoxInfo(out, &info));
    EXPECT_EQ(info.rateHz, 22050);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 2205);
  }
  for (const char* format : {"aac", "m4a"}) {
    SCOPED_TRACE(format);
    std::string out = TempPath(std::string("out.") + format);
    ASSERT_EQ(RunSoundtool({"decode", path, out, "--format", format}), 0);
    // ffmpeg decodes what we wrote.
    EXPECT_TRUE(RunFfmpeg({"-i", out, "-f", "null", "-"}));
  }
  EXPECT_EQ(RunSoundtool({"decode", path, TempPath("x.wav"), "--format", "mp9"}), 2);
}

// The compressed formats go through the MP3 writer, our AMR encoder tool and our AAC encoder tool
// (with ADTS headers); ffprobe reads each result.
TEST(Soundtool, EncodesMp3AmrAndAdtsThroughTheCodecComponents) {
  std::string path = TempPath("in.wav");
  ASSERT_TRUE(RunSox({"-r", "22050", "-n", "-c", "2", "-b", "16", path, "synth", "1", "sine", "440",
                      "vol", "0.5"}));
  struct Case {
    const char* format;
    const char* expected;  // ffprobe: codec, rate, channels
    int samplesPerSecond;
  } cases[] = {
      // The default MP3 settings (224 kbit/s) encode below 32 kHz at 44.1 kHz.
      {"mp3", "mp3,44100,2", 2 * 44100},
      {"amr", "amr_nb,8000,1", 8000},
      {"aacenc", "aac,22050,2", 2 * 22050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::string out = TempPath(std::string("out.") + c.format);
    ASSERT_EQ(RunSoundtool({"decode", path, out, "--format", c.format}), 0);
    std::string probe;
    ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries",
                       "stream=codec_name,sample_rate,channels", "-of", "csv=p=0", out},
                      &probe),
              0);
    EXPECT_EQ(probe, std::string(c.expected) + "\n");
    // The whole second is there (each encoder adds a little of its own).
    std::vector<float> decoded = FfmpegFloatSamples(out);
    const double seconds = double(decoded.size()) / c.samplesPerSecond;
    EXPECT_GE(seconds, 0.99);
    EXPECT_LT(seconds, 1.2);
  }
  std::vector<uint8_t> amr = ReadFileBytes(TempPath("out.amr"));
  ASSERT_GE(amr.size(), 6u);
  EXPECT_EQ(std::string(amr.begin(), amr.begin() + 6), "#!AMR\n");
}

}  // namespace
}  // namespace tarvel::test
