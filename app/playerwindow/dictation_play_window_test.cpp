#include "app/playerwindow/dictation_play_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/playerwindow/player_layout.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/caller_progress_host_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_output_for_testing.h"
#include "tests/support/wait_until.h"
#include "video/windows/video_player.h"
#include "video/windows/video_preview.h"

namespace {

constexpr LSoundTime kSoundMs = 10000;

LKey VirtualKeyOf(int code) {
  LKey key;
  key.code = static_cast<uint32_t>(code) << kKeyVirtualKeyShift;
  return key;
}

// A player window over ten seconds of a sox tone (8 kHz mono), on a virtual output device, with
// the run loop on a virtual clock: the start timer fires only when the test advances it.
class DictationPlayWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wav_ = tarvel::test::TempPath("tone.wav");
    ASSERT_TRUE(tarvel::test::RunSox({"-n", "-r", "8000", "-c", "1", "-b", "16", wav_, "synth",
                                      "10", "sine", "440", "vol", "0.5"}));
  }
  void TearDown() override {
    if (window_)
      window_->Destroy();
    window_.reset();
    runloop::Main().RunUntilIdle();
  }
  void Open(uint16_t options) {
    request_.options = options;
    std::snprintf(request_.title, sizeof request_.title, "Tone");
    std::snprintf(request_.soundPath, sizeof request_.soundPath, "%s", wav_.c_str());
    window_ = std::make_unique<DictationPlayWindow>(&request_, &result_);
    window_->CreateNativeWindow(640, 400, kResizableDialogStyle, false, nullptr);
    window_->Show(2, true);
  }
  void Advance(int64_t ms) {
    runloop::Main().AdvanceClockForTesting(ms);
    runloop::Main().RunUntilIdle();
  }
  // Lets the device play until `done` holds (the player's threads run in real time).
  bool PlayUntil(const std::function<bool()>& done) {
    return tarvel::test::WaitUntil([&] {
      output_.hardware.Clock().AdvanceMs(100);
      runloop::Main().RunUntilIdle();
      return done();
    });
  }

  tarvel::test::VirtualOutputForTesting output_{"Speakers"};
  std::string wav_;
  PlayerWindowRequest request_;
  int32_t result_ = 0;
  std::unique_ptr<DictationPlayWindow> window_;
};

TEST(PlayerWindowPartsTest, TimesShowHoursMinutesSecondsAndRoundedHundredths) {
  struct Case {
    int64_t ms;
    const char* text;
  };
  const Case cases[] = {{0, "0:00:00.00"},          {1234, "0:00:01.23"},    {1235, "0:00:01.24"},
                        {59999, "0:01:00.00"},      {3725990, "1:02:05.99"}, {-1500, "-0:00:01.50"},
                        {360000000, "100:00:00.00"}};
  for (const Case& c : cases) {
    char text[260];
    FormatPlayerTime(c.ms, text);
    EXPECT_STREQ(text, c.text) << c.ms;
  }
}

TEST(PlayerWindowPartsTest, VolumeLevelsAndDecibels) {
  struct Case {
    bool wide;
    int stored;
    int level;
  };
  // 100 (the default) is the top; anything at or below the minimum is the bottom.
  const Case stored[] = {{false, 100, 100}, {false, 0, 100}, {false, -127, 0}, {false, -48, 0},
                         {false, -60, 0},   {false, -47, 2}, {false, -24, 50}, {true, 100, 100},
                         {true, -127, 0},   {true, -64, 49}, {true, 500, 100}, {true, -300, 0}};
  for (const Case& c : stored) {
    const PlayerVolumeScale scale = c.wide ? PlayerVolumeScale::Wide() : PlayerVolumeScale{};
    EXPECT_EQ(scale.LevelFromStored(c.stored), c.level) << c.wide << " " << c.stored;
  }
  const Case levels[] = {{false, 58, -21}, {false, 100, 0}, {false, 0, -127}, {false, 1, -127},
                         {false, 3, -47},  {true, 58, -54}, {true, 0, -127},  {true, 100, 0}};
  for (const Case& c : levels) {
    const PlayerVolumeScale scale = c.wide ? PlayerVolumeScale::Wide() : PlayerVolumeScale{};
    EXPECT_EQ(scale.DbFromLevel(c.stored), c.level) << c.wide << " level " << c.stored;
  }
}

