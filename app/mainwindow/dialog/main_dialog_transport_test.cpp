#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/view.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/transport_window_for_testing.h"

namespace {

using namespace tarvel::test;

// How far the output's position through a wind's stage may be from the stage's input position.
constexpr int64_t kWoundSlackMs = 60;
// The fastest wind (the default "to" speed, 800%), as a factor of real time.
constexpr int64_t kFastestWindFactor = 8;

// The slack of a wound position looked at `since` the wind began: the output goes on at the wind's
// speed while the test looks, which on a busy machine takes a while.
int64_t WoundSlackSinceMs(std::chrono::steady_clock::time_point since) {
  const auto looked = std::chrono::steady_clock::now() - since;
  return kWoundSlackMs +
         kFastestWindFactor * std::chrono::duration_cast<std::chrono::milliseconds>(looked).count();
}

// A 20 s listed dictation, selected and loaded into the player.
class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w_.AddSoundRecord(1, {"synth", "20", "sine", "300"});
    w_.AddSoundRecord(2, {"synth", "3", "sine", "500"});
    d().RefreshDictationList(0);
    ASSERT_NE(d().selectedDictation, nullptr);
    ASSERT_EQ(d().length, 20000);
  }
  MainDialog& d() { return *w_.dialog; }
  // Plays from `ms`; nothing is heard yet, so the output is there.
  void PlayFrom(int64_t ms) {
    d().position = ms;
    d().Play(false);
    ASSERT_TRUE(w_.Playing());
    ASSERT_EQ(d().transportState, 1);
  }
  int64_t ProcessedMs() {
    const LSoundSource& processed = d().playerGlue.ProcessedSource();
    return FramesToMs(processed->GetPosition(), processed.GetRate());
  }

  TransportWindow w_;
};

TEST_F(TransportTest, StopStepsBackOnlyFromPlaying) {
  SettingsRegistry::SetUserString("Settings", "backstep", "1000");
  struct Case {
    int32_t state;
    int64_t fromMs;
    int64_t expectedMs;
  };
  const Case cases[] = {
      {1, 10000, 9000},  {1, 400, 0},       {2, 10000, 10000}, {3, 10000, 10000},
      {4, 10000, 10000}, {5, 10000, 10000}, {6, 10000, 10000}, {7, 10000, 10000},
  };
  for (const Case& c : cases) {
    PlayFrom(c.fromMs);
    d().transportState = c.state;
    d().StopWithBackStep();
    EXPECT_FALSE(w_.Playing()) << c.state;
    EXPECT_EQ(d().transportState, 0) << c.state;
    EXPECT_EQ(d().position, c.expectedMs) << c.state << " from " << c.fromMs;
    EXPECT_EQ(ProcessedMs(), c.expectedMs) << c.state;
  }
  // Stopped already: nothing moves.
  d().position = 4321;
  d().StopWithBackStep();
  EXPECT_EQ(d().position, 4321);
}

TEST_F(TransportTest, TransportButtonsFollowTheState) {
  struct Case {
    int32_t state;
    bool stop, play, forward, rewind;
  };
  const Case cases[] = {
      {0, true, false, false, false},  {1, false, true, false, false},
      {2, false, true, true, false},   {3, false, false, true, false},
      {4, false, true, false, true},   {5, false, false, false, true},
      {6, false, false, false, false},
  };
  for (const Case& c : cases) {
    d().transportState = c.state;
    d().UpdateTransportButtons();
    EXPECT_EQ(IsButtonControlDown(&d(), 1059), c.stop) << c.state;
    EXPECT_EQ(IsButtonControlDown(&d(), 1054), c.play) << c.state;
    EXPECT_EQ(IsButtonControlDown(&d(), 1062), c.forward) << c.state;
    EXPECT_EQ(IsButtonControlDown(&d(), 1061), c.rewind) << c.state;
  }
}

