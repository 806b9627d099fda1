// The audio engine's FFmpeg route over this subsystem's media files: which files reach it, and
// that what it writes is ffmpeg's own decoding.
#include "video/media/ffmpeg_video_decoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "audio/open/open_sound_file.h"
#include "audio/open/open_sound_file_fakes_for_testing.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::FakeComponents;
using tarvel::test::FfmpegFloatSamples;
using tarvel::test::RunFfmpeg;
using tarvel::test::TempPath;

// The real decoder, counting the media files it makes.
class CountingDecoder : public FfmpegVideoDecoder {
 public:
  FfmpegAudioMedia* CreateMediaFile() override {
    ++made;
    return FfmpegVideoDecoder::CreateMediaFile();
  }
  std::atomic<int> made{0};
};

std::string MakeTone(const std::string& name, const std::vector<std::string>& codec) {
  const std::string path = TempPath(name);
  std::vector<std::string> args = {"-f",  "lavfi", "-i", "sine=frequency=440:duration=1",
                                   "-ac", "2"};
  // ffmpeg applies options to the next file named, so the codec arguments must stand after the
  // input and before the output path.
  args.insert(args.end(), codec.begin(), codec.end());
  args.push_back(path);
  // An ASSERT would not compile in a function that returns a value, so a failed run is recorded
  // and the path is returned anyway.
  EXPECT_TRUE(RunFfmpeg(args)) << name;
  return path;
}

std::vector<float> ReadSource(const LSoundSource& sound) {
  LSoundSourceBase* source = sound.Get();
  // Length counts frames and the buffer holds interleaved samples: 44100 stereo frames need 88200
  // floats.
  std::vector<float> samples(size_t(source->GetLength()) * source->GetChannels());
  source->Read(samples.data(), source->GetLength());
  return samples;
}

// The services point into this object, so it must outlive their use.
struct Route {
  FakeComponents components;
  CountingDecoder decoder;
  OpenSoundServices Services() {
    OpenSoundServices services;
    services.components = &components;
    services.ffmpeg = &decoder;
    return services;
  }
};

TEST(FfmpegVideoDecoder, FilesWithoutAnotherDecoderTakeTheFfmpegRoute) {
  struct Case {
    std::string path;
    size_t skippedFrames;  // ours starts at this frame of ffmpeg's
  } cases[] = {
      {MakeTone("tone.wma", {"-c:a", "wmav2"}), 4},
      {MakeTone("tone.ogg", {"-c:a", "libvorbis"}), 0},
      {MakeTone("tone.opus", {"-c:a", "libopus"}), 0},
  };
  for (const Case& c : cases) {
    // A fresh route for each file starts the decoder's count at zero, which lets the check below
    // expect exactly one.
    Route route;
    LSoundSource sound;
    ASSERT_EQ(OpenSoundFileWith(route.Services(), &sound, c.path.c_str(), nullptr, true, ""), 0)
        << c.path;
    EXPECT_EQ(route.decoder.made, 1) << c.path;
    const std::vector<float> expected = FfmpegFloatSamples(c.path);
    const std::vector<float> actual = ReadSource(sound);
    // Two channels make 4 skipped frames 8 samples, so actual[0] is compared with expected[8].
    const size_t from = c.skippedFrames * 2;
    // Keeps the index in the loop below within `actual`. Adding `from` here, instead of
    // subtracting it from the other side, avoids unsigned wraparound. Extra samples at the end of
    // `actual` are allowed and not compared.
    ASSERT_GE(actual.size() + from, expected.size()) << c.path;
    float worst = 0;
    for (size_t i = from; i < expected.size(); ++i)
      worst = std::max(worst, std::fabs(actual[i - from] - expected[i]));
    // The tolerance is a little over three steps of 16-bit sound (1/32768 each).
    EXPECT_LE(worst, 1e-4f) << c.path;
  }
}

TEST(FfmpegVideoDecoder, PluginsComeFirstAndMpeg4SoundStaysWithThePlatformReader) {
  // The Ogg plug-in stand-in writes a WAV of a quarter second of silence.
  const std::string silence = TempPath("silence.wav");
  ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "0.25", silence}));
  const std::string plugin = TempPath("oggdec3x64");
  // The script ignores its input and copies the silence to its second argument. The temporary
  // stream closes at the end of the statement, so the file is complete before it is used.
  std::ofstream(plugin) << "#!/bin/sh\ncp '" << silence << "' \"$2\"\n";
  // Without the execute bit the script could not be run as a program.
  chmod(plugin.c_str(), 0755);

  Route withPlugin;
  withPlugin.components.installed["oggdec3x64"] = plugin;
  LSoundSource sound;
  const std::string ogg = MakeTone("tone.ogg", {"-c:a", "libvorbis"});
  ASSERT_EQ(OpenSoundFileWith(withPlugin.Services(), &sound, ogg.c_str(), nullptr, true, ""), 0);
  EXPECT_EQ(withPlugin.decoder.made, 0);
  EXPECT_EQ(sound.Get()->GetRate(), 8000);
  EXPECT_EQ(sound.Get()->GetLength(), 2000);

  Route plain;
  const std::string m4a = MakeTone("tone.m4a", {"-c:a", "aac"});
  ASSERT_EQ(OpenSoundFileWith(plain.Services(), &sound, m4a.c_str(), nullptr, true, ""), 0);
  // The decoder is on offer here too, so zero shows that the file was opened without it.
  EXPECT_EQ(plain.decoder.made, 0);
  EXPECT_EQ(sound.Get()->GetRate(), 44100);
}

}  // namespace
