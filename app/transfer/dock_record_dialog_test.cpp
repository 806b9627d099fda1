// The dock recorder on a virtual input device that plays a WAV under the virtual clocks: every
// 100 ms step moves the device's clock (one captured block) and the main loop's clock together.

#include "app/transfer/dock_record_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/button_impl.h"
#include "gui/toolbar/cocoa_toolbar_impl.h"
#include "platform/appkit/view.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/load_port_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempPath;

constexpr int64_t kStepMs = 100;
constexpr int kSoundSettingsButtonId = 109;
constexpr int kVolumeSliderButtonId = 110;
constexpr int kHighSpeedCheckId = 116;
constexpr int kRecordedLengthId = 123;
constexpr int kStatusId = 124;

std::string Setting(const char* section, const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(section, name, "<none>", value);
  return value;
}

bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 10000 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

std::string StatusText(DockRecordDialog& dialog) {
  char text[512] = {};
  GetControlText(&dialog, kStatusId, text, sizeof text);
  return text;
}

// The samples' largest magnitude between two times of a 16-bit file.
int32_t PeakBetween(const std::vector<int32_t>& samples, int rateHz, double fromS, double toS) {
  int32_t peak = 0;
  const size_t from = static_cast<size_t>(fromS * rateHz);
  const size_t to = std::min(samples.size(), static_cast<size_t>(toS * rateHz));
  for (size_t i = from; i < to; ++i)
    peak = std::max(peak, std::abs(samples[i]));
  return peak;
}

class DockRecordDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runloop::Main();
    clock_ = runloop::Main().UseVirtualClockForTesting(1000000);
    input_ = TempPath("input.wav");
  }
  void TearDown() override {
    dialog_.reset();
    runloop::Main().RunUntilIdle();
    installed_.Restore();
    clock_.Restore();
  }

  // One virtual input device "mic" at `rateHz` playing the input WAV, or one without input
  // channels.
  void AddDevice(int rateHz, bool withChannels = true) {
    hardware_ = std::make_unique<coreaudio::VirtualHardware>();
    coreaudio::VirtualDeviceConfig config;
    config.uid = "mic";
    config.name = "Mic";
    config.inputStreams = {withChannels ? 1u : 0u};
    config.nominalRateHz = rateHz;
    config.inputWavPath = input_;
    hardware_->AddDevice(config);
    installed_ = coreaudio::InstallHardwareForTesting(hardware_.get());
  }

  void Open() {
    portSlot_ = &port_;
    dialog_ = std::make_unique<DockRecordDialog>(nullptr, &portSlot_);
    ASSERT_TRUE(dialog_->OpenModeless("Dock (Audio Cable)", 560, 458));
    runloop::Main().RunUntilIdle();
  }

  // One step of both clocks; waits until the recorder handled the block when it records.
  void Step() {
    const int64_t before = dialog_->recorder.BlocksReadForTesting();
    const bool running = dialog_->recorder.state.load() != LSoundRecorder::kIdle;
    hardware_->Clock().AdvanceMs(kStepMs);
    runloop::Main().AdvanceClockForTesting(kStepMs);
    if (running) {
      ASSERT_TRUE(WaitUntil([&] { return dialog_->recorder.BlocksReadForTesting() > before; }));
    }
    runloop::Main().RunUntilIdle();
  }

  std::vector<int> MessageIds() const {
    std::vector<int> ids;
    for (const auto& message : port_.messages)
      ids.push_back(message.id);
    return ids;
  }

  ScopedRestore clock_;
  ScopedRestore installed_;
  std::unique_ptr<coreaudio::VirtualHardware> hardware_;
  std::string input_;
  tarvel::test::LoadPortForTesting port_;
  LQueuedNotifyDataHandler* portSlot_ = nullptr;
  tarvel::test::StoreFoldersForTesting folders_;
  std::unique_ptr<DockRecordDialog> dialog_;
};