// The transport state table: a wind pressed from playing or stopped, then released.
TEST_F(TransportTest, WindingStartsFromTheStateAndItsReleaseReturnsThere) {
  struct Case {
    const char* name;
    bool playing;
    bool forward;
    int32_t windingState;
    int32_t releasedState;
  };
  const Case cases[] = {
      {"forward from playing", true, true, 2, 1},
      {"forward from stopped", false, true, 3, 0},
      {"rewind from playing", true, false, 4, 1},
      {"rewind from stopped", false, false, 5, 0},
  };
  for (const Case& c : cases) {
    if (c.playing) {
      PlayFrom(8000);
    } else {
      d().position = 8000;
    }
    const auto wound = std::chrono::steady_clock::now();
    c.forward ? d().FastForward() : d().Rewind();
    EXPECT_TRUE(w_.Playing()) << c.name;
    EXPECT_EQ(d().transportState, c.windingState) << c.name;
    // Through the wind's stage the output's position is known to a fraction of a fill.
    EXPECT_NEAR(w_.HeardMs(), c.forward ? 8500 : 7500, WoundSlackSinceMs(wound)) << c.name;
    EXPECT_NE(d().playerGlue.Speed(), 1.0) << c.name;
    // A second press while winding changes nothing.
    c.forward ? d().FastForward() : d().Rewind();
    EXPECT_EQ(d().transportState, c.windingState) << c.name;
    EXPECT_NEAR(w_.HeardMs(), c.forward ? 8500 : 7500, WoundSlackSinceMs(wound)) << c.name;

    d().EndWinding();
    EXPECT_EQ(d().transportState, c.releasedState) << c.name;
    EXPECT_EQ(w_.Playing(), c.playing) << c.name;
    if (c.playing)
      EXPECT_EQ(d().playerGlue.Speed(), 1.0) << c.name;  // the speed percent, no wind
    else
      EXPECT_NEAR(d().position, c.forward ? 8500 : 7500, WoundSlackSinceMs(wound)) << c.name;
    d().StopWithBackStep();
  }
}

TEST_F(TransportTest, RewindBelowItsStepEndsAtTheStartAndKeepsTheStoredPosition) {
  SettingsRegistry::SetUserString("Settings", "rwdstep", "500");
  for (bool playing : {false, true}) {
    if (playing)
      PlayFrom(300);
    else
      d().position = 300;
    d().Rewind();
    EXPECT_FALSE(w_.Playing()) << playing;
    EXPECT_EQ(d().transportState, 0) << playing;
    EXPECT_EQ(ProcessedMs(), 0) << playing;
    EXPECT_EQ(d().position, 300) << playing;
  }
}

TEST_F(TransportTest, FastForwardWithinItsStepOfTheEndGoesToTheEnd) {
  SettingsRegistry::SetUserString("Settings", "fwdstep", "500");
  d().position = 19700;
  d().FastForward();
  EXPECT_FALSE(w_.Playing());
  EXPECT_EQ(d().position, 20000);
  EXPECT_EQ(d().transportState, 0);
}

// How fast the wound chain moves through the sound once its ramp is over.
TEST_F(TransportTest, WindingReachesItsTopSpeedOrKeepsItsStartSpeedInModeOne) {
  w_.AddSoundRecord(4, {"synth", "60", "sine", "300"});
  d().RefreshDictationList(0);
  w_.list->SelectRows({w_.list->RowNamed("dictation 4")});
  ASSERT_EQ(d().length, 60000);
  SettingsRegistry::SetUserString("Settings", "fwdspeed", "150");
  SettingsRegistry::SetUserString("Settings", "fwdspeedmax", "800");
  struct Case {
    const char* mode;
    double expectedSpeed;
  };
  for (const Case& c : {Case{"0", 8.0}, Case{"1", 1.5}}) {
    SettingsRegistry::SetUserString("Settings", "rwdfwdmode", c.mode);
    d().position = 0;
    d().FastForward();
    ASSERT_EQ(d().transportState, 3) << c.mode;
    d().StopWithBackStep();
    // The stage as the wind left it, read here: the ramp is over after 6 s of output.
    LSoundSource processed = d().playerGlue.ProcessedSource();
    const int32_t rate = processed.GetRate();
    std::vector<float> frames(static_cast<size_t>(rate) * processed.GetChannels());
    for (int second = 0; second < 7; ++second)
      processed->Read(frames.data(), rate);
    const int64_t from = processed->GetPosition();
    processed->Read(frames.data(), rate);
    const double speed = static_cast<double>(processed->GetPosition() - from) / rate;
    EXPECT_NEAR(speed, c.expectedSpeed, c.expectedSpeed / 10) << c.mode;
  }
}

