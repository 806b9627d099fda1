// Runs `soundtool play` on the virtual output device, which writes what it plays to a WAV file,
// and on a real sound card when the machine has one.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "audio/formats/wav_reader.h"
#include "audio/playback/ca_ring_buffer.h"
#include "platform/coreaudio/hardware_alsa.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

int RunSoundtool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {SoundtoolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunTool(argv);
}

TEST(SoundtoolPlay, PlaysTheWholeFileOnTheVirtualDeviceAndExits) {
  const std::string tone = TempPath("tone.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "22050", "-c", "1", "-b", "16", tone, "synth", "0.3", "sine",
                      "440", "vol", "0.5"}));
  const std::string capture = TempPath("played.wav");
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  setenv("TARVEL_VIRTUAL_AUDIO_WAV", capture.c_str(), 1);
  ASSERT_EQ(0, RunSoundtool({"play", tone}));

  // The device plays both of its channels from the mono file, as 32-bit integers.
  LSoundSource decoded = OpenWavFile(tone.c_str());
  ASSERT_EQ(6615, decoded->GetLength());
  std::vector<float> source(6615);
  decoded->Read(source.data(), 6615);
  std::vector<int32_t> played = SoxSignedSamples(capture, 32);
  size_t first = 0;  // the device may have played silence before the first period arrived
  while (first + 1 < played.size() && played[first] == 0 && played[first + 1] == 0)
    first += 2;
  first -= first % 2;
  ASSERT_GE(played.size(), first + 2 * source.size());
  size_t sourceFirst = 0;
  while (source[sourceFirst] == 0)
    ++sourceFirst;
  for (size_t i = sourceFirst; i < source.size(); ++i) {
    const int32_t expected = LCARingBuffer::ToInt32(source[i]);
    const size_t frame = first + 2 * (i - sourceFirst);
    ASSERT_EQ(expected, played[frame]) << "frame " << i;
    ASSERT_EQ(expected, played[frame + 1]) << "frame " << i;
  }
}

TEST(SoundtoolPlay, RefusesAFileItCannotRead) {
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  EXPECT_EQ(2, RunSoundtool({"play", TempPath("missing.wav")}));
  EXPECT_EQ(2, RunSoundtool({"play", TempPath("tone.xyz")}));
}

TEST(SoundtoolPlay, PlaysAToneOnARealSoundCard) {
  if (!coreaudio::AlsaHardware::DefaultPlaybackOpens())
    GTEST_SKIP() << "no sound card: ALSA's default playback device does not open";
  const std::string tone = TempPath("tone.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "0.5", "sine",
                      "660", "vol", "0.1"}));
  setenv("TARVEL_AUDIO_BACKEND", "alsa", 1);
  EXPECT_EQ(0, RunSoundtool({"play", tone}));
}

}  // namespace
}  // namespace tarvel::test