// Spoken words, then silence: recording begins with the speech, and the first level 15 s or more
// after the last sound completes the dictation, even when no level arrives exactly at 15 s.
TEST_F(DockRecordDialogTest, SpeechThenSilenceRecordsAndEndsFifteenSecondsAfterTheLastSound) {
  const std::string speech = TempPath("speech.wav");
  ASSERT_EQ(tarvel::test::RunTool({"espeak-ng", "-v", "en", "-s", "160", "-w", speech,
                                   "Please send the invoice to the office on Monday."}),
            0);
  ASSERT_TRUE(tarvel::test::RunSox(
      {speech, "-r", "11025", "-c", "1", "-b", "16", input_, "pad", "1", "25"}));
  tarvel::test::SoxFileInfo speechInfo;
  ASSERT_TRUE(tarvel::test::SoxInfo(speech, &speechInfo));
  const double speechSeconds = static_cast<double>(speechInfo.frames) / speechInfo.rateHz;
  AddDevice(11025);
  SettingsRegistry::SetUserString("Settings", "number", "123456");
  SettingsRegistry::SetUserString("Settings", "dockactivate", "-30");
  Open();
  Dictation& record = dialog_->record;
  const std::string datPath = record.path;
  const std::string wavPath = datPath.substr(0, datPath.size() - 4) + ".wav";
  EXPECT_EQ(tarvel::test::IniValue(datPath, "file", "name"), "Dock 3456");
  EXPECT_EQ(tarvel::test::IniValue(datPath, "file", "sendername"), "Dock");
  EXPECT_TRUE(dialog_->IsOpen());
  EXPECT_TRUE(GetControlView(dialog_.get(), kVolumeSliderButtonId)->IsHidden() == false);
  EXPECT_TRUE(GetControlView(dialog_.get(), kSoundSettingsButtonId)->IsHidden());
  EXPECT_NE(StatusText(*dialog_).find("Please connect your portable recorder"), std::string::npos);

  int64_t lastSound = 0, closedAt = 0;
  bool shifted = false;
  for (int step = 0; step < 400 && dialog_->IsOpen(); ++step) {
    lastSound = dialog_->lastSoundMs;
    // Once the speech is over, move the main loop's clock half a step so that no level arrives
    // exactly 15 s after the last sound.
    if (!shifted && step * kStepMs > (1.0 + speechSeconds + 2.0) * 1000) {
      runloop::Main().AdvanceClockForTesting(kStepMs / 2);
      shifted = true;
    }
    Step();
    closedAt = runloop::Main().NowMs();
  }
  ASSERT_FALSE(dialog_->IsOpen()) << "ended by itself";
  ASSERT_NE(lastSound, 0);
  EXPECT_GE(closedAt - lastSound, DockRecordDialog::kAutoDoneSilenceMs);
  EXPECT_LT(closedAt - lastSound, DockRecordDialog::kAutoDoneSilenceMs + kStepMs);
  port_.Deliver();
  EXPECT_EQ(MessageIds(), (std::vector<int>{24, 19, 20, 24}));
  EXPECT_EQ(port_.messages[1].bytes.c_str(), datPath);
  EXPECT_EQ(port_.messages[2].bytes.c_str(), datPath);

  EXPECT_EQ(tarvel::test::IniValue(datPath, "file", "loadcomplete"), "true");
  EXPECT_EQ(Setting("Settings", "DockRecord"), "mic");
  EXPECT_EQ(Setting("Settings", "DockRecordChannel"), "0");
  EXPECT_EQ(Setting("Settings", "dockrecordvolume"), "0");
  EXPECT_EQ(Setting("Settings", "dockuseactivate"), "1");
  EXPECT_EQ(Setting("Settings", "dockactivate"), "-30");
  EXPECT_EQ(Setting("Dock", "HighSpeed"), "0");
  EXPECT_EQ(Setting("Dock", "HighSpeedPercent"), "200");

  tarvel::test::SoxFileInfo info;
  ASSERT_TRUE(tarvel::test::SoxInfo(wavPath, &info));
  EXPECT_EQ(info.rateHz, 11025);
  EXPECT_EQ(info.channels, 1);
  const std::vector<uint8_t> bytes = tarvel::test::ReadFileBytes(wavPath);
  ASSERT_GT(bytes.size(), 36u);
  EXPECT_EQ(bytes[34], 16) << "bits per sample";
  // The speech is at the start of the recording; the silence after the hold is not.
  const std::vector<int32_t> samples = tarvel::test::SoxSignedSamples(wavPath, 16);
  EXPECT_GT(PeakBetween(samples, 11025, 0.0, speechSeconds), 3000);
  EXPECT_LT(PeakBetween(samples, 11025, speechSeconds + 0.5, 1e9), 100);
  EXPECT_LT(static_cast<double>(info.frames) / 11025, speechSeconds + 4.0);
}