TEST_F(TransportTest, ReleasedForwardWindResumesWithRangeCompressionInTheChain) {
  SettingsRegistry::SetUserString("Settings", "RangeCompressStrength", "3");
  // The peak of the second half of the next second the processed source gives, read here.
  auto peakOfNextSecond = [&] {
    LSoundSource processed = d().playerGlue.ProcessedSource();
    std::vector<float> frames(processed.GetRate() * processed.GetChannels());
    processed->Read(frames.data(), processed.GetRate());
    float peak = 0;
    for (size_t i = frames.size() / 2; i < frames.size(); ++i)
      peak = std::max(peak, std::fabs(frames[i]));
    return peak;
  };
  ASSERT_TRUE(d().BuildPlaybackChain(false));
  const float compressed = peakOfNextSecond();
  SettingsRegistry::SetUserString("Settings", "RangeCompressStrength", "0");
  ASSERT_TRUE(d().BuildPlaybackChain(false));
  const float plain = peakOfNextSecond();
  ASSERT_GT(std::fabs(compressed - plain), plain * 0.1f);

  SettingsRegistry::SetUserString("Settings", "RangeCompressStrength", "3");
  PlayFrom(8000);
  d().FastForward();
  d().EndWinding();
  ASSERT_TRUE(w_.Playing());
  EXPECT_EQ(d().transportState, 1);
  EXPECT_EQ(d().playerGlue.Speed(), 1.0);
  d().playerGlue.Stop();
  EXPECT_NEAR(peakOfNextSecond(), compressed, compressed * 0.02f);
}

TEST_F(TransportTest, PlayStartsASecondBeforeTheEndAndAShortDictationAtItsStart) {
  PlayFrom(19800);
  EXPECT_EQ(w_.HeardMs(), 19000);
  d().StopWithBackStep();

  // Row 2 (3 s) made 0.5 s long.
  w_.AddSoundRecord(3, {"synth", "0.5", "sine", "700"});
  d().RefreshDictationList(0);
  w_.list->SelectRows({w_.list->RowNamed("dictation 3")});
  ASSERT_EQ(d().length, 500);
  PlayFrom(300);
  EXPECT_EQ(w_.HeardMs(), 0);
}

TEST_F(TransportTest, PlayReportsALoadErrorAndADeviceThatDoesNotStart) {
  auto& answers = appkit::ScriptedAnswers::Get();
  d().selectedDictation->loadError.AssignCString("The file could not be read.");
  d().Play(false);
  EXPECT_FALSE(w_.Playing());
  ASSERT_EQ(answers.Alerts().size(), 1u);
  EXPECT_EQ(answers.Alerts()[0].messageText, "Tarvel - File Load Error");
  EXPECT_EQ(answers.Alerts()[0].informativeText, "The file could not be read.");
  d().selectedDictation->loadError.Empty();

  {
    auto fault = w_.hardware.FailForTesting(w_.device, coreaudio::VirtualDeviceFault::kStart);
    d().position = 5000;
    d().Play(false);
  }
  EXPECT_FALSE(w_.Playing());
  EXPECT_EQ(d().transportState, 0);
  ASSERT_EQ(answers.Alerts().size(), 2u);
  EXPECT_EQ(answers.Alerts()[1].messageText, "Playback Failed");
  EXPECT_EQ(answers.Alerts()[1].informativeText,
            "Please check that your audio hardware is functioning correctly and that \"Sound "
            "device\" on the \"Playback\" tab of Tarvel Settings (Settings > Playback...) has "
            "been correctly configured.");
}

TEST_F(TransportTest, VolumeStepsTwoDecibelsWithinTheRange) {
  struct Case {
    int from;
    bool up;
    int expected;
  };
  const Case cases[] = {{-125, false, -127},
                        {-124, false, -126},
                        {126, true, 127},
                        {-127, true, -125},
                        {0, false, -2}};
  for (const Case& c : cases) {
    SetDBEditLevel(&d(), 1008, c.from);
    c.up ? d().VolumeUp() : d().VolumeDown();
    EXPECT_EQ(GetDBEditLevel(&d(), 1008), c.expected) << c.from;
    EXPECT_EQ(SettingsRegistry::GetUserInt("Settings", "soundoutvolume", 0), c.expected) << c.from;
    EXPECT_EQ(d().volume, c.expected) << c.from;
    EXPECT_EQ(d().playerGlue.player.output.volume.load(), c.expected) << c.from;
  }
}

