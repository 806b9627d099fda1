#include "dictation/load/special_audio_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "core/settings/split_test_flags.h"
#include "dictation/record/dictation.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/folder_entries.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/spoken_noise_for_testing.h"

namespace {

using namespace tarvel::test;

int32_t AllOn() {
  return 0x7fffffff;
}
int32_t AllOff() {
  return 0;
}

double Rms(const std::vector<int32_t>& samples, size_t from, size_t to) {
  double sum = 0.0;
  for (size_t i = from; i < to; ++i)
    sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(to - from));
}

class SpecialAudioProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpStoreFoldersForTesting();
    ASSERT_TRUE(record.Create());
    record.Save();
    const std::string dat = record.path;
    wav = dat.substr(0, dat.size() - 4) + ".wav";
    orig = dat.substr(0, dat.size() - 4) + ".orig";
    for (const char* name : {"VolumeBoost", "NoiseReduction", "HighPassFilter"})
      SettingsRegistry::SetUserString("Settings", name, "0");
  }
  void TearDown() override { random_.Restore(); }
  ScopedRestore random_;

  int Apply(uint32_t kind, uint8_t automatic = 0) {
    return ApplySpecialAudioProcess(&wait, SpecialProcessRequest{&record, kind, automatic});
  }

  // The WAV and its backup are two files, each under one name only.
  void ExpectTwoFilesOfTheirOwn() {
    struct stat wavInfo, origInfo;
    ASSERT_EQ(stat(wav.c_str(), &wavInfo), 0);
    ASSERT_EQ(stat(orig.c_str(), &origInfo), 0);
    EXPECT_NE(wavInfo.st_ino, origInfo.st_ino);
    EXPECT_EQ(wavInfo.st_nlink, 1u);
    EXPECT_EQ(origInfo.st_nlink, 1u);
  }

  Dictation record;
  std::string wav;
  std::string orig;
  RecordingWaitForTesting wait;
};

TEST_F(SpecialAudioProcessTest, MissingSettingsComeFromTheSplitTestsAndAreWrittenBack) {
  const struct {
    int32_t (*bits)();
    int mode;
    const char* boost;
  } cases[] = {{&AllOn, 1, "1"}, {&AllOff, 3, "0"}};
  for (const auto& c : cases) {
    SettingsRegistry::DeleteValue(SettingsRoot::kCurrent, "Settings", "autospecialproc");
    SettingsRegistry::DeleteValue(SettingsRoot::kCurrent, "Settings", "VolumeBoost");
    SettingsRegistry::DeleteValue(SettingsRoot::kCurrent, SplitTest::kSettingsKey,
                                  SplitTest::kSettingsName);
    random_ = SplitTest::SetRandomSourceForTesting(c.bits);
    EXPECT_EQ(GetAutoSpecialProcessMode(), c.mode);
    EXPECT_EQ(IsVolumeBoostEnabled(), c.boost[0] == '1');
    char value[SettingsRegistry::kValueSize];
    SettingsRegistry::GetUserString("Settings", "autospecialproc", "", value);
    EXPECT_EQ(std::string(value), std::to_string(c.mode));
    SettingsRegistry::GetUserString("Settings", "VolumeBoost", "", value);
    EXPECT_STREQ(value, c.boost);
  }
}

TEST_F(SpecialAudioProcessTest, NothingTurnedOnLeavesTheRecordAlone) {
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-b", "16", wav, "synth", "0.5", "sine", "50"}));
  const auto before = ReadFileBytes(wav);
  random_ = SplitTest::SetRandomSourceForTesting(&AllOn);
  EXPECT_EQ(Apply(kSpecialProcessNone, 1), 0);
  EXPECT_EQ(ReadFileBytes(wav), before);
  EXPECT_FALSE(Exists(orig));
  EXPECT_FALSE(record.RestoreOriginalAudio());  // no backup: nothing to undo
  EXPECT_EQ(ReadFileBytes(wav), before);
}