TEST(PlayerWindowPartsTest, TheInformationColumnStacksOnlyInATallWindow) {
  constexpr double kCw = 7, kCh = 17;  // round(17 ch) = 289
  struct Case {
    int width;
    int height;
    bool tall;
  };
  const Case cases[] = {{300, 400, true},  {300, 289, false}, {200, 290, true},
                        {400, 300, false}, {290, 290, false}, {1000, 300, false}};
  for (const Case& c : cases) {
    const PlayerLayout layout = PlayerLayout::Compute(c.width, c.height, kCw, kCh, true);
    EXPECT_EQ(layout.tall, c.tall) << c.width << "x" << c.height;
    if (c.tall) {
      // Under the slider, above the buttons, across the width.
      EXPECT_GT(layout.time.y, layout.slider.y);
      EXPECT_LT(layout.device.y, layout.topRow[0].y);
      EXPECT_EQ(layout.time.x, 2 * 4);
    } else {
      EXPECT_GT(layout.time.x, layout.topRow[2].x + layout.topRow[2].width);
      EXPECT_EQ(layout.time.y - layout.topRow[0].y, RoundPlayerUnits(0.13 * kCh));
    }
  }
  // Without the waveform the slider starts at the top margin.
  EXPECT_EQ(PlayerLayout::Compute(600, 300, kCw, kCh, false).slider.y, 8);
  EXPECT_EQ(PlayerLayout::Compute(600, 300, kCw, kCh, false).waveform.height, 0);
  // A very wide waveform is 2048 pixels, centred.
  const PlayerLayout wide = PlayerLayout::Compute(3000, 600, kCw, kCh, true);
  EXPECT_EQ(wide.waveform.width, 2048);
  EXPECT_EQ(wide.waveform.x, 4 + (3000 - 8 - 2048) / 2);
}

TEST_F(DictationPlayWindowTest, OpensOnTheSoundAndPlaysNearTheEndFromTheStart) {
  Open(PlayerWindowRequest::kDictation);
  EXPECT_EQ(window_->length, kSoundMs);
  EXPECT_STREQ(window_->TimeText(), "0:00:00.00");
  EXPECT_FALSE(window_->player.playing);
  Advance(0);  // the start timer
  EXPECT_TRUE(window_->player.playing);

  struct Case {
    LSoundTime from;
    LSoundTime playsFrom;
  };
  const Case cases[] = {{kSoundMs - 400, 0}, {kSoundMs - 600, kSoundMs - 600}, {0, 0}};
  for (const Case& c : cases) {
    window_->StopPlayback();
    window_->position = c.from;
    window_->StartPlayback();
    EXPECT_EQ(window_->position, c.playsFrom) << c.from;
    EXPECT_TRUE(window_->player.playing) << c.from;
  }
}

TEST_F(DictationPlayWindowTest, RewindAtTheStartDoesNothingAndAClickSeeksThere) {
  Open(PlayerWindowRequest::kDictation);
  window_->OnCommand(PlayerWindow::kRewindButtonId, 0);
  EXPECT_FALSE(window_->rewinding);
  EXPECT_FALSE(window_->player.playing);
  EXPECT_EQ(window_->position, 0);

  // A click in the waveform at frame 16000 (8 kHz) shows 2 s.
  window_->HandleMessage(PlayerWindow::kPositionClickedEvent, 0, 16000);
  EXPECT_EQ(window_->position, 2000);
  EXPECT_STREQ(window_->TimeText(), "0:00:02.00");
  EXPECT_EQ(GetTrackBarValue(window_.get(), PlayerWindow::kPositionSliderId), 200);
}

TEST_F(DictationPlayWindowTest, FastForwardPastTheEndThenReleaseLeavesTheLength) {
  Open(PlayerWindowRequest::kDictation);
  window_->position = kSoundMs - 300;
  window_->OnCommand(PlayerWindow::kFastForwardButtonId, 0);
  ASSERT_TRUE(window_->fastForwarding);
  ASSERT_TRUE(window_->player.playing);
  ASSERT_TRUE(PlayUntil([&] { return !window_->player.playing; }));
  EXPECT_TRUE(window_->fastForwarding) << "the end of the sound does not end the wind";
  window_->OnCommand(PlayerWindow::kForwardReleasedCommand, 0);
  EXPECT_FALSE(window_->fastForwarding);
  EXPECT_EQ(window_->position, kSoundMs);
  EXPECT_TRUE(window_->paused) << "a wind from a stopped player ends paused";
}