TEST_F(TransportTest, PreviousAndNextDictationStopAtTheEndsOfTheList) {
  d().position = 4000;
  d().SelectPreviousDictation();  // first row: the position only
  EXPECT_EQ(GetListFirstSelectedRow(&d(), 1000), 0);
  EXPECT_EQ(d().position, 0);

  d().SelectNextDictation();
  EXPECT_EQ(GetListFirstSelectedRow(&d(), 1000), 1);
  EXPECT_EQ(d().length, 3000);
  d().position = 2000;
  d().SelectNextDictation();  // last row: nothing
  EXPECT_EQ(GetListFirstSelectedRow(&d(), 1000), 1);
  EXPECT_EQ(d().position, 2000);

  d().SelectPreviousDictation();
  EXPECT_EQ(GetListFirstSelectedRow(&d(), 1000), 0);
  EXPECT_EQ(d().length, 20000);
  EXPECT_EQ(d().position, 0);
}

TEST_F(TransportTest, JumpsMoveWithinTheDictation) {
  struct Case {
    const char* name;
    int64_t fromMs;
    void (MainDialog::*jump)();
    int64_t expectedMs;
  };
  const Case cases[] = {
      {"back", 8000, &MainDialog::JumpBack, 3000},
      {"back past the start", 3000, &MainDialog::JumpBack, 0},
      {"forward", 8000, &MainDialog::JumpForward, 13000},
      {"forward past the end", 17000, &MainDialog::JumpForward, 20000},
      {"to the start", 8000, &MainDialog::JumpToStart, 0},
      {"to the end", 8000, &MainDialog::JumpToEnd, 20000},
  };
  for (const Case& c : cases) {
    d().position = c.fromMs;
    (d().*c.jump)();
    EXPECT_FALSE(w_.Playing()) << c.name;
    EXPECT_EQ(d().position, c.expectedMs) << c.name;
    EXPECT_EQ(ProcessedMs(), c.expectedMs) << c.name;
  }
  // While playing they play on from the moved place.
  const Case playingCases[] = {
      {"back", 8000, &MainDialog::JumpBack, 3000},
      {"forward", 8000, &MainDialog::JumpForward, 13000},
      {"to the start", 8000, &MainDialog::JumpToStart, 0},
  };
  for (const Case& c : playingCases) {
    PlayFrom(c.fromMs);
    (d().*c.jump)();
    EXPECT_TRUE(w_.Playing()) << c.name;
    EXPECT_EQ(d().transportState, 1) << c.name;
    EXPECT_EQ(w_.HeardMs(), c.expectedMs) << c.name;
    d().StopWithBackStep();
  }
}

TEST_F(TransportTest, JumpToTimeMovesToTheConfirmedTime) {
  struct Case {
    const char* typed;
    int64_t expectedMs;
  };
  // The end itself is a time within the limits: it goes to the end.
  for (const Case& c : {Case{"0:05", 5000}, Case{"0:12.5", 12500}, Case{"0:20", 20000}}) {
    DuringNextModal([&c](LMacWindow& dialog) {
      SetControlText(&dialog, 101, c.typed);
      SendCommandToWindow(&dialog, kCommandOk);
    });
    d().JumpToTime();
    EXPECT_EQ(d().position, c.expectedMs) << c.typed;
    EXPECT_EQ(ProcessedMs(), c.expectedMs) << c.typed;
  }
  // While playing, playing goes on from the time.
  PlayFrom(2000);
  DuringNextModal([](LMacWindow& dialog) {
    SetControlText(&dialog, 101, "0:09");
    SendCommandToWindow(&dialog, kCommandOk);
  });
  d().JumpToTime();
  EXPECT_TRUE(w_.Playing());
  EXPECT_EQ(w_.HeardMs(), 9000);
}

}  // namespace

