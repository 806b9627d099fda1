/*
 * Runs the real preferences sheet on its Control page against virtual HID devices, and checks the
 * texts, the enabled controls and the stored settings. The fixture saves a configured pedal and
 * plugs it in before each test. A test hands over an action that works on the page while the sheet
 * runs and has to end it with PressOk or PressCancel. Results needed afterwards are copied into
 * locals, since the page belongs to that run. The page refreshes from timers, so tests run the
 * main loop until a status appears before they rely on it.
 */
#include "app/controllers/controller_options_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/controllers/controller_properties_page.h"
#include "app/preferences/control_page.h"
#include "app/preferences/preferences_sheet_for_testing.h"
#include "controllers/device/button_settings.h"
#include "controllers/device/inp_dev_device.h"
#include "controllers/device/model_factories.h"
#include "controllers/manager/inp_dev_manager_impl.h"
#include "core/settings/settings_registry.h"
#include "gui/binding/view_binding.h"
#include "gui/commands/command_delivery.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/window.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/virtual_controllers_for_testing.h"

namespace {

using namespace tarvel::test;
using Options = ControllerOptionsPage;

// Used both for the saved device and for the virtual one, so the configured pedal is the one that
// is plugged in.
constexpr char kPedalPath[] = "1-2:1.0";

std::string InputDeviceSetting(const char* name) {
  char value[SettingsRegistry::kValueSize];
  if (!SettingsRegistry::GetUserString(kInputDeviceSection, name, "<none>", value))
    return "<none>";
  return value;
}

// Runs `action` with the first modal window other than `current` that runs from now on (it looks
// every 20 ms); the action ends that window's run.
void DuringNextModalOver(LMacWindow* current, std::function<void(LMacWindow&)> action) {
  // Posted rather than run at once, because the caller opens the window only after this returns.
  // Each look that finds no new window posts the next one, so whatever `action` captures by
  // reference has to live until the window has appeared.
  runloop::Main().PostDelayed(20, [current, action = std::move(action)] {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    LMacWindow* window = modal ? WindowOfView(modal->ContentView()) : nullptr;
    // The preferences sheet is itself modal, so without the comparison with `current` the action
    // would run on it.
    if (window && window != current)
      action(*window);
    else
      DuringNextModalOver(current, action);
  });
}

// The Control page with the real controller manager on the virtual HID back end, where a VEC
// Infinity pedal is configured (with its default map) and plugged in.
class ControllerOptionsPageTest : public PreferencesTestBase {
 protected:
  void SetUp() override {
    PreferencesTestBase::SetUp();
    // The settings have to hold the pedal before a test opens the page, since the page builds its
    // device from them.
    std::unique_ptr<LInpDevDevice> device = FindModelByKey("VECInfinityINUSB");
    device->SetPath(kPedalPath);
    ASSERT_TRUE(ApplyDefaultMap(device.get()));
    device->SaveButtonSettings();
    pedal_ = v_.hid.Plug(VirtualControllers::VecInfinity(kPedalPath));
    // The preferences get their controller side from this maker; the cast to Options in
    // RunControlPage depends on it.
    LControllerOptions::InstallMaker(MakeControllerOptionsPage);
  }
  void TearDown() override {
    // Taken out again so that later tests in the process do not get this page's controller side.
    LControllerOptions::InstallMaker(nullptr);
    PreferencesTestBase::TearDown();
  }

  // Runs the preferences on the Control page; `action` gets the page and its controller side.
  bool RunControlPage(
      const std::function<void(LPropertySheet&, LPropertyPage&, Options&)>& action) {
    // Gives true when the sheet ended with OK and false after Cancel, which the tests check along
    // with the settings.
    return RunPreferences(
        kControlPreferences,
        [&](LPropertySheet& sheet) {
          auto& page = PreferencesPageAt<ControlPage>(sheet, kControlPreferences);
          auto& options = static_cast<Options&>(*page.options());
          action(sheet, page, options);
        },
        &manager_);
  }
  static bool Enabled(LPropertyPage& page, int id) { return page.GetControlView(id)->IsEnabled(); }
  static std::string Text(LPropertyPage& page, int id) {
    return page.GetControlView(id)->InspectionText();
  }
  static bool WaitForStatus(LPropertyPage& page, const std::string& text) {
    // The label changes in a refresh tick, so the main loop has to run while waiting. The whole
    // text must match, including any note after the status.
    return RunMainLoopUntil([&] { return Text(page, Options::kStatusId) == text; });
  }
  static void Click(LPropertyPage& page, int id) {
    // The box is flipped before the command is sent, because OnCommand reads the new state from
    // the box.
    SetButtonCheck(&page, id, !IsButtonChecked(&page, id));
    SendCommandToWindow(&page, static_cast<uint32_t>(id));
  }