// Recording at once from a recorder that plays at twice the speed: 4 s of input make 8 s of
// dictation at normal speed.
TEST_F(DockRecordDialogTest, HighSpeedTransferWritesTheSoundAtNormalSpeed) {
  ASSERT_TRUE(tarvel::test::RunSox(
      {"-n", "-r", "22050", "-c", "1", "-b", "16", input_, "synth", "10", "sine", "300"}));
  AddDevice(22050);
  SettingsRegistry::SetUserString("Settings", "dockuseactivate", "0");
  SettingsRegistry::SetUserString("Dock", "HighSpeed", "1");
  Open();
  const std::string datPath = dialog_->record.path;
  EXPECT_EQ(dialog_->speedFactor, 2.0);
  // Until the recorder has taken 4 s of the device's input.
  for (int step = 0; step < 100 && dialog_->recorder.keptLength.load() < 4000; ++step)
    Step();
  ASSERT_EQ(dialog_->recorder.keptLength.load(), 4000);
  char shown[32] = {};
  GetControlText(dialog_.get(), kRecordedLengthId, shown, sizeof shown);
  EXPECT_STREQ(shown, "0:00:08");
  SendCommandToWindow(dialog_.get(), kCommandOk);  // "Done"
  EXPECT_FALSE(dialog_->IsOpen());
  tarvel::test::SoxFileInfo info;
  ASSERT_TRUE(tarvel::test::SoxInfo(datPath.substr(0, datPath.size() - 4) + ".wav", &info));
  EXPECT_EQ(info.rateHz, 11025);
  EXPECT_NEAR(static_cast<double>(info.frames) / info.rateHz, 8.0, 0.1);
  port_.Deliver();
  EXPECT_EQ(MessageIds(), (std::vector<int>{24, 19, 20, 24}));
  EXPECT_EQ(Setting("Dock", "HighSpeed"), "1");
  EXPECT_EQ(Setting("Settings", "dockuseactivate"), "0");
}

// Silence only: a change of a setting restarts the waiting recorder after 250 ms, and Done on a
// recording that never began removes the record's files and completes nothing.
TEST_F(DockRecordDialogTest, ARecordingThatNeverBeganLeavesNoDictation) {
  ASSERT_TRUE(
      tarvel::test::RunSox({"-n", "-r", "11025", "-c", "1", "-b", "16", input_, "trim", "0", "5"}));
  AddDevice(11025);
  Open();
  const std::string datPath = dialog_->record.path;
  ASSERT_TRUE(tarvel::test::Exists(datPath));
  for (int step = 0; step < 5; ++step)
    Step();
  AsButtonImpl(GetControlView(dialog_.get(), kHighSpeedCheckId))->PerformClick();
  runloop::Main().AdvanceClockForTesting(DockRecordDialog::kRestartDelayMs - 1);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(dialog_->speedFactor, 1.0);
  runloop::Main().AdvanceClockForTesting(1);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(dialog_->speedFactor, 2.0) << "restarted with the new setting";
  SendCommandToWindow(dialog_.get(), kCommandOk);
  EXPECT_FALSE(dialog_->IsOpen());
  EXPECT_FALSE(tarvel::test::Exists(datPath));
  port_.Deliver();
  EXPECT_EQ(MessageIds(), (std::vector<int>{24, 24}));
}