namespace {

// The menu's Rewind and Fast Forward, which have no release, step by the wind's step as a tap of
// the button does; the player buttons and the held hot key wind while held.
class WindToggleTest : public TransportTest {
 protected:
  void Command(uint32_t command) { d().OnCommand(command, 0); }
  void JumpToTimeTyped(const char* typed) {
    DuringNextModal([typed](LMacWindow& dialog) {
      SetControlText(&dialog, 101, typed);
      SendCommandToWindow(&dialog, kCommandOk);
    });
    d().JumpToTime();
  }
};

TEST_F(WindToggleTest, AHeldRewindThenJumpToTimeHoldsTheTime) {
  w_.AddSoundRecord(4, {"synth", "90", "sine", "300"});
  d().RefreshDictationList(0);
  w_.list->SelectRows({w_.list->RowNamed("dictation 4")});
  ASSERT_EQ(d().length, 90000);
  d().position = 30000;
  d().Rewind();
  ASSERT_EQ(d().transportState, 5);
  ASSERT_TRUE(w_.Playing());
  w_.PlayFor(0.5);
  JumpToTimeTyped("0:01:00");
  EXPECT_EQ(d().transportState, 0);
  EXPECT_FALSE(w_.Playing());
  EXPECT_EQ(d().position, 60000);
  EXPECT_EQ(ProcessedMs(), 60000);
  EXPECT_EQ(d().playerGlue.Speed(), 1.0) << "no winding stage is left in the chain";
}

// A step keeps the place: stopped, it stays stopped a step (the settings' "rwdstep" and "fwdstep")
// from where it was; playing, it plays on from there at the normal speed; past the end it stops
// at the end.
TEST_F(WindToggleTest, TheMenusRewindAndFastForwardStepByTheWindStep) {
  SettingsRegistry::SetUserString("Settings", "rwdstep", "2000");
  SettingsRegistry::SetUserString("Settings", "fwdstep", "3000");
  struct Case {
    const char* name;
    uint32_t command;
    bool fromPlaying;
    int64_t fromMs;
    int64_t movedMs;  // from the place heard or stored when the command came
  };
  const Case cases[] = {
      {"rewind", 1061, false, 8000, -2000},
      {"fast forward", 1062, false, 8000, 3000},
      {"rewind while playing", 1061, true, 8000, -2000},
      {"fast forward while playing", 1062, true, 8000, 3000},
      {"fast forward past the end", 1062, false, 18800, 1200},
  };
  for (const Case& c : cases) {
    if (c.fromPlaying)
      PlayFrom(c.fromMs);
    else
      d().position = c.fromMs;
    const int64_t from = c.fromPlaying ? w_.HeardMs() : c.fromMs;
    const auto stepped = std::chrono::steady_clock::now();
    Command(c.command);
    EXPECT_EQ(d().transportState, c.fromPlaying ? 1 : 0) << c.name;
    EXPECT_EQ(w_.Playing(), c.fromPlaying) << c.name;
    if (c.fromPlaying) {
      EXPECT_EQ(d().playerGlue.Speed(), 1.0) << c.name << ": it plays on at the normal speed";
      const int64_t moved = w_.HeardMs() - from;
      EXPECT_GE(moved, c.movedMs - kWoundSlackMs) << c.name;
      EXPECT_LE(moved, c.movedMs + WoundSlackSinceMs(stepped)) << c.name;
    } else {
      EXPECT_NEAR(d().position - from, c.movedMs, kWoundSlackMs) << c.name;
      const int64_t stopped = d().position;
      runloop::Main().RunUntilIdle();
      EXPECT_EQ(stopped, d().position) << c.name << ": it stays where it stepped to";
    }
    d().StopWithBackStep();
  }
}

// A held player button winds from 150 % up towards 800 % over the ramp, and its release ends the
// wind: back to playing when it began while playing, else stopped where it got to.
TEST_F(WindToggleTest, AHeldButtonWindsAtTheConfiguredRatesUntilItsRelease) {
  struct Case {
    const char* name;
    uint32_t press, release, button;
    bool fromPlaying;
    int32_t windingState;
    // The step (500 ms) and a second of the ramp from 1.5x (2.04 s), and at most what the output
    // ran ahead while the test looked.
    int64_t movedMs;
  };
  const Case cases[] = {
      {"rewind", 310, 311, 1061, false, 5, -2540},
      {"fast forward while playing", 312, 313, 1062, true, 2, 2540},
  };
  for (const Case& c : cases) {
    if (c.fromPlaying)
      PlayFrom(8000);
    else
      d().position = 8000;
    const int64_t from = c.fromPlaying ? w_.HeardMs() : 8000;
    const auto wound = std::chrono::steady_clock::now();
    Command(c.press);
    EXPECT_EQ(d().transportState, c.windingState) << c.name;
    ASSERT_TRUE(w_.Playing()) << c.name;
    w_.PlayFor(1.0);
    EXPECT_EQ(d().transportState, c.windingState) << c.name << ": it winds while held";
    // At least the step and 1.5x for the second; far less than 8x would have gone.
    const int64_t moved = std::abs(w_.HeardMs() - from);
    EXPECT_GE(moved, 2000) << c.name;
    EXPECT_LE(moved, std::abs(c.movedMs) + WoundSlackSinceMs(wound)) << c.name;
    Command(c.release);
    Command(c.button);
    EXPECT_FALSE(d().windButtonHeld) << c.name;
    EXPECT_EQ(d().transportState, c.fromPlaying ? 1 : 0) << c.name;
    EXPECT_EQ(w_.Playing(), c.fromPlaying) << c.name;
    if (!c.fromPlaying) {
      EXPECT_NEAR(d().position - from, -moved, kWoundSlackMs)
          << c.name << ": it stays where it got";
      const int64_t stopped = d().position;
      runloop::Main().RunUntilIdle();
      EXPECT_EQ(stopped, d().position) << c.name;
    }
    d().StopWithBackStep();
  }
}

TEST_F(WindToggleTest, PlayStopAndTheJumpsEndAWind) {
  struct Case {
    const char* name;
    void (MainDialog::*end)();
  };
  const Case cases[] = {
      {"stop", &MainDialog::StopWithBackStep},
      {"jump back", &MainDialog::JumpBack},
      {"jump forward", &MainDialog::JumpForward},
      {"to the start", &MainDialog::JumpToStart},
  };
  for (const Case& c : cases) {
    d().position = 8000;
    d().FastForward();
    ASSERT_EQ(d().transportState, 3) << c.name;
    (d().*c.end)();
    EXPECT_EQ(d().transportState, 0) << c.name;
    EXPECT_FALSE(w_.Playing()) << c.name;
  }
  d().position = 8000;
  d().Rewind();
  d().Play(false);
  EXPECT_EQ(d().transportState, 1);
  EXPECT_EQ(d().playerGlue.Speed(), 1.0);
  d().Rewind();  // winding again from playing
  EXPECT_EQ(d().transportState, 4);
}

TEST_F(WindToggleTest, AHeldKeysRewindStaysAtTheStartUntilTheRelease) {
  // A held key's rewind stays at the start until the key is released.
  d().position = 1200;
  d().Rewind();
  w_.PlayWhilePlaying(2.0);
  EXPECT_EQ(d().transportState, 5);
  d().EndWinding();
  EXPECT_EQ(d().transportState, 0);
}

}  // namespace