  VirtualControllers v_;
  std::shared_ptr<hid::VirtualHidDevice> pedal_;
  // Declared after v_, so it is destroyed first, while the virtual devices still exist.
  LInpDevManagerImpl manager_;
};

TEST_F(ControllerOptionsPageTest, ShowsTheConfiguredPedalAndEnablesItsControlsByTheRule) {
  std::vector<int> enabledWhenOn, enabledWhenOff;
  std::string model, statusOff, intro;
  // Listed in the order in which the enabled ids are collected, so the whole list can be compared
  // with the result.
  const std::vector<int> ids = {
      Options::kWizardId, Options::kModelLabelId, Options::kModelId,   Options::kStatusLabelId,
      Options::kStatusId, Options::kCommandMapId, Options::kTapLockId, Options::kTapLockTimeOutId};
  EXPECT_FALSE(RunControlPage([&](LPropertySheet& sheet, LPropertyPage& page, Options& options) {
    ASSERT_TRUE(WaitForStatus(page, "OK"));
    model = Text(page, Options::kModelId);
    intro = Text(page, Options::kIntroId);
    EXPECT_TRUE(page.GetControlView(Options::kUnusedLinkId)->IsHidden());
    // Setting the check sends no command, so UpdateUI is called by hand here. The Click below
    // sends one and brings the page up to date itself.
    SetButtonCheck(&page, Options::kTapLockId, false);
    options.UpdateUI(page);
    EXPECT_FALSE(Enabled(page, Options::kTapLockTimeOutId)) << "tap lock off";
    Click(page, Options::kTapLockId);
    for (int id : ids) {
      if (Enabled(page, id))
        enabledWhenOn.push_back(id);
    }
    // Unticking swaps the pedal for a holder at once, so the status can be read without waiting
    // for a refresh.
    Click(page, Options::kEnabledId);
    statusOff = Text(page, Options::kStatusId);
    EXPECT_FALSE(options.device().Record().IsConfigured()) << "a holder in place of the pedal";
    // Ticked again: the holder is no configured device, so tap lock and the map stay off.
    Click(page, Options::kEnabledId);
    for (int id : ids) {
      if (Enabled(page, id))
        enabledWhenOff.push_back(id);
    }
    PressCancel(sheet);
  }));
  EXPECT_EQ(ControllerModelRecordOf(ControllerModel::kVecInfinity).name, model);
  EXPECT_NE(std::string::npos, intro.find("Tarvel Transcription can be controlled"));
  EXPECT_EQ(ids, enabledWhenOn);
  // No note follows, because the virtual pedal is still plugged in and can be opened.
  EXPECT_EQ("Not configured", statusOff);
  // These five depend on the Enabled box alone. Tap lock, its time-out and the command map also
  // need a configured device.
  EXPECT_EQ((std::vector<int>{Options::kWizardId, Options::kModelLabelId, Options::kModelId,
                              Options::kStatusLabelId, Options::kStatusId}),
            enabledWhenOff);
}

// A status that finds no pedal says why: no USB pedal is connected, or one the user cannot open,
// with the udev rule that gives access. A pedal there that opens needs only the wizard.
TEST_F(ControllerOptionsPageTest, AStatusThatFindsNoPedalSaysWhy) {
  // The leading 1 is the count of refused devices, here the single virtual pedal.
  const std::string refused =
      "1 USB device could not be opened. The udev rule " TARVEL_UDEV_RULES_FILE
      " gives the user at the seat access (TAG+=\"uaccess\"): unplug the "
      "pedal and plug it in again.";
  struct Case {
    bool configured;
    const char* pedal;  // "none", "refused" or "opens"
    std::string status;
  };
  // A configured pedal that opens is left out: its status is "OK", which the other tests wait for.
  const Case cases[] = {
      {false, "none", "Not configured: No USB pedal is connected."},
      {false, "refused", "Not configured: " + refused},
      {false, "opens", "Not configured"},
      {true, "none", "Not detected: No USB pedal is connected."},
      {true, "refused", "Not detected: " + refused},
  };
  for (const Case& c : cases) {
    SettingsRegistry::SetUserString(ConfiguredDeviceKey().c_str(), "Device",
                                    c.configured ? "VECInfinityINUSB" : "");
    // SetUp plugs in a pedal and a case may leave one behind, so each case starts by removing it.
    // Resetting the pointer keeps a case after "none" from unplugging it twice.
    if (pedal_)
      v_.hid.Unplug(pedal_);
    pedal_.reset();
    if (std::string(c.pedal) != "none") {
      pedal_ = v_.hid.Plug(VirtualControllers::VecInfinity(kPedalPath));
      // Set before the page opens, because the page looks at the devices once and keeps the
      // resulting note.
      pedal_->RefuseOpens(std::string(c.pedal) == "refused");
    }
    EXPECT_FALSE(RunControlPage([&](LPropertySheet& sheet, LPropertyPage& page, Options&) {
      // EXPECT rather than ASSERT, so a wrong status still reaches PressCancel and the remaining
      // cases run.
      EXPECT_TRUE(WaitForStatus(page, c.status))
          << c.configured << " " << c.pedal << ": " << Text(page, Options::kStatusId);
      PressCancel(sheet);
    }));
  }
}

TEST_F(ControllerOptionsPageTest, TheCommandMapStaysOffWhileDisabledOrThePedalIsAway) {
  struct Case {
    bool enabled;
    bool plugged;
    bool commandMap;
  };
  // The unplugged case has to stay last, since the pedal is not plugged in again within the loop.
  for (const Case& c :
       {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    SettingsRegistry::SetUserString(kInputDeviceSection, "Enabled", c.enabled ? "1" : "0");
    if (!c.plugged)
      v_.hid.Unplug(pedal_);
    // Starts as the opposite of the expected value, so the check fails if the action ends before
    // it reads the control.
    bool commandMap = !c.commandMap;
    RunControlPage([&](LPropertySheet& sheet, LPropertyPage& page, Options&) {
      // "OK" is expected for the disabled case too: opening the page with the setting off leaves
      // the pedal in place, and only unticking the box swaps in a holder.
      ASSERT_TRUE(
          WaitForStatus(page, c.plugged ? "OK" : "Not detected: No USB pedal is connected."));
      // The status text is set before UpdateUI runs, so the text alone does not show that the
      // controls have settled.
      RunMainLoopFor(250);  // two refreshes
      commandMap = Enabled(page, Options::kCommandMapId);
      PressCancel(sheet);
    });
    EXPECT_EQ(c.commandMap, commandMap) << c.enabled << c.plugged;
  }
}

TEST_F(ControllerOptionsPageTest, OkWritesTheSwitchesAndTheDeviceAndCancelWritesNothing) {
  struct Case {
    bool timeOut;
    const char* stored;
  };
  for (const Case& c : {Case{true, "750"}, Case{false, "0"}}) {
    EXPECT_TRUE(RunControlPage([&](LPropertySheet& sheet, LPropertyPage& page, Options&) {
      ASSERT_TRUE(WaitForStatus(page, "OK"));
      // Set without a command, since Apply reads the boxes directly when the sheet is accepted.
      SetButtonCheck(&page, Options::kTapLockId, true);
      SetButtonCheck(&page, Options::kTapLockTimeOutId, c.timeOut);
      EXPECT_TRUE(PressOk(sheet));
    }));
    EXPECT_EQ(c.stored, InputDeviceSetting("TapLockTimeOutMS"));
    EXPECT_EQ("1", InputDeviceSetting("TapLockEnabled"));
    EXPECT_EQ("1", InputDeviceSetting("Enabled"));
  }
  // The page changes its boxes and already holds a holder in place of the pedal, yet after Cancel
  // the settings still have the values of the last OK.
  EXPECT_FALSE(RunControlPage([&](LPropertySheet& sheet, LPropertyPage& page, Options&) {
    SetButtonCheck(&page, Options::kTapLockId, false);
    Click(page, Options::kEnabledId);
    PressCancel(sheet);
  }));
  EXPECT_EQ("1", InputDeviceSetting("TapLockEnabled"));
  char device[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(ConfiguredDeviceKey().c_str(), "Device", "", device);
  EXPECT_STREQ("VECInfinityINUSB", device);

  // Unticked controllers store the holder in place of the pedal.
  EXPECT_TRUE(RunControlPage([&](LPropertySheet& sheet, LPropertyPage& page, Options&) {
    Click(page, Options::kEnabledId);
    EXPECT_TRUE(PressOk(sheet));
  }));
  EXPECT_EQ("0", InputDeviceSetting("Enabled"));
  SettingsRegistry::GetUserString(ConfiguredDeviceKey().c_str(), "Device", "", device);
  EXPECT_STRNE("VECInfinityINUSB", device);
}

TEST_F(ControllerOptionsPageTest, TheButtonsAndTheWizardFlagOpenTheirWindowsOnThePedal) {
  struct Case {
    int button;  // 0: none, the page is opened with the wizard flag
    const char* title;
  };
  for (const Case& c :
       {Case{Options::kWizardId, "Controller Setup Wizard"}, Case{0, "Controller Setup Wizard"},
        Case{Options::kPropertiesId, "Controller Properties"},
        Case{Options::kCommandMapId, "Controller Command Map / Test"}}) {
    std::string title, company;
    // Calls RunPreferences directly because the wizard flag is passed as its last argument, which
    // RunControlPage does not take.
    RunPreferences(
        kControlPreferences,
        [&](LPropertySheet& sheet) {
          auto& page = PreferencesPageAt<ControlPage>(sheet, kControlPreferences);
          // Has to be set up before the command is sent: the command returns only once the window
          // it opens has ended.
          DuringNextModalOver(&sheet, [&](LMacWindow& window) {
            title = window.window->Title();
            if (c.button == Options::kPropertiesId) {
              // Valid only for the properties case, where the window is a property sheet; hence
              // the test on c.button.
              auto& properties = static_cast<LPropertySheet&>(static_cast<LWindow&>(window));
              company = properties.tabView()
                            ->PageAtIndex(0)
                            ->GetControlView(ControllerPropertiesPage::kCompanyId)
                            ->InspectionText();
            }
            // Cancel ends the inner window and leaves the page with the pedal it had.
            SendCommandToWindow(&window, kCommandCancel);
          });
          if (c.button) {
            // The command map is enabled only while the pedal works.
            ASSERT_TRUE(WaitForStatus(page, "OK"));
            SendCommandToWindow(&page, static_cast<uint32_t>(c.button));
          }
          // For a button the title is already set here. With the wizard flag, the page's 100 ms
          // timer opens the wizard while this loop runs.
          ASSERT_TRUE(RunMainLoopUntil([&] { return !title.empty(); }));
          EXPECT_TRUE(WaitForStatus(page, "OK")) << "the page's pedal is open again";
          PressCancel(sheet);
        },
        &manager_, c.button == 0);
    EXPECT_EQ(c.title, title) << c.button;
    // The company is read in the properties case alone and stays empty in the others. "VEC" shows
    // that the copied device reached the sheet.
    EXPECT_EQ(c.button == Options::kPropertiesId ? "VEC" : "", company) << c.button;
  }
}

TEST_F(ControllerOptionsPageTest, TheSuppliersLinkOpensTheirPageOnTheMakersWebHost) {
  std::vector<std::string> opened;
  // Stands in for the system's opener until the end of the test, so the click records the address
  // and starts no browser.
  ScopedRestore opener = sys::SetUrlOpenerForTesting([&](const char* url) {
    opened.push_back(url);
    return true;
  });
  RunControlPage([&](LPropertySheet& sheet, LPropertyPage& page, Options&) {
    EXPECT_EQ("Purchase compatible pedals from recommended supplier",
              Text(page, Options::kSuppliersLinkId));
    appkit::View* link = page.GetControlView(Options::kSuppliersLinkId);
    // The point lies in the link's own coordinates; converting it to a null view gives window
    // coordinates, which the posted click needs.
    appkit::PostMouseClick(*sheet.window, link->ConvertPointToView(gfx::Point{10, 10}, nullptr));
    // The click is only queued, so the loop has to run before the sheet is cancelled.
    RunMainLoopFor(50);
    PressCancel(sheet);
  });
  // Comparing the whole list also shows that one click opens one address.
  EXPECT_EQ((std::vector<std::string>{"https://www.orvanto.com/footpedals/suppliers.html"}),
            opened);
}

}  // namespace