TEST_F(SpecialAudioProcessTest, ProcessingStartsFromTheBackupAndUndoRestoresIt) {
  // A quiet 50 Hz hum under a 1 kHz tone: the filter removes the hum, the boost raises the rest.
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-b", "16", wav, "synth", "1", "sine", "50", "synth", "1",
                      "sine", "mix", "1000", "vol", "0.2"}));
  const auto original = ReadFileBytes(wav);
  const std::vector<int32_t> input = SoxSignedSamples(wav, 16);
  ASSERT_EQ(Apply(kSpecialProcessHighPass), 0) << wait.log;
  const auto once = ReadFileBytes(wav);
  EXPECT_NE(once, original);
  EXPECT_EQ(ReadFileBytes(orig), original);
  ASSERT_EQ(Apply(kSpecialProcessHighPass), 0);
  EXPECT_EQ(ReadFileBytes(wav), once);  // twice is once

  ASSERT_EQ(Apply(kSpecialProcessVolumeBoost), 0) << wait.log;
  const std::vector<int32_t> boosted = SoxSignedSamples(wav, 16);
  ASSERT_EQ(boosted.size(), input.size());
  EXPECT_GT(Rms(boosted, 0, boosted.size()), 2.0 * Rms(input, 0, input.size()));

  EXPECT_TRUE(record.RestoreOriginalAudio());
  EXPECT_EQ(ReadFileBytes(wav), original);
  EXPECT_FALSE(Exists(orig));
}

TEST_F(SpecialAudioProcessTest, NoiseReductionLowersTheNoiseBetweenWords) {
  constexpr int kRate = 16000;
  constexpr size_t kImpulse = 8000;
  const std::string speech = TempPath("speech.wav");
  const std::string noise = TempPath("noise.wav");
  const std::string padded = TempPath("padded.wav");
  ASSERT_EQ(RunTool({"espeak-ng", "-w", speech, "dictation for the typist"}), 0);
  ASSERT_TRUE(RunSox({speech, "-r", "16000", "-b", "16", "-c", "1", padded, "pad", "1", "1"}));
  SoxFileInfo info;
  ASSERT_TRUE(SoxInfo(padded, &info));
  // The rate comes before "-n": synth counts its length in samples of its own rate.
  ASSERT_TRUE(RunSox({"-r", "16000", "-n", "-b", "16", "-c", "1", noise, "synth",
                      std::to_string(info.frames) + "s", "whitenoise", "vol", "0.02"}));
  ASSERT_TRUE(RunSox({"-m", padded, noise, wav}));
  // An impulse in the leading pause.
  std::vector<uint8_t> bytes = ReadFileBytes(wav);
  bytes[44 + 2 * kImpulse] = 0x00;
  bytes[44 + 2 * kImpulse + 1] = 0x70;
  WriteFileBytes(wav, bytes);
  const std::vector<int32_t> before = SoxSignedSamples(wav, 16);

  ASSERT_EQ(Apply(kSpecialProcessNoiseReduction), 0) << wait.log;
  const std::vector<int32_t> after = SoxSignedSamples(wav, 16);
  ASSERT_EQ(after.size(), before.size());
  size_t loudest = 0;
  for (size_t i = 0; i < size_t(kRate) * 9 / 10; ++i) {
    if (std::abs(after[i]) > std::abs(after[loudest]))
      loudest = i;
  }
  EXPECT_NEAR(double(loudest), double(kImpulse), 2.0);
  const double noiseBefore = Rms(before, 1000, 6000);
  const double noiseAfter = Rms(after, 1000, 6000);
  EXPECT_LT(noiseAfter, noiseBefore / 2.0) << noiseBefore << " " << noiseAfter;
}

