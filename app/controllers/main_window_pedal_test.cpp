#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "controllers/device/model_factories.h"
#include "controllers/manager/inp_dev_manager_impl.h"
#include "core/settings/settings_registry.h"
#include "dictation/queue/load_messages.h"
#include "dictation/record/dictation.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/bundle.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/support/transport_window_for_testing.h"
#include "tests/support/virtual_capture_for_testing.h"
#include "tests/support/virtual_controllers_for_testing.h"

namespace {

using namespace tarvel::test;

constexpr int kControllerPart = 3;

// The main window set up with the real controller manager on the virtual HID back end, the
// virtual sound card capturing what it plays, and one picture per status icon, each of its own
// colour.
class PedalWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string pictures = TempPath("prefix") + "/share/tarvel/resources/png";
    ASSERT_EQ(0, RunTool({"mkdir", "-p", pictures, TempPath("prefix") + "/bin"}));
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(0, RunTool({"convert", "-size", "16x16", std::string("xc:") + kColours[i],
                            pictures + "/" + std::to_string(325 + i) + ".png"}));
    }
    LInpDevManager::InstallMaker(MakeControllerManager);
  }
  void TearDown() override {
    w_.reset();
    LInpDevManager::InstallMaker(nullptr);
  }

  // The configured pedal: a VEC Infinity at `path` with its default map.
  static void ConfigureVec(const char* path) {
    std::unique_ptr<LInpDevDevice> device = FindModelByKey("VECInfinityINUSB");
    device->SetPath(path);
    ASSERT_TRUE(ApplyDefaultMap(device.get()));
    device->SaveButtonSettings();
  }
  void MakeWindow() { w_ = std::make_unique<TransportWindow>(capture_); }
  std::string PartText() { return w_->dialog->statusBar.parts[kControllerPart].text; }
  // Which of the four pictures part 3 shows (325 to 328); 0 for none.
  int PartIcon() {
    const LGuiImage& image = w_->dialog->statusBar.parts[kControllerPart].image;
    if (image.IsEmpty())
      return 0;
    const gfx::Rgba8 pixel = image.image->PixelAt(8, 8);
    for (int i = 0; i < 4; ++i) {
      if (pixel == kRgb[i])
        return 325 + i;
    }
    return -1;
  }
  bool WaitForPart(const std::string& text) {
    return RunMainLoopUntil([&] { return PartText() == text; });
  }
  // Presses or releases the middle pedal (Play) and waits until the player follows.
  void MiddlePedal(const std::shared_ptr<hid::VirtualHidDevice>& pedal, bool down) {
    pedal->Feed({static_cast<uint8_t>(down ? 0x02 : 0x00)});
    ASSERT_TRUE(RunMainLoopUntil([&] { return w_->Playing() == down; }));
  }

  static constexpr const char* kColours[4] = {"rgb(255,0,0)", "rgb(0,255,0)", "rgb(0,0,255)",
                                              "rgb(255,255,0)"};
  static constexpr gfx::Rgba8 kRgb[4] = {{255, 0, 0, 255},
                                         {0, 255, 0, 255},
                                         {0, 0, 255, 255},
                                         {255, 255, 0, 255}};
  ScopedRestore executable_ =
      sys::SetExecutablePathForTesting((TempPath("prefix") + "/bin/tarvel").c_str());
  VirtualControllers v_;
  std::string capture_ = TempPath("heard.wav");
  std::unique_ptr<TransportWindow> w_;
};

TEST_F(PedalWindowTest, TheConfiguredPedalPlaysAndStopsAndComesBackAfterAReplug) {
  ConfigureVec("1-2:1.0");
  SettingsRegistry::SetUserString("Settings", "backstep", "1000");
  auto pedal = v_.hid.Plug(VirtualControllers::VecInfinity("1-2:1.0"));
  // A second known pedal, not configured: no notice while one is configured.
  v_.hid.Plug(VirtualControllers::Info(0x07B4, 0x0218, "1-4:1.0"));
  MakeWindow();
  ASSERT_TRUE(WaitForPart("Foot pedal status: OK"));
  EXPECT_EQ(326, PartIcon());
  EXPECT_NE(3, w_->dialog->notificationKind);
  EXPECT_TRUE(v_.hid.GrabbedForTesting("1-2:1.0"));

  w_->AddSoundRecord(1, {"synth", "20", "sine", "440", "vol", "0.5"});
  w_->dialog->RefreshDictationList(0);
  ASSERT_NE(nullptr, w_->dialog->selectedDictation);
  MiddlePedal(pedal, true);
  w_->PlayFor(1.5);
  const int64_t heardMs = w_->HeardMs();
  MiddlePedal(pedal, false);
  // The release stops with the back-step of one second.
  EXPECT_NEAR(static_cast<double>(w_->dialog->position), heardMs - 1000.0, 1.0);
  EXPECT_GT(heardMs, 1400);

  v_.hid.Unplug(pedal);
  ASSERT_TRUE(WaitForPart("Foot pedal status: Not detected"));
  EXPECT_EQ(327, PartIcon());

  // The arrival reaches the window as command 2000, whose timer rescans and reopens the pedal.
  pedal = v_.hid.Plug(VirtualControllers::VecInfinity("1-2:1.0"));
  ASSERT_TRUE(WaitForPart("Foot pedal status: OK"));
  EXPECT_EQ(326, PartIcon());
  MiddlePedal(pedal, true);
  w_->PlayFor(0.5);
  MiddlePedal(pedal, false);
  w_.reset();  // closing the device completes the capture

  const std::vector<double> heard = CapturedChannel0(capture_);
  double peak = 0;
  for (double sample : heard)
    peak = std::max(peak, std::abs(sample));
  EXPECT_GT(heard.size(), 44100u);
  EXPECT_GT(peak, 0.3);
}

