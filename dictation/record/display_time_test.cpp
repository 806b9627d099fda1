/*
 * Checks the shown times and the sound length of a record against a real key file in the test
 * store's folder. The fixture writes that key file before each test, and each test then changes
 * the settings, the record's keys or the WAV beside it and asks again. The steps inside a test
 * build on one another, so their order matters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/settings/settings_registry.h"
#include "core/time/date_time.h"
#include "dictation/record/dictation.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_store_for_testing.h"

namespace {

using namespace tarvel::test;

class DisplayTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpStoreFoldersForTesting();
    datPath = std::string(StoreSettings::Instance().currentFolder) + "/00000009.dat";
    IniFile::WriteInt(datPath.c_str(), "file", "number", 9);
  }
  std::string datPath;
};

TEST_F(DisplayTimeTest, ShownTimeFollowsTheTimeModeAndRoundTrips) {
  Dictation record(datPath.c_str());
  // Every mode but the remaining one must add this offset; a mode that ignored it would fail the
  // cases below.
  record.WriteInt("Time", "OffsetMS", 1500);
  time_t date = 0;
  MakeTime(date, 2026, 1, 2, 1, 0, 30);  // 01:00:30 local
  IniFile::WriteInt64(record.path, "file", "date", date);
  const struct {
    const char* mode;
    int64_t shown;
  } kCases[] = {
      {"0", 10000 + 1500}, {"1", 10000 + 1500 + 3630000}, {"2", 60000 - 10000}, {"3", 10000 + 1500},
      {"", 10000 + 1500},  {"-1", 10000 + 1500},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    SettingsRegistry::SetUserString("Settings", "timemode", c.mode);
    EXPECT_EQ(Dictation::ToDisplayTime(&record, 10000, 60000), c.shown);
    EXPECT_EQ(Dictation::FromDisplayTime(&record, c.shown, 60000), 10000);
  }
  SettingsRegistry::SetUserString("Settings", "timemode", "0");
  // Without a record the 1500 ms offset drops out as well.
  EXPECT_EQ(Dictation::ToDisplayTime(nullptr, 10000, 60000), 10000);
}

TEST_F(DisplayTimeTest, DurationIsTheWavLengthOnlyOnceLoaded) {
  Dictation record(datPath.c_str());
  // Cuts the four characters of ".dat" to name the sound beside the key file.
  std::string wav = datPath.substr(0, datPath.size() - 4) + ".wav";
  // 1.5 s and 7 frames at 8000 Hz: 1500 ms + 7 * 1000 / 8000 (truncated) = 1500 ms.
  ASSERT_TRUE(RunSox({"-r", "8000", "-c", "1", "-n", "-b", "16", wav, "trim", "0s", "12007s"}));
  EXPECT_EQ(Dictation::GetDurationMs(&record), 0);  // no "loadcomplete"
  record.WriteString("file", "loadcomplete", "true");
  EXPECT_EQ(Dictation::GetDurationMs(&record), 1500);
  // Overwrites the same file, now in stereo: the length counts frames, so the second channel must
  // not double it.
  ASSERT_TRUE(RunSox({"-r", "44100", "-c", "2", "-n", "-b", "16", wav, "trim", "0s", "44541s"}));
  EXPECT_EQ(Dictation::GetDurationMs(&record), 1010);  // 1 s and 441 frames
  // The WAV is still there, so this 0 comes from the flag alone; after the unlink below it comes
  // from the missing file alone.
  record.WriteString("file", "loadcomplete", "false");
  EXPECT_EQ(Dictation::GetDurationMs(&record), 0);
  record.WriteString("file", "loadcomplete", "true");
  unlink(wav.c_str());
  EXPECT_EQ(Dictation::GetDurationMs(&record), 0);
  EXPECT_EQ(Dictation::GetDurationMs(nullptr), 0);
}

}  // namespace