// Spoken words under steady noise 10 dB below the voice: the noise in the pauses drops by at
// least 10 dB while the speech band keeps its level within 3 dB; clean speech keeps its level
// within 1 dB.
TEST_F(SpecialAudioProcessTest, NoiseReductionKeepsTheVoiceAndLowersSteadyNoise) {
  const struct {
    const char* name;
    SpokenNoise noise;
  } cases[] = {
      {"white noise", SpokenNoise::kWhite},
      {"pink noise", SpokenNoise::kPink},
      {"clean speech", SpokenNoise::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(orig.c_str());
    std::vector<int32_t> clean;
    ASSERT_TRUE(MakeSpokenMix(wav, c.noise, 10.0, &clean));
    SpokenLevels before, after;
    ASSERT_TRUE(MeasureSpokenLevels(wav, clean, &before));
    ASSERT_EQ(Apply(kSpecialProcessNoiseReduction), 0) << wait.log;
    ASSERT_TRUE(MeasureSpokenLevels(wav, clean, &after));
    const std::string figures =
        std::string(c.name) + ": pause " + std::to_string(before.pauseDb) + " -> " +
        std::to_string(after.pauseDb) + " dB, speech band " + std::to_string(before.speechBandDb) +
        " -> " + std::to_string(after.speechBandDb) + " dB, speech " +
        std::to_string(before.speechDb) + " -> " + std::to_string(after.speechDb) + " dB";
    printf("%s\n", figures.c_str());
    if (c.noise == SpokenNoise::kNone) {
      EXPECT_NEAR(after.speechDb, before.speechDb, 1.0) << figures;
    } else {
      EXPECT_LE(after.pauseDb, before.pauseDb - 10.0) << figures;
      EXPECT_NEAR(after.speechBandDb, before.speechBandDb, 3.0) << figures;
    }
  }
}

TEST_F(SpecialAudioProcessTest, CancelLeavesTheWavUnchanged) {
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-b", "16", wav, "synth", "1", "whitenoise"}));
  const auto before = ReadFileBytes(wav);
  wait.cancelled = true;
  EXPECT_EQ(Apply(kSpecialProcessNoiseReduction), 1);
  EXPECT_EQ(ReadFileBytes(wav), before);
}

// The backup holds the audio as it was in a file apart from the WAV, whether the processing ends
// or is cancelled, so that writing the WAV in place later leaves it alone.
TEST_F(SpecialAudioProcessTest, TheBackupIsAFileOfItsOwn) {
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-b", "16", wav, "synth", "1", "whitenoise"}));
  const auto original = ReadFileBytes(wav);
  for (const bool cancelled : {true, false}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "done");
    unlink(orig.c_str());
    ASSERT_TRUE(WriteFileBytes(wav, original));
    wait.cancelled = cancelled;
    EXPECT_EQ(Apply(kSpecialProcessNoiseReduction), cancelled ? 1 : 0) << wait.log;
    EXPECT_EQ(ReadFileBytes(orig), original);
    ExpectTwoFilesOfTheirOwn();
  }
}

// A reporter that, when the processing reports its end, removes the processed file waiting in
// `folder` (a name of "0" and six more characters), so that putting it in place fails.
class RenameBreakingWait : public RecordingWaitForTesting {
 public:
  void SetProgress(double fraction) override {
    RecordingWaitForTesting::SetProgress(fraction);
    if (fraction < 1.0)
      return;
    // The processed file: hidden beside the WAV, ".<its name>.XXXXXX".
    const std::string prefix = "." + wavName + ".";
    for (const std::string& name : FolderEntries(folder)) {
      if (name.size() == prefix.size() + 6 && name.rfind(prefix, 0) == 0)
        removed += unlink((folder + "/" + name).c_str()) == 0;
    }
  }
  std::string folder;
  std::string wavName;
  int removed = 0;
};

// When the processed audio cannot take the WAV's name, the WAV keeps its audio and the backup is
// still a file of its own, so that writing the WAV later leaves the backup alone.
TEST_F(SpecialAudioProcessTest, AFailedRenameLeavesTheBackupAFileOfItsOwn) {
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-b", "16", wav, "synth", "1", "whitenoise"}));
  const auto original = ReadFileBytes(wav);
  RenameBreakingWait breaking;
  breaking.folder = wav.substr(0, wav.rfind('/'));
  breaking.wavName = wav.substr(wav.rfind('/') + 1);
  EXPECT_EQ(ApplySpecialAudioProcess(&breaking,
                                     SpecialProcessRequest{&record, kSpecialProcessNoiseReduction}),
            2)
      << breaking.log;
  ASSERT_EQ(breaking.removed, 1) << "the processed file was found and removed";
  EXPECT_EQ(ReadFileBytes(wav), original);
  EXPECT_EQ(ReadFileBytes(orig), original);
  ExpectTwoFilesOfTheirOwn();
}

// A record whose key file's path has 259 bytes has a WAV path that fits and a backup path (".orig",
// a byte longer) that does not: the processing is refused with a message that names the backup's
// path whole, and the WAV stays as it was.
TEST_F(SpecialAudioProcessTest, ABackupPathTooLongToUseIsRefusedWithAMessage) {
  std::string folder = TempPath("deep");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  folder += "/" + std::string(259 - folder.size() - 1 - 13, 'd');
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string dat = folder + "/00000001.dat";
  ASSERT_EQ(dat.size(), 259u);
  snprintf(record.path, sizeof record.path, "%s", dat.c_str());
  const std::string deepWav = folder + "/00000001.wav";
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-b", "16", deepWav, "synth", "0.5", "sine", "50"}));
  const auto before = ReadFileBytes(deepWav);
  EXPECT_EQ(Apply(kSpecialProcessHighPass), 2);
  EXPECT_NE(wait.log.find("message:The path \"" + folder +
                          "/00000001.orig\" is too long: it has 260 bytes, and at most 259 can "
                          "be used."),
            std::string::npos)
      << wait.log;
  EXPECT_EQ(ReadFileBytes(deepWav), before);
}

}  // namespace