// A dictation arrives in an idle window and takes the selection; the pedal pressed within the
// arrival's second plays the dictation the typist saw selected, not the one that just arrived.
TEST_F(PedalWindowTest, ThePedalRightAfterAnArrivalPlaysTheDictationSelectedBefore) {
  ConfigureVec("1-2:1.0");
  auto pedal = v_.hid.Plug(VirtualControllers::VecInfinity("1-2:1.0"));
  MakeWindow();
  ASSERT_TRUE(WaitForPart("Foot pedal status: OK"));
  MainDialog& d = *w_->dialog;
  w_->AddSoundRecord(1, {"synth", "20", "sine", "440"});
  w_->AddSoundRecord(2, {"synth", "20", "sine", "440"});
  d.RefreshDictationList(0);
  ASSERT_NE(nullptr, d.selectedDictation);
  const std::string seen = d.selectedDictation->path;
  (void)d.window->MakeFirstResponder(d.window.get());
  // The arrival's second stretched to a minute: a loaded machine may take a second to bring the
  // press from the device to the window.
  const ScopedRestore times = MainDialog::SetArrivalTimesForTesting(10000, 60000);

  const std::string arrived = w_->AddSoundRecord(3, {"synth", "20", "sine", "440"});
  d.OnThreadMessage(kLoadMsgRecordChanged, arrived.c_str(), arrived.size() + 1);
  runloop::Main().RunUntilIdle();
  ASSERT_NE(nullptr, d.selectedDictation);
  ASSERT_EQ(arrived, d.selectedDictation->path) << "the idle window selected the arrival";

  MiddlePedal(pedal, true);
  ASSERT_NE(nullptr, d.selectedDictation);
  EXPECT_EQ(seen, d.selectedDictation->path) << "the pedal played the dictation seen";
  MiddlePedal(pedal, false);
}

TEST_F(PedalWindowTest, AKnownPedalWithNothingConfiguredPostsTheSetUpNotice) {
  v_.hid.Plug(VirtualControllers::VecInfinity("1-2:1.0"));
  MakeWindow();
  EXPECT_EQ(3, w_->dialog->notificationKind);
  EXPECT_EQ("Foot pedal status: Not configured", PartText());
  EXPECT_EQ(328, PartIcon());
}

TEST_F(PedalWindowTest, StatusLineWhenDisabledAbsentOrClosed) {
  SettingsRegistry::SetUserString("InputDevice", "Enabled", "0");
  ConfigureVec("1-2:1.0");
  MakeWindow();
  EXPECT_EQ("Controller status: Disabled", PartText());
  EXPECT_EQ(325, PartIcon());
  w_.reset();

  SettingsRegistry::SetUserString("InputDevice", "Enabled", "1");
  MakeWindow();
  EXPECT_EQ("Foot pedal status: Not detected", PartText());
  EXPECT_EQ(327, PartIcon());
  LInpDevManager& manager = *w_->dialog->controllers;
  manager.Detach();
  manager.UpdateStatus(&w_->dialog->statusBar, kControllerPart);
  EXPECT_EQ("Foot pedal status: Not open", PartText());
  EXPECT_STREQ("Foot pedal status: Not open", w_->dialog->statusBar.parts[kControllerPart].tooltip);
  EXPECT_EQ(328, PartIcon());
  // Parts past the bar's eight are ignored.
  manager.UpdateStatus(&w_->dialog->statusBar, 8);
  manager.UpdateStatus(&w_->dialog->statusBar, 9);
  manager.UpdateStatus(&w_->dialog->statusBar, -1);
  EXPECT_EQ("Foot pedal status: Not open", PartText());
}

}  // namespace