TEST_F(DictationPlayWindowTest, AWindStartedBeforeTheStartTimerFiresEndsTheTimer) {
  Open(PlayerWindowRequest::kDictation);
  window_->position = kSoundMs - 300;
  window_->OnCommand(PlayerWindow::kFastForwardButtonId, 0);
  ASSERT_TRUE(window_->fastForwarding);
  // The start timer's moment: a start now would play from the beginning (the position is within
  // the restart margin of the end) under the wind.
  // The position is what has been heard, worked back from the output still queued: never before
  // where the wind began.
  Advance(0);
  EXPECT_TRUE(window_->fastForwarding);
  EXPECT_GE(window_->position, kSoundMs - 300);
  ASSERT_TRUE(PlayUntil([&] { return !window_->player.playing; }));
  window_->OnCommand(PlayerWindow::kForwardReleasedCommand, 0);
  EXPECT_EQ(window_->position, kSoundMs);
}

TEST_F(DictationPlayWindowTest, StoredDevicesAndVolumesAreReadAndWrittenBack) {
  struct Case {
    const char* stored;
    int index;
  };
  const Case cases[] = {
      {"", 0}, {"[Default Sound Out]", 0}, {"Nowhere", 0}, {"out", 1}, {"SPEAKERS", 1}};
  for (const Case& c : cases) {
    SettingsRegistry::SetUserString("Player", "Device", c.stored);
    Open(PlayerWindowRequest::kDictation);
    EXPECT_EQ(window_->GetPullDownSelection(PlayerWindow::kDeviceListId), c.index) << c.stored;
    window_->Destroy();
  }

  // A device change stops playing and does not start again; the choice is stored.
  SettingsRegistry::SetUserString("Player", "VolumeDB", "-60");
  Open(PlayerWindowRequest::kDictation);
  EXPECT_EQ(GetTrackBarValue(window_.get(), PlayerWindow::kVolumeId), 0);
  Advance(0);
  ASSERT_TRUE(window_->player.playing);
  window_->SelectPullDownItem(PlayerWindow::kDeviceListId, 1);
  window_->OnCommand(PlayerWindow::kDeviceSelectedCommand, 0);
  EXPECT_FALSE(window_->player.playing);
  char device[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Player", "Device", "", device);
  EXPECT_STREQ(device, "out");
  window_->Destroy();
  char volume[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Player", "VolumeDB", "", volume);
  EXPECT_STREQ(volume, "-127") << "the bottom of the scale is silence";

  // The wide scale reads -64 dB as level 49 of 0..100.
  SettingsRegistry::SetUserString("Player", "VolumeDB", "-64");
  Open(PlayerWindowRequest::kDictation | PlayerWindowRequest::kWideVolume);
  EXPECT_EQ(GetTrackBarValue(window_.get(), PlayerWindow::kVolumeId), 49);
  EXPECT_EQ(window_->VolumeDb(), -65);
}

TEST_F(DictationPlayWindowTest, TrackKeysAndCommandsEndWithTheirResult) {
  struct Case {
    uint16_t options;
    int key;  // a virtual key, or 0 for command 114
    int32_t result;
  };
  const Case cases[] = {
      {PlayerWindowRequest::kNextTrack, appkit::kKeyPageDown, 3},
      {PlayerWindowRequest::kPreviousTrack, appkit::kKeyPageUp, 2},
      {PlayerWindowRequest::kDictation, appkit::kKeyPageDown, 0},
      {PlayerWindowRequest::kNextTrack, 0, 3},
  };
  for (const Case& c : cases) {
    result_ = 0;
    Open(c.options);
    if (c.key)
      window_->OnKey(VirtualKeyOf(c.key));
    else
      window_->OnCommand(PlayerWindow::kGoToEndButtonId, 0);
    EXPECT_EQ(result_, c.result) << c.options << " " << c.key;
    window_->Destroy();
  }
  // With 0x0080 the first Go to End only moves to the end.
  result_ = 0;
  Open(PlayerWindowRequest::kNextTrack | PlayerWindowRequest::kNextTrackAtEnd);
  window_->OnCommand(PlayerWindow::kGoToEndButtonId, 0);
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(window_->position, kSoundMs);
  window_->OnCommand(PlayerWindow::kGoToEndButtonId, 0);
  EXPECT_EQ(result_, 3);
}

TEST_F(DictationPlayWindowTest, WithoutAnOutputDeviceNothingPlays) {
  coreaudio::VirtualHardware none;
  ScopedRestore noDevices = coreaudio::InstallHardwareForTesting(&none);
  Open(PlayerWindowRequest::kDictation);
  Advance(0);
  EXPECT_FALSE(window_->player.playing);
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "No Playback Devices");
  EXPECT_EQ(alerts[0].informativeText,
            "There are no audio playback devices available. Please check your audio settings.");
  window_->Destroy();
  window_.reset();
}

}  // namespace