namespace {

// Selecting a row whose load failed or goes on takes the other dictation's sound out of the
// player: Play stays off there; the failed one tells its reason, the loading one does nothing.
TEST_F(TransportTest, ARowWithoutLoadedSoundUnloadsThePlayerAndDoesNotPlay) {
  constexpr char kReason[] = "Cannot open the file \"x.wav\" because it is corrupt.";
  const std::string failed = w_.list->AddRecord(3, {{"name", "failed"}});
  IniFile::WriteString(failed.c_str(), "file", "loadcomplete", "false");
  IniFile::WriteString(failed.c_str(), "file", Dictation::kLoadErrorKey, kReason);
  const std::string loading = w_.list->AddRecord(4, {{"name", "loading"}});
  IniFile::WriteString(loading.c_str(), "file", "loadcomplete", "false");
  d().RefreshDictationList(0);
  auto& answers = appkit::ScriptedAnswers::Get();
  for (const char* name : {"failed", "loading"}) {
    w_.list->SelectRows({w_.list->RowNamed("dictation 1")});
    ASSERT_NE(d().playerGlue.OpenedSource().Get(), LSoundSource().Get());
    w_.list->SelectRows({w_.list->RowNamed(name)});
    ASSERT_STREQ(d().selectedDictation->path, (name[0] == 'f' ? failed : loading).c_str());
    EXPECT_EQ(d().playerGlue.OpenedSource().Get(), LSoundSource().Get()) << name;
    appkit::View* play = GetControlView(&d(), 1054);
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(play->IsEnabled()) << name;
    const size_t alerts = answers.Alerts().size();
    d().Play(false);
    EXPECT_FALSE(w_.Playing()) << name;
    EXPECT_EQ(d().transportState, 0) << name;
    if (name[0] == 'f') {
      EXPECT_STREQ(d().selectedDictation->loadError.c_str(), kReason);
      ASSERT_EQ(answers.Alerts().size(), alerts + 1);
      EXPECT_EQ(answers.Alerts().back().messageText, "Tarvel - File Load Error");
      EXPECT_EQ(answers.Alerts().back().informativeText, kReason);
    } else {
      EXPECT_EQ(answers.Alerts().size(), alerts);
    }
  }
}

}  // namespace
