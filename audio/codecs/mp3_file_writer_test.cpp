// The MP3 writer: its settings, the encoder set-up on a recording function table, its failures and
// finish step, and real encodes through Debian's LAME library read back by ffprobe and mpg123.

#include "audio/codecs/mp3_file_writer.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/codecs/lame_double_for_testing.h"
#include "core/files/file_lock.h"
#include "core/settings/settings_registry.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/child_lock_holder_for_testing.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// The other fields keep the struct's defaults (high quality on, channel mode 4), and the expected
// call logs below depend on them.
Mp3EncoderSettings Cbr(int kbps) {
  Mp3EncoderSettings s;
  s.cbrBitRateKbps = uint16_t(kbps);
  return s;
}

Mp3EncoderSettings Vbr(int minKbps, int maxKbps) {
  Mp3EncoderSettings s;
  s.constantBitRate = 0;
  s.vbrMinBitRateKbps = uint16_t(minKbps);
  s.vbrMaxBitRateKbps = uint16_t(maxKbps);
  return s;
}

// Interleaved tone at half amplitude. Channel 0 sounds at 440 Hz and channel 1 at 550 Hz, so the
// two carry different signals.
std::vector<float> Sine(int rateHz, int channels, int frames) {
  std::vector<float> samples(size_t(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples[size_t(i) * channels + c] = 0.5f * std::sin(2 * M_PI * (440 + 110 * c) * i / rateHz);
  return samples;
}

TEST(Mp3EncoderSettings, LoadReadsTheGroupWithItsDefaults) {
  // Has to come before the first SetUserString, because it expects the values of a group in which
  // nothing is stored.
  Mp3EncoderSettings defaults = Mp3EncoderSettings::Load();
  EXPECT_EQ(defaults.constantBitRate, 1);
  EXPECT_EQ(defaults.cbrBitRateKbps, 224);
  EXPECT_EQ(defaults.highQuality, 1);
  EXPECT_EQ(defaults.vbrMinBitRateKbps, 32);
  EXPECT_EQ(defaults.vbrMaxBitRateKbps, 320);
  EXPECT_EQ(defaults.vbrQuality, 3);
  EXPECT_EQ(defaults.errorProtection, 0);
  EXPECT_EQ(defaults.channelMode, 4);
  EXPECT_EQ(defaults.abrBitRateKbps, 224);

  const char* group = Mp3EncoderSettings::kGroup;
  SettingsRegistry::SetUserString(group, "ConstantBitRate", "0");
  // The two flag readers differ on purpose: an empty text leaves HighQuality on, while
  // ErrorProtection needs some text that does not start with 0.
  SettingsRegistry::SetUserString(group, "HighQuality", "");
  SettingsRegistry::SetUserString(group, "ErrorProtection", "yes");
  SettingsRegistry::SetUserString(group, "CBRBitRate", "96");
  SettingsRegistry::SetUserString(group, "VBRMinBitRate", "8");
  // Exactly the smallest maximum that lifts the minimum; the second round stores 160, the largest
  // that does not.
  SettingsRegistry::SetUserString(group, "VBRMaxBitRate", "161");
  Mp3EncoderSettings read = Mp3EncoderSettings::Load();
  EXPECT_EQ(read.constantBitRate, 0);
  EXPECT_EQ(read.highQuality, 1);
  EXPECT_EQ(read.errorProtection, 1);
  EXPECT_EQ(read.cbrBitRateKbps, 96);
  EXPECT_EQ(read.vbrMinBitRateKbps, 32);  // lifted under a maximum of 161 or more

  // The minimum of 8 is still stored from the first round, so it shows through once the lift no
  // longer applies.
  SettingsRegistry::SetUserString(group, "VBRMaxBitRate", "160");
  SettingsRegistry::SetUserString(group, "ErrorProtection", "0");
  read = Mp3EncoderSettings::Load();
  EXPECT_EQ(read.vbrMinBitRateKbps, 8);
  EXPECT_EQ(read.errorProtection, 0);
}

TEST(Mp3FileWriter, OutputRateFollowsInputRateAndBitRates) {
  // Three paths as examples: 16000 with VBR 32 to 320 leaves by the early return, as 320 is at
  // least 161. 8000 at CBR 128 passes the snapping unchanged and is lifted to 22050 by the last
  // rule. 22050 with VBR 8 to 160 stays, because the rule for low minimums only touches rates
  // above 22050.
  struct Case {
    int32_t input;
    Mp3EncoderSettings settings;
    int32_t expected;
  } cases[] = {
      {40000, Cbr(128), 44100},    {16000, Vbr(32, 320), 44100}, {12000, Cbr(64), 11025},
      {96000, Cbr(128), 48000},    {47999, Cbr(128), 44100},     {44101, Cbr(128), 44100},
      {32001, Cbr(128), 44100},    {31999, Cbr(128), 32000},     {24000, Cbr(128), 24000},
      {23999, Cbr(64), 22050},     {16001, Cbr(64), 22050},      {16000, Cbr(64), 16000},
      {11024, Cbr(64), 11025},     {8000, Cbr(64), 8000},        {7000, Cbr(64), 8000},
      {8000, Cbr(128), 22050},     {48000, Cbr(24), 22050},      {48000, Vbr(8, 128), 22050},
      {22050, Vbr(8, 160), 22050},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Mp3FileWriter::ChooseOutputRate(c.input, c.settings), c.expected) << c.input;
}

// The recording table logs calls with their arguments, so comparing the whole text pins the order
// of the set-up as well as its values. A setter added to or moved within SetUp needs the expected
// logs changed too.
TEST(Mp3FileWriter, SetsUpTheEncoderThroughItsTable) {
  struct Case {
    uint8_t channels;
    int32_t rate;
    Mp3EncoderSettings settings;
    const char* calls;
    int32_t outputRate;
  };
  // 12000 Hz at CBR 192 ends at 44100 because 192 is at least 161, and the ratio is 1411.2 / 192 =
  // 7.35. With high quality off, the quality passed on is 5.
  Mp3EncoderSettings joint = Cbr(192);
  joint.channelMode = 1;
  joint.highQuality = 0;
  // Covers the VBR branch, whose log has neither a bit rate query nor a compression ratio, since
  // both belong to CBR.
  Mp3EncoderSettings midSide = Vbr(64, 256);
  midSide.channelMode = 2;
  midSide.errorProtection = 1;
  // In the CBR logs the bit rate query is followed directly by lame_set_VBR=0: the double reports
  // no positive bit rate, so SetUp restates no ratio before it.
  const Case cases[] = {
      // Mono at CBR 64: twice the rate against the stereo CD ratio, mode 3.
      {1, 44100, Cbr(64),
       "lame_init;lame_set_num_channels=1;lame_set_force_ms=0;lame_set_mode=3;lame_get_brate;"
       "lame_set_VBR=0;lame_set_compression_ratio=11.025;lame_set_brate=128;lame_set_quality=2;"
       "lame_set_error_protection=0;lame_set_in_samplerate=44100;lame_set_out_samplerate=44100;"
       "lame_init_params;",
       44100},
      // Six channels are encoded as two; a channel mode above 3 is stereo (0).
      {6, 40000, Cbr(128),
       "lame_init;lame_set_num_channels=2;lame_set_force_ms=0;lame_set_mode=0;lame_get_brate;"
       "lame_set_VBR=0;lame_set_compression_ratio=11.025;lame_set_brate=128;lame_set_quality=2;"
       "lame_set_error_protection=0;lame_set_in_samplerate=44100;lame_set_out_samplerate=44100;"
       "lame_init_params;",
       44100},
      {2, 12000, joint,
       "lame_init;lame_set_num_channels=2;lame_set_force_ms=0;lame_set_mode=1;lame_get_brate;"
       "lame_set_VBR=0;lame_set_compression_ratio=7.35;lame_set_brate=192;lame_set_quality=5;"
       "lame_set_error_protection=0;lame_set_in_samplerate=44100;lame_set_out_samplerate=44100;"
       "lame_init_params;",
       44100},
      // Mode 2 forces mid/side and leaves the mode to the library.
      {2, 16000, midSide,
       "lame_init;lame_set_num_channels=2;lame_set_force_ms=1;lame_set_VBR=4;"
       "lame_set_VBR_min_bitrate_kbps=64;lame_set_VBR_max_bitrate_kbps=256;lame_set_VBR_q=3;"
       "lame_set_error_protection=1;lame_set_in_samplerate=44100;lame_set_out_samplerate=44100;"
       "lame_init_params;",
       44100},
  };
  for (const Case& c : cases) {
    // The log is shared, and the sink of the previous round adds its flush and close calls when it
    // is destroyed, after the checks of that round.
    LameCallLog().clear();
    LSoundSink sink =
        MakeSink<Mp3FileWriter>(RecordingLameFunctions(), nullptr, c.settings, c.rate, c.channels);
    EXPECT_EQ(LameCallLog(), c.calls);
    EXPECT_EQ(sink->GetRate(), c.outputRate);
    EXPECT_EQ(sink->GetChannels(), std::min<int>(c.channels, 2));
    EXPECT_FALSE(sink->HasError());
  }
}

TEST(Mp3FileWriter, WritesTheFileAndFlushesInTheFinishStep) {
  std::string path = TempPath("double.mp3");
  WriteFileText(path, "older and longer content");
  std::vector<float> mono = Sine(44100, 1, 1000);
  {
    LameCallLog().clear();
    LSoundSink sink =
        MakeSink<Mp3FileWriter>(RecordingLameFunctions(), path.c_str(), Cbr(64), 44100, 1);
    // The double returns one byte for ten frames, rounded down, and 50 bytes for a flush. So 5
    // frames give nothing, and the 1000 below give 100 bytes.
    sink->Write(mono.data(), 5);  // no bytes from the encoder: not counted
    sink->Write(mono.data(), 1000);
    EXPECT_EQ(sink->GetFramesWritten(), 1000);
    EXPECT_EQ(ReadFileBytes(path).size(), 100u);  // truncated at the start, then 1000 / 10
    ASSERT_TRUE(FinishSink(sink));
    EXPECT_EQ(ReadFileBytes(path).size(), 150u);  // the flush
    EXPECT_NE(LameCallLog().find("lame_close;"), std::string::npos);
    // Emptied so that the second finish is seen alone: an empty log afterwards proves that it
    // neither flushes nor closes the encoder again.
    LameCallLog().clear();
    EXPECT_TRUE(FinishSink(sink));  // once only
    EXPECT_EQ(LameCallLog(), "");
  }
  // Without a finish the destructor flushes and closes.
  {
    LSoundSink sink =
        MakeSink<Mp3FileWriter>(RecordingLameFunctions(), path.c_str(), Cbr(64), 44100, 1);
    // 200 frames give 20 bytes and the destructor's flush 50. A result of 70, less than the 150
    // bytes left by the first sink, also shows that opening truncates.
    sink->Write(mono.data(), 200);
  }
  EXPECT_EQ(ReadFileBytes(path).size(), 70u);
}

TEST(Mp3FileWriter, FailuresReachTheErrorFlag) {
  std::vector<float> mono = Sine(44100, 1, 1000);
  std::string path = TempPath("failing.mp3");

  // No library.
  LSoundSink missing = MakeSink<Mp3FileWriter>(LameFunctions(), path.c_str(), Cbr(64), 44100, 1);
  // A default table has `loaded` false, so the constructor stops after opening the output. That is
  // why the file exists but is empty at the end of this part.
  missing->Write(mono.data(), 1000);
  EXPECT_TRUE(missing->HasError());
  // Finishing also closes the descriptor and so drops this sink's lock. The handle lives until the
  // end of the test, and the child further down could not take the lock otherwise.
  EXPECT_FALSE(FinishSink(missing));
  EXPECT_EQ(ReadFileBytes(path).size(), 0u);

  // A file another process holds: not written at all.
  WriteFileText(path, "kept");
  {
    // Replaces the sleep between lock attempts with nothing, so the test does not spend the
    // timeout in real waiting.
    const ScopedRestore noSleep = SetFlockSleepForTesting([](int64_t) {});
    ChildLockHolderForTesting holder(path, LOCK_EX);
    // If the child had not got the lock, the sink would simply open the file and the case would
    // test something else.
    ASSERT_TRUE(holder.holding());
    LSoundSink locked =
        MakeSink<Mp3FileWriter>(RecordingLameFunctions(), path.c_str(), Cbr(64), 44100, 1);
    locked->Write(mono.data(), 1000);
    EXPECT_FALSE(FinishSink(locked));
  }
  // The old text survives only because OpenOutput truncates after it has the lock, not while
  // opening.
  EXPECT_EQ(ReadFileText(path), "kept");

  // A full disk during the writes, and one that fills up at the flush.
  for (rlim_t limit : {rlim_t(50), rlim_t(120)}) {
    // The 1000 frames give 100 bytes. A limit of 50 already breaks that write, so the error shows
    // before the finish; a limit of 120 lets it pass and breaks the flush, which would bring the
    // file to 150.
    FileSizeLimitForTesting full(limit);
    LSoundSink sink =
        MakeSink<Mp3FileWriter>(RecordingLameFunctions(), path.c_str(), Cbr(64), 44100, 1);
    sink->Write(mono.data(), 1000);
    EXPECT_EQ(sink->HasError(), limit < 100) << limit;
    EXPECT_FALSE(FinishSink(sink)) << limit;
  }
}

// Duration of an MP3 file as mpg123 decodes it, in samples at its rate.
int64_t Mpg123Frames(const std::string& path, int channels) {
  // The tool writes raw 16-bit samples to its standard output, so one frame takes 2 bytes for each
  // channel. The -1 for a failed run makes the caller's lower bound fail.
  std::string pcm;
  if (RunTool({"mpg123", "-q", "-s", path}, &pcm) != 0)
    return -1;
  return int64_t(pcm.size() / (2 * size_t(channels)));
}

TEST(Mp3FileWriter, EncodesThroughTheLibraryAtTheAskedBitRate) {
  LameFunctions lame;
  // Checks up front that the component is installed, so that its absence is not mistaken for an
  // encoding error. The sinks below load tables of their own.
  ASSERT_TRUE(lame.LoadComponent());
  // The compression ratio is fixed against 44.1 kHz stereo, so the real bit rate shrinks with the
  // sample rate: 22050 Hz stereo is 705.6 kbps, and 705.6 / 11.025 = 64.
  struct Case {
    int32_t rate;
    uint8_t channels;
    int kbps;
    const char* expected;  // ffprobe: sample rate, channels, bit rate
  } cases[] = {
      {44100, 1, 64, "44100,1,64000"},
      {44100, 2, 128, "44100,2,128000"},
      {22050, 2, 128, "22050,2,64000"},  // CBR x R / 44100
      {32000, 1, 96, "32000,1,64000"},   // 96 x 32000 / 44100 = 69.7: the nearest allowed
  };
  for (const Case& c : cases) {
    std::string path = TempPath("real.mp3");
    const int frames = c.rate * 3 / 2;
    std::vector<float> samples = Sine(c.rate, c.channels, frames);
    LSoundSink sink = MakeSink<Mp3FileWriter>(path.c_str(), Cbr(c.kbps), c.rate, c.channels);
    // No resampler stands before the sink here, so the samples must already be at the rate it
    // chose or the durations below would not match.
    ASSERT_EQ(sink->GetRate(), c.rate);
    for (int at = 0; at < frames; at += 4096)
      sink->Write(samples.data() + size_t(at) * c.channels, std::min(4096, frames - at));
    // The last samples stay inside the encoder until this flush, so the tools may read the file
    // only afterwards.
    ASSERT_TRUE(FinishSink(sink));
    std::string probe;
    ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries",
                       "stream=sample_rate,channels,bit_rate", "-of", "csv=p=0", path},
                      &probe),
              0);
    EXPECT_EQ(probe, std::string(c.expected) + "\n") << c.rate << " " << c.kbps;
    // The decoder's delay, the padding and a blank first frame make it longer, by under three
    // frames.
    const int64_t decoded = Mpg123Frames(path, c.channels);
    // 1.5 seconds at 44100 Hz are 66150 frames, so from 66150 up to 69605 decoded frames pass.
    EXPECT_GE(decoded, frames);
    EXPECT_LT(decoded, frames + 3 * 1152);
  }
}

}  // namespace
}  // namespace tarvel::test