namespace {

// Runs `action` on the video player window once it runs modally (the progress window of the open
// and its messages come first); looks on each pass of the run loop, whose clock the virtual
// output stops.
void DuringVideoPlayer(std::function<void(LVideoPlayer&)> action) {
  runloop::Main().Post([action = std::move(action)] {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    LMacWindow* window = modal ? WindowOfView(modal->ContentView()) : nullptr;
    if (window && modal->Title() == LVideoPlayer::kTitle)
      action(static_cast<LVideoPlayer&>(*window));
    else
      DuringVideoPlayer(action);
  });
}

}  // namespace

// A video record opens the video player window over the file's picture and sound: a 6-channel
// clip made by ffmpeg plays as 2 channels, and Escape (the opener's keys) closes the window.
TEST(DictationPlayerOpenerTest, AVideoOpensInTheVideoPlayerWithItsSoundMixedToTwoChannels) {
  tarvel::test::VirtualOutputForTesting output;
  const std::string clip = tarvel::test::TempPath("six.mp4");
  ASSERT_TRUE(tarvel::test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:d=2",
                                       "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-af",
                                       "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0", "-c:v",
                                       "mpeg4", "-c:a", "aac", "-shortest", clip}));
  bool shown = false;
  DuringVideoPlayer([&](LVideoPlayer& player) {
    shown = true;
    EXPECT_EQ(std::string(LVideoPlayer::kTitle), player.window->Title());
    EXPECT_FALSE(player.Player().GetVideoSource().HasError());
    EXPECT_NEAR(2000, player.length, 100);
    EXPECT_EQ(2, player.SoundSource().GetChannels());
    EXPECT_EQ(nullptr, player.Display().Message());
    appkit::Application::Shared().SendEvent(appkit::MakeKeyEvent(
        appkit::EventType::kKeyDown, player.window.get(), appkit::kKeyEscape, 0));
  });
  DictationPlayerOpener opener(nullptr);
  opener.OpenVideoPlayerWindow(clip.c_str(), "Six channels");
  EXPECT_TRUE(shown);
}

// The player window's file opens under the progress window "Opening the video file to
// display...", so protected content says so in a message there rather than only failing.
TEST(DictationPlayerOpenerTest, ProtectedContentShowsItsMessage) {
  tarvel::test::VirtualOutputForTesting output;
  const std::string clip = tarvel::test::TempPath("clip.mp4");
  ASSERT_TRUE(tarvel::test::RunFfmpeg(
      {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:d=1", "-c:v", "libx264", clip}));
  // The picture's sample entry (in the movie box at the end; the file type box names "avc1" as a
  // brand first) names protected content.
  std::vector<uint8_t> bytes = tarvel::test::ReadFileBytes(clip);
  const std::string avc1 = "avc1";
  auto at = std::find_end(bytes.begin(), bytes.end(), avc1.begin(), avc1.end());
  ASSERT_NE(at, bytes.end());
  std::copy_n("drmi", 4, at);
  const std::string path = tarvel::test::TempPath("protected.mp4");
  ASSERT_TRUE(tarvel::test::WriteFileBytes(path, bytes));
  // The message box is answered with its button.
  tarvel::test::CallerProgressHost host;
  host.Install();
  bool shown = false;
  DuringVideoPlayer([&](LVideoPlayer& player) {
    shown = true;
    appkit::Application::Shared().SendEvent(appkit::MakeKeyEvent(
        appkit::EventType::kKeyDown, player.window.get(), appkit::kKeyEscape, 0));
  });
  DictationPlayerOpener opener(nullptr);
  opener.OpenVideoPlayerWindow(path.c_str(), "Protected");
  EXPECT_TRUE(shown);
  EXPECT_EQ(host.titles, std::vector<std::string>{LVideoPreview::kOpeningTitle});
  EXPECT_NE(host.session.log.find("is DRM or copy protected"), std::string::npos)
      << host.session.log;
}
