#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "audio/open/open_sound_file.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/recording_main_window_shell_for_testing.h"
#include "tests/support/sine_fit.h"
#include "tests/support/temp_home.h"
#include "tests/support/thread_count.h"
#include "tests/support/virtual_capture_for_testing.h"
#include "tests/support/wait_until.h"

namespace {

constexpr int32_t kToneRateHz = 44100;
constexpr uint32_t kTonePeriodFrames = 512;

TEST(MainDialogSoundTest, DestroyingTheWindowStopsItsPlayerMidTone) {
  tarvel::test::RecordingMainWindowShell shell;
  const std::string capture = tarvel::test::TempPath("played.wav");
  const std::string tone = tarvel::test::TempPath("tone.wav");
  ASSERT_TRUE(tarvel::test::RunSox({"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "5",
                                    "sine", "1000", "vol", "0.5"}));
  coreaudio::VirtualHardware hardware;
  const coreaudio::AudioObjectId device = hardware.AddDevice(
      tarvel::test::CaptureOutputConfig(capture, kToneRateHz, kTonePeriodFrames));
  ScopedRestore installed = coreaudio::InstallHardwareForTesting(&hardware);

  LSoundSource source;
  ASSERT_EQ(0, OpenSoundFile(&source, tone.c_str(), nullptr, true, ""));
  auto dialog = std::make_unique<MainDialog>();
  const int threadsBefore = tarvel::test::ThreadCount();
  ASSERT_TRUE(dialog->player.SetSource(source, 0));

  // About half a second, period by period, each once the fill thread has queued it.
  const int64_t periodUs = (int64_t{kTonePeriodFrames} * 1000000 + kToneRateHz - 1) / kToneRateHz;
  for (int i = 0; i < 40; ++i) {
    runloop::Main().RunUntilIdle();
    auto& ring = dialog->player.output.ring;
    for (int wait = 0; wait < 200 && ring.QueuedFrames() < kTonePeriodFrames; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    hardware.Clock().AdvanceUs(periodUs);
  }
  dialog.reset();
  const int64_t playedAtClose = hardware.DeviceState(device)->framesPlayed.load();
  for (int i = 0; i < 20; ++i)
    hardware.Clock().AdvanceUs(periodUs);
  runloop::Main().RunUntilIdle();

  EXPECT_EQ(playedAtClose, hardware.DeviceState(device)->framesPlayed.load());
  EXPECT_EQ(0, hardware.DeviceState(device)->runningUnits.load());
  // The player's threads are gone (a helper thread of the font system may still be ending).
  EXPECT_TRUE(
      tarvel::test::WaitUntil([&] { return tarvel::test::ThreadCount() <= threadsBefore; }));
  // The capture holds the tone up to the close and nothing after it.
  const std::vector<float> played = tarvel::test::SoxFloatSamples(capture, 32);
  const int64_t frames = static_cast<int64_t>(played.size() / 2);
  ASSERT_GT(frames, 10000);
  EXPECT_EQ(playedAtClose, frames);
  double coef[3];
  // The first frames may be the output's start-up silence; fit from the second thousand.
  tarvel::test::FitSine(played, 2, 0, 1000, kToneRateHz, 2000, frames, coef);
  EXPECT_NEAR(0.5, std::hypot(coef[0], coef[1]), 0.05);
}

}  // namespace
