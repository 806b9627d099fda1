#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "core/threads/lock_object.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/virtual_capture_for_testing.h"

namespace tarvel::test {

// The main window as set up (the dictation list, the transport buttons, the volume control 1008,
// the player glue reporting to the window) playing on a capturing virtual output device whose
// clock moves only when a test plays on.
class TransportWindow {
 public:
  static constexpr int32_t kRateHz = 44100;
  static constexpr uint32_t kPeriodFrames = 1024;

  explicit TransportWindow(const std::string& capturePath = TempPath("heard.wav")) {
    device = hardware.AddDevice(CaptureOutputConfig(capturePath, kRateHz, kPeriodFrames));
    installed_ = coreaudio::InstallHardwareForTesting(&hardware);
    SettingsRegistry::SetUserString("Settings", "RangeCompressStrength", "0");
    SetUpStoreFoldersForTesting();
    list = std::make_unique<DictationListWindow>();
    dialog = list->dialog.get();
  }
  ~TransportWindow() {
    list.reset();
    installed_.Restore();
  }

  // A listed record over `soxEffects` made into its sound file at kRateHz (mono, 16 bits); its
  // key file's path.
  std::string AddSoundRecord(int number,
                             const std::vector<std::string>& soxSynth,
                             const std::map<std::string, std::string>& values = {}) {
    std::map<std::string, std::string> withName = values;
    withName.emplace("name", "dictation " + std::to_string(number));
    const std::string dat = list->AddRecord(number, withName);
    std::vector<std::string> args = {"-n",
                                     "-r",
                                     std::to_string(kRateHz),
                                     "-c",
                                     "1",
                                     "-b",
                                     "16",
                                     dat.substr(0, dat.size() - 4) + ".wav"};
    args.insert(args.end(), soxSynth.begin(), soxSynth.end());
    EXPECT_TRUE(RunSox(args));
    return dat;
  }

  // Plays until `seconds` more were heard, period by period on the device's clock.
  void PlayFor(double seconds) { Play(seconds, false); }
  // The same, ending early (with the window's notices handled) when the player stops by itself.
  void PlayWhilePlaying(double seconds) { Play(seconds, true); }

  // Where the player's output is now, in ms: its source less what waits for the device.
  int64_t HeardMs() {
    auto& player = dialog->playerGlue.player;
    LAutoLock hold(player.mutex);
    return FramesToMs(player.output.GetPlayedPosition(), player.source.GetRate());
  }
  bool Playing() { return dialog->playerGlue.player.playing; }

  coreaudio::VirtualHardware hardware;
  coreaudio::AudioObjectId device = 0;
  std::unique_ptr<DictationListWindow> list;
  MainDialog* dialog = nullptr;

 private:
  void Play(double seconds, bool untilStopped) {
    auto& state = *hardware.DeviceState(device);
    const int64_t frames = state.framesPlayed.load() + static_cast<int64_t>(seconds * kRateHz);
    const int64_t periodUs = (int64_t{kPeriodFrames} * 1000000 + kRateHz - 1) / kRateHz;
    auto& player = dialog->playerGlue.player;
    while (state.framesPlayed.load() < frames) {
      runloop::Main().RunUntilIdle();
      if (untilStopped && !Playing())
        return;
      for (int wait = 0; wait < 500 && !player.fillEnded.IsSet() &&
                         player.output.ring.QueuedFrames() < kPeriodFrames;
           ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      hardware.Clock().AdvanceUs(periodUs);
    }
  }

  ScopedRestore installed_;
};

}  // namespace tarvel::test