// An input device without channels: the button to the system's sound settings stands in for the
// volume slider and runs the configured command.
TEST_F(DockRecordDialogTest, ADeviceWithoutInputChannelsOffersTheSoundSettings) {
  ASSERT_TRUE(
      tarvel::test::RunSox({"-n", "-r", "11025", "-c", "1", "-b", "16", input_, "trim", "0", "1"}));
  AddDevice(11025, /*withChannels=*/false);
  const std::string marker = TempPath("sound-settings-opened");
  const std::string script =
      tarvel::test::WriteTempScript("open-sound-settings", "#!/bin/sh\ntouch \"$1\"\n");
  SettingsRegistry::SetUserString("Settings", "SoundSettingsCommand",
                                  (script + " " + marker).c_str());
  Open();
  EXPECT_FALSE(GetControlView(dialog_.get(), kSoundSettingsButtonId)->IsHidden());
  EXPECT_TRUE(GetControlView(dialog_.get(), kVolumeSliderButtonId)->IsHidden());
  EXPECT_NE(StatusText(*dialog_).find("Unable to start transfer."), std::string::npos);
  AsButtonImpl(GetControlView(dialog_.get(), kSoundSettingsButtonId))->PerformClick();
  EXPECT_TRUE(WaitUntil([&] { return tarvel::test::Exists(marker); }));
  dialog_->Close();
  EXPECT_FALSE(dialog_->IsOpen());
}

// The main window's "Audio Cable Method..." opens the recorder through the installed maker; the
// Dock button shows pressed while the recorder is open and released once "Done" closed it.
TEST_F(DockRecordDialogTest, TheDockButtonShowsPressedWhileTheRecorderIsOpen) {
  ASSERT_TRUE(tarvel::test::RunSox(
      {"-n", "-r", "11025", "-c", "1", "-b", "16", input_, "synth", "3", "sine", "300"}));
  AddDevice(11025);
  SettingsRegistry::SetUserString("Settings", "dockuseactivate", "0");
  DockAudioRecordDlg::InstallMaker(&MakeDockRecordDialog);
  {
    tarvel::test::DictationListWindow w;
    MainDialog& main = *w.dialog;
    main.OnCommand(1026, 0);  // "Audio Cable Method..."
    runloop::Main().RunUntilIdle();
    ASSERT_NE(main.dockRecordingDialog, nullptr);
    auto* recorder = static_cast<DockRecordDialog*>(main.dockRecordingDialog.get());
    EXPECT_TRUE(recorder->IsOpen());
    EXPECT_TRUE(main.largeToolbar.impl->isItemSelected(1014));
    for (int step = 0; step < 10; ++step) {
      const int64_t before = recorder->recorder.BlocksReadForTesting();
      hardware_->Clock().AdvanceMs(kStepMs);
      ASSERT_TRUE(WaitUntil([&] { return recorder->recorder.BlocksReadForTesting() > before; }));
      runloop::Main().RunUntilIdle();
    }
    EXPECT_EQ(w.RowCount(), 1) << "the dictation is listed once recording began";
    SendCommandToWindow(recorder, kCommandOk);
    runloop::Main().RunUntilIdle();
    EXPECT_FALSE(recorder->IsOpen());
    EXPECT_FALSE(main.IsDockRecorderShown());
    EXPECT_FALSE(main.largeToolbar.impl->isItemSelected(1014));
  }
  DockAudioRecordDlg::InstallMaker(nullptr);
}

}  // namespace
