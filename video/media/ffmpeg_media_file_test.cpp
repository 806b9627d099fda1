// The FFmpeg media file's sound side over files made by ffmpeg and sox: the choice of the sound
// stream, FFmpeg's decoders, and the codec components reached when FFmpeg's decoder is hidden.
#include "video/media/ffmpeg_media_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/components/system_components.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/support/tool_folder_for_testing.h"
#include "video/ffmpeg/ffmpeg_library.h"
#include "video/media/ffmpeg_decoder_setup.h"

namespace {

using tarvel::test::ReadFileText;
using tarvel::test::RunFfmpeg;
using tarvel::test::RunSox;
using tarvel::test::TempPath;
using tarvel::test::ToolFolder;

// One second of a 440 Hz tone in `name`, encoded with `codecArgs`.
std::string MakeSound(const std::string& name, const std::vector<std::string>& codecArgs) {
  const std::string path = TempPath(name);
  // The sine source has no end of its own, so "-t 1" bounds it. "-ac 2" makes the sound stereo, on
  // which the MP3 skip and the channel checks below rely.
  std::vector<std::string> args = {"-f", "lavfi", "-i",  "sine=frequency=440:sample_rate=44100",
                                   "-t", "1",     "-ac", "2"};
  // The codec arguments go after the common ones and before the output path, so that FFmpeg
  // applies them to the output, as with the "-ar 48000" of some cases.
  args.insert(args.end(), codecArgs.begin(), codecArgs.end());
  args.push_back(path);
  // A failed encode marks the test as failed but still returns the path, so the caller goes on and
  // its own checks fail as well.
  EXPECT_TRUE(RunFfmpeg(args)) << name;
  return path;
}

// Made in two steps: FFmpeg writes a mono WAV file at 8000 Hz, the rate of AMR-NB, and sox encodes
// it.
std::string MakeAmr() {
  const std::string wav = TempPath("voice.wav");
  EXPECT_TRUE(
      RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=8000", "-t", "1", wav}));
  const std::string path = TempPath("voice.amr");
  EXPECT_TRUE(RunSox({wav, "-t", "amr-nb", path}));
  return path;
}

// Hides FFmpeg's decoder of one codec for the life of the object.
class HiddenDecoder {
 public:
  // The hiding is global and holds one codec at a time, so these objects must not be nested.
  // Create one before the code under test looks for its decoder.
  explicit HiddenDecoder(AVCodecID codec) { HideFfmpegDecoderForTesting(codec); }
  ~HiddenDecoder() { HideFfmpegDecoderForTesting(AV_CODEC_ID_NONE); }
};

LCountedPtr<FfmpegMediaFile> OpenFile(const std::string& path) {
  auto file = MakeCounted<FfmpegMediaFile>();
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_TRUE(file->Open(path.c_str())) << path;
  return file;
}

TEST(FfmpegMediaFile, FindAudioStreamByIdByCountOrBest) {
  // Track ids [video 3, audio 7 (mono), audio 1 (stereo)].
  const std::string path = TempPath("tracks.mp4");
  // The "-map" order fixes the stream indexes 0, 1 and 2, while "-streamid" gives them the ids 3,
  // 7 and 1. No id equals its own index, so returning an id in place of an index would show.
  ASSERT_TRUE(RunFfmpeg({"-f",
                         "lavfi",
                         "-i",
                         "testsrc=size=32x24:rate=25:duration=0.4",
                         "-f",
                         "lavfi",
                         "-i",
                         "sine=frequency=440:duration=0.4",
                         "-f",
                         "lavfi",
                         "-i",
                         "sine=frequency=880:duration=0.4",
                         "-map",
                         "0",
                         "-map",
                         "1",
                         "-map",
                         "2",
                         "-ac:1",
                         "1",
                         "-ac:2",
                         "2",
                         "-streamid",
                         "0:3",
                         "-streamid",
                         "1:7",
                         "-streamid",
                         "2:1",
                         "-use_stream_ids_as_track_ids",
                         "1",
                         "-c:v",
                         "mpeg4",
                         "-c:a",
                         "aac",
                         path}));
  auto file = OpenFile(path);
  AVFormatContext* format = file->GetFormatContext();
  ASSERT_EQ(format->nb_streams, 3u);
  // Makes sure that the ids survived writing and reading the file; without them the lookups by id
  // below would prove nothing.
  ASSERT_EQ(format->streams[2]->id, 1);
  // The expected value comes from the same FFmpeg call that FindAudioStream makes, so the test
  // does not depend on how FFmpeg ranks the two audio streams.
  const int best = FfmpegLibrary::Instance()->api.av_find_best_stream(
      format, AVMEDIA_TYPE_AUDIO, -1, FindBestVideoStream(format), nullptr, 0);
  struct Case {
    int choice;
    int expected;
  } cases[] = {
      {1, 2},              // by id
      {7, 1},     {0, 1},  // no stream has id 0: the first complete audio stream by count
      {5, 1},              // neither id nor count: the first complete one
      {-1, best},
  };
  // Choice 0 traced: the first pass finds no id 0, then the second meets the audio stream at index
  // 1 with the count still 0 and returns 1. Choice 5 runs through both passes and falls back to
  // the first complete stream, also 1.
  for (const Case& c : cases)
    EXPECT_EQ(file->FindAudioStream(c.choice, true), c.expected) << c.choice;

  // A file without sound has none to find.
  const std::string silent = TempPath("silent.mp4");
  ASSERT_TRUE(RunFfmpeg(
      {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25:duration=0.2", "-c:v", "mpeg4", silent}));
  auto none = OpenFile(silent);
  EXPECT_EQ(none->FindAudioStream(-1, true), -1);
  // Without requireComplete the fallback to any audio stream applies too, and a file with only
  // video still gives -1.
  EXPECT_EQ(none->FindAudioStream(1, false), -1);
  char name[260];
  EXPECT_FALSE(none->CheckStreamDecoder(-1, name));
}

TEST(FfmpegMediaFile, FfmpegDecodesEveryCommonSoundCodecItself) {
  // Each file is opened as a user's would be, with no decoder hidden, so the component road must
  // stay unused throughout.
  const std::pair<std::string, int64_t> files[] = {
      // with the samples to drop at the start of the sound
      {MakeSound("aac.m4a", {"-c:a", "aac"}), 0},
      {MakeSound("mp3.mp3", {"-c:a", "libmp3lame"}), 2210},  // 1105 for each of 2 channels
      {MakeSound("opus.opus", {"-c:a", "libopus", "-ar", "48000"}), 0},
      {MakeSound("vorbis.ogg", {"-c:a", "libvorbis"}), 0},
      {MakeSound("wma.wma", {"-c:a", "wmav2"}), 8200},
      {MakeSound("ac3.ac3", {"-c:a", "ac3"}), 0},
      {MakeAmr(), 0},
  };
  for (const auto& [path, startSkip] : files) {
    auto file = OpenFile(path);
    // The old text shows that CheckStreamDecoder clears the name even when no component is needed.
    char name[260] = "left over";
    // The count is shared by the whole process, so the test compares with the value before rather
    // than with a fixed number.
    const int32_t before = GetFfmpegOpenCodecCount();
    EXPECT_TRUE(file->CheckStreamDecoder(-1, name)) << path;
    EXPECT_STREQ(name, "") << path;
    EXPECT_NE(file->GetSoundContext(), nullptr) << path;
    EXPECT_EQ(GetFfmpegOpenCodecCount(), before + 1) << path;
    EXPECT_FALSE(file->CheckStreamDecoder(-1, name)) << "a decoder is already open";
    // Reuses the decoder that CheckStreamDecoder opened. The start skip checked below is known
    // only after this call, as it needs the stream index and channel count.
    LSoundSource sound = file->OpenSoundStream(-1);
    EXPECT_EQ(sound.Get()->GetStatus(), kSourceUsable) << path;
    EXPECT_EQ(sound.Get()->GetRate(), file->GetSampleRate()) << path;
    EXPECT_EQ(file->GetComponentDecoder(), nullptr) << path;
    EXPECT_EQ(file->GetAudioStartSkip(), startSkip) << path;
    // The source holds a reference to the file, so both must be released before the file is
    // destroyed and its decoder closed.
    sound = LSoundSource();
    file = LCountedPtr<FfmpegMediaFile>();
    EXPECT_EQ(GetFfmpegOpenCodecCount(), before) << "closing the file closes its decoder";
  }
}

TEST(FfmpegMediaFile, StereoAacOpensAtItsRateAndLayout) {
  auto file = OpenFile(MakeSound("tone.m4a", {"-c:a", "aac"}));
  LSoundSource sound = file->OpenSoundStream(-1);
  EXPECT_EQ(sound.Get()->GetStatus(), kSourceUsable);
  EXPECT_EQ(sound.Get()->GetRate(), 44100);
  EXPECT_EQ(sound.Get()->GetChannels(), 2);
  // The amplitude is the default that OpenSoundStream gives its sources, not something read from
  // the file.
  EXPECT_EQ(sound.Get()->GetMaxAmplitude(), 16.0f);
  EXPECT_EQ(file->GetChannelLayout(), uint64_t(AV_CH_LAYOUT_STEREO));
  EXPECT_EQ(file->GetSoundStreamIndex(), 0);
}

TEST(FfmpegMediaFile, WithoutFfmpegsDecoderTheCodecComponentTakesOver) {
  struct Case {
    std::string path;
    AVCodecID codec;
    const char* component;
    int32_t rate;
    uint8_t channels;
    uint64_t layout;
    // What the component was started with, one argument to a line, as ToolFolder's Arguments
    // returns it.
    const char* arguments;
  } cases[] = {
      // The AudioSpecificConfig 0x12 0x10: object type 2 (AAC LC) at 44100 Hz.
      {MakeSound("c.m4a", {"-c:a", "aac"}), AV_CODEC_ID_AAC, "aacdec3", 44100, 2,
       AV_CH_LAYOUT_STEREO, "-s\n44100\n-l\n2\n-d\n-w\n-\n"},
      {MakeSound("c.ac3", {"-c:a", "ac3", "-ar", "48000"}), AV_CODEC_ID_AC3, "a52dec3", 48000, 2,
       AV_CH_LAYOUT_STEREO, "-o\nraw\n"},
      {MakeAmr(), AV_CODEC_ID_AMR_NB, "amrdec2", 8000, 1, AV_CH_LAYOUT_MONO, "-x\n-\n-\n"},
  };
  for (const Case& c : cases) {
    // Hidden before the file is opened and until the end of this round, so neither
    // CheckStreamDecoder nor OpenSoundStream can get FFmpeg's decoder.
    HiddenDecoder hidden(c.codec);
    ToolFolder tools;
    auto file = OpenFile(c.path);
    // StartComponentDecoder takes the rate and object type from these two bytes, so the AAC case
    // is only meaningful if the encoder wrote them as expected.
    if (c.codec == AV_CODEC_ID_AAC) {
      const AVCodecParameters* parameters = file->GetFormatContext()->streams[0]->codecpar;
      ASSERT_GE(parameters->extradata_size, 2);
      EXPECT_EQ(parameters->extradata[0], 0x12);
      EXPECT_EQ(parameters->extradata[1], 0x10);
    }
    char name[260];
    EXPECT_TRUE(file->CheckStreamDecoder(-1, name)) << c.component;
    EXPECT_STREQ(name, c.component);
    // Naming a component starts nothing, so there is still no decoder and OpenSoundStream has to
    // begin from the start.
    EXPECT_EQ(file->GetSoundContext(), nullptr);

    // Not installed: no sound.
    EXPECT_EQ(file->OpenSoundStream(-1).Get()->GetStatus(), kSourceSilent) << c.component;
    tools.Install(c.component, "cat >/dev/null");
    LSoundSource sound = file->OpenSoundStream(-1);
    EXPECT_EQ(sound.Get()->GetStatus(), kSourceUsable) << c.component;
    EXPECT_EQ(sound.Get()->GetRate(), c.rate) << c.component;
    EXPECT_EQ(sound.Get()->GetChannels(), c.channels) << c.component;
    EXPECT_EQ(file->GetChannelLayout(), c.layout) << c.component;
    // ASSERT, because the lines that follow use the pointer.
    ASSERT_NE(file->GetComponentDecoder(), nullptr);
    EXPECT_TRUE(file->GetComponentDecoder()->GetProcess()->IsRunning());
    file->GetComponentDecoder()->GetProcess()->Close();
    EXPECT_EQ(tools.Arguments(c.component), c.arguments) << c.component;
  }
}

TEST(FfmpegMediaFile, CodecsWithoutAComponentFailWhenFfmpegCannotDecode) {
  // MP3 has no entry in the switches that pick a component, so hiding FFmpeg's decoder leaves no
  // way to decode it.
  HiddenDecoder hidden(AV_CODEC_ID_MP3);
  auto file = OpenFile(MakeSound("hidden.mp3", {"-c:a", "libmp3lame"}));
  char name[260];
  EXPECT_FALSE(file->CheckStreamDecoder(-1, name));
  // The buffer was not initialised, so the empty string shows that the name is cleared on the
  // failing path too.
  EXPECT_STREQ(name, "");
  EXPECT_EQ(file->OpenSoundStream(-1).Get()->GetStatus(), kSourceSilent);
}

}  // namespace
