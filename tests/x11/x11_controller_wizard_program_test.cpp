// The controller set-up in the main window with the real controller manager on the virtual HID
// back end holding one VEC Infinity pedal, driven by real clicks (xdotool): the settings' Control
// page with its buttons, boxes and link, and every page of the set-up wizard, where the pedal is
// pressed on the learning page through the virtual device. Screenshots of the selection,
// learning and command-map pages and of the page with controllers off are kept.

#include "app/mainwindow/dialog/main_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/controllers/button_detection_page.h"
#include "app/controllers/controller_command_map_page.h"
#include "app/controllers/controller_options_page.h"
#include "app/controllers/controller_properties_page.h"
#include "app/controllers/controller_select_page.h"
#include "app/preferences/preferences_window.h"
#include "controllers/device/button_settings.h"
#include "controllers/device/model_factories.h"
#include "controllers/manager/inp_dev_manager_impl.h"
#include "core/settings/settings_registry.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/commands/command_ids.h"
#include "gui/listview/list_view.h"
#include "gui/sheets/property_sheet.h"
#include "gui/sheets/property_tab_view.h"
#include "gui/window/window_content_view.h"
#include "gui/wizard/wizard.h"
#include "gui/wizard/wizard_tab_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "platform/system/workspace.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/transport_window_for_testing.h"
#include "tests/support/virtual_controllers_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// The tests multiply this for their outermost wait, because that single wait spans the whole visit
// to the settings window: 3 * 60000 ms gives the wizard test three minutes, 2 * 60000 ms gives the
// other one two.
constexpr int kWaitMs = 60000;
// Both the place where the virtual pedal is plugged in and the path in the stored settings: the
// first test expects the wizard to save it, the second saves it beforehand so that the stored
// device matches the plugged one.
constexpr char kPedalPath[] = "1-2:1.0";

// Runs `action` in the modal run of the next window titled `title` once it is drawn (it looks
// every 50 ms); the action ends that run itself.
void WhenModalWindowShows(const std::string& title, std::function<void(LMacWindow&)> action) {
  // The look is posted because the caller goes on to open the window, whose modal run keeps
  // control until it closes; the task then runs inside that run. The title is captured by value
  // since the caller's string may be gone by then. What `action` captures by reference must live
  // until the window has been dealt with.
  runloop::Main().PostDelayed(50, [title, action = std::move(action)] {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    LMacWindow* window = modal ? WindowOfView(modal->ContentView()) : nullptr;
    // The title has to match because windows nest: while the wizard is awaited, the settings
    // window is still the modal one, and without this test the action would be handed the wrong
    // window.
    if (!window || modal->Title() != title || modal->DisplayedContent().IsEmpty()) {
      WhenModalWindowShows(title, action);
      return;
    }
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";
    action(*window);
  });
}

// A real click at the centre of control `id` of `owner`, a view of `window`.
void ClickControl(LMacWindow& window, LMacWindow& owner, int id) {
  // The id is looked up in `owner`, but the position is worked out through the native window of
  // `window`. For a control on a tab page these are the page and its sheet; for a sheet's or
  // wizard's own button both are the same object.
  appkit::View* view = owner.GetControlView(id);
  // A failed ASSERT leaves only this helper; the calling test goes on and shows the miss in its
  // later waits.
  ASSERT_NE(nullptr, view) << id;
  const gfx::Point at =
      tarvel::test::RootCentreOfViewRect(window.window.get(), view, view->Bounds());
  // A pointer already at the place would keep xdotool's synchronous move waiting.
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "1", "1"}).exitStatus);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(at.x, at.y));
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the click handled";
}

// Captures the whole root window, so everything on the display is in the picture, and waits first
// so that pending drawing is included.
void Screenshot(const char* name) {
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the windows shown on the server";
  EXPECT_EQ(0,
            RunProgram({"import", "-silent", "-window", "root", tarvel::test::ScreenshotPath(name)})
                .exitStatus);
}

// The control must exist on `page`: the view found is used without a null check.
std::string Text(LMacWindow& page, int id) {
  return page.GetControlView(id)->InspectionText();
}

// The rows come back in list order from 0, so an index in the result is the row number on the
// page. On the command map, column 0 holds the pedal names and column 1 their actions.
std::vector<std::string> ListRows(LMacWindow& page, int id, int column) {
  std::vector<std::string> rows;
  for (int row = 0; row < ListGetRowCount(&page, id); ++row) {
    std::string text;
    ListGetItemTextAt(&page, id, row, column, &text);
    rows.push_back(text);
  }
  return rows;
}

std::string Setting(const std::string& key, const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(key.c_str(), name, "<none>", value);
  return value;
}

// What the wizard showed on its way.
struct WizardWalk {
  std::vector<std::string> detected;
  // Both start at the opposite of the expected result, so a walk that stops early fails the checks
  // instead of passing by default.
  bool nextBeforeChoice = true, nextAfterChoice = false;
  std::string interface, vendor, product;
  std::vector<std::string> prompts, detections;
  bool movedOnByItself = false;
  std::vector<std::string> names, actions;
  // Stays -1 when the walk never reaches the command map; the expected row is 2.
  int rowShownForTheRightPedal = -1;
};

// Runs inside the wizard's modal run and goes through pages 0 to 4. After each click on the button
// kCommandOk it waits for the new page index before using CurrentPage, since the casts and control
// ids hold for that page only. Page 3 is left by pressing the pedal, not by a click, and
// kCommandFinish ends the wizard. Findings go into `walk`, which the test checks once the windows
// are closed.
void WalkWizard(LWizard& wizard,
                const std::shared_ptr<hid::VirtualHidDevice>& pedal,
                WizardWalk* walk) {
  auto page = [&] { return wizard.tabView()->getCurrentTab(); };
  auto nextEnabled = [&] {
    return wizard.GetControlView(static_cast<int>(kCommandOk))->IsEnabled();
  };
  ClickControl(wizard, wizard, static_cast<int>(kCommandOk));
  ASSERT_TRUE(RunLoopUntil([&] { return page() == 1; }));

  auto& select = *static_cast<ControllerSelectPage*>(wizard.CurrentPage());
  const int list = ControllerSelectPage::kPlugAndPlayListId;
  walk->detected = ListRows(select, list, 0);
  // Row 0 is deselected and the page updated by hand, so that the button's state is read with
  // nothing chosen, whatever the page had selected on opening.
  ListSelectRow(&select, list, 0, false);
  select.UpdateUI();
  walk->nextBeforeChoice = nextEnabled();
  LCocoaListViewImpl* listView = GetListViewOfControl(&select, list);
  ASSERT_NE(nullptr, listView);
  // The point is 40 units in from the row's left edge and halfway down it, in the list's
  // coordinates; the helper turns it into a root pixel for the real click.
  const gfx::Rect row = listView->RectOfRow(0);
  const gfx::Point at = tarvel::test::RootPixelOfViewPoint(wizard.window.get(), listView,
                                                           gfx::Point{row.X() + 40, row.MidY()});
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(at.x, at.y));
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the click handled";
  walk->nextAfterChoice = nextEnabled();
  Screenshot("i89-wizard-select.png");
  ClickControl(wizard, wizard, static_cast<int>(kCommandOk));
  ASSERT_TRUE(RunLoopUntil([&] { return page() == 2; }));

  LWizardPage& properties = *wizard.CurrentPage();
  walk->interface = Text(properties, ControllerPropertiesPage::kInterfaceId);
  walk->vendor = Text(properties, ControllerPropertiesPage::kVendorId);
  walk->product = Text(properties, ControllerPropertiesPage::kProductId);
  ClickControl(wizard, wizard, static_cast<int>(kCommandOk));
  ASSERT_TRUE(RunLoopUntil([&] { return page() == 3; }));

  LWizardPage& detection = *wizard.CurrentPage();
  auto prompt = [&] { return Text(detection, ButtonDetectionPage::kPromptId); };
  // The first prompt is recorded before any press; the loop adds one after each release that
  // leaves the wizard on this page.
  walk->prompts.push_back(prompt());
  Screenshot("i89-wizard-detection.png");
  // Each report sets one bit: 0x01 is the left pedal, 0x02 the middle and 0x04 the right, matching
  // the masks expected in the detection texts.
  for (uint8_t bit : {0x01, 0x02, 0x04}) {
    pedal->Feed({bit});
    // The request to release shows that the press was taken in. Feeding the release only then
    // keeps the two reports apart and makes sure the detection text belongs to this pedal.
    ASSERT_TRUE(RunLoopUntil([&] { return prompt() == "Please release all buttons / pedals"; }));
    walk->detections.push_back(Text(detection, ButtonDetectionPage::kDetectedId));
    if (bit == 0x01)
      Screenshot("i128-wizard-detected.png");
    pedal->Feed({0x00});
    // Either outcome ends the wait, because the last release turns the page instead of asking for
    // another pedal. After 0x01 the prompt becomes "2 of 3", after 0x02 "3 of 3", and after 0x04
    // page 4 adds no prompt, which leaves three in all.
    ASSERT_TRUE(RunLoopUntil(
        [&] { return page() == 4 || prompt() != "Please release all buttons / pedals"; }));
    if (page() != 4)
      walk->prompts.push_back(prompt());
  }
  // No button is clicked between the last release and this wait, so reaching page 4 means the
  // wizard turned the page itself.
  walk->movedOnByItself = RunLoopUntil([&] { return page() == 4; });
  ASSERT_TRUE(walk->movedOnByItself);

  // The page is fetched anew after the turn; `detection` still refers to page 3.
  LWizardPage& commandMap = *wizard.CurrentPage();
  walk->names = ListRows(commandMap, ControllerCommandMapPage::kListId, 0);
  walk->actions = ListRows(commandMap, ControllerCommandMapPage::kListId, 1);
  // The live test: the pressed pedal's row is selected.
  auto selectedRow = [&] {
    return GetListFirstSelectedRow(&commandMap, ControllerCommandMapPage::kListId);
  };
  // The third bit belongs to the third row, index 2. The wait's own result is not used: the row is
  // recorded either way, so a failure in the test shows which row was selected instead.
  pedal->Feed({0x04});
  RunLoopUntil([&] { return selectedRow() == 2; });
  walk->rowShownForTheRightPedal = selectedRow();
  // The pedal is let go before the wizard finishes, so that it is not held down when the main
  // window's manager opens it.
  pedal->Feed({0x00});
  Screenshot("i89-wizard-command-map.png");
  ClickControl(wizard, wizard, static_cast<int>(kCommandFinish));
}

TEST(X11ControllerWizardProgramTest, TheWizardFromTheControlPageSetsUpThePedalByRealClicks) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  tarvel::test::SkipSetupWizardForTesting();
  tarvel::test::VirtualControllers controllers;
  // The returned pointer is kept because the wizard walk feeds the pedal's reports through it.
  auto pedal = controllers.hid.Plug(tarvel::test::VirtualControllers::VecInfinity(kPedalPath));
  // Both makers go in before the main window is built, since its dialog must come up with a
  // controller manager, as the first assertion in the block checks.
  LInpDevManager::InstallMaker(MakeControllerManager);
  LControllerOptions::InstallMaker(MakeControllerOptionsPage);
  {
    // The inner block destroys the window before the makers are removed and before the virtual
    // controllers go away.
    tarvel::test::TransportWindow w;
    ASSERT_NE(nullptr, w.dialog->controllers);
    WizardWalk walk;
    std::string model, status;
    std::vector<std::string> commandMapRows;
    bool timeOutBeforeTapLock = true;
    bool accepted = false, done = false;
    // Queued before the settings are opened below. The action then works through nested windows:
    // the wizard opens and closes over the settings, then the command map does the same, and OK
    // finally ends the settings' own run.
    WhenModalWindowShows("Tarvel Settings", [&](LMacWindow& window) {
      auto& sheet = static_cast<LPropertySheet&>(static_cast<LWindow&>(window));
      LPropertyTabViewImpl* tabs = sheet.tabView();
      const gfx::Point tab = tarvel::test::RootCentreOfViewRect(sheet.window.get(), tabs,
                                                                tabs->TabRect(kControlPreferences));
      ASSERT_TRUE(tarvel::test::ClickAtRootPixel(tab.x, tab.y));
      ASSERT_TRUE(RunLoopUntil([&] { return tabs->getCurrentTab() == kControlPreferences; }));
      LMacWindow& page = *static_cast<LWindow*>(tabs->PageAtIndex(kControlPreferences));
      Screenshot("i89-control-page.png");
      // Registered before the click on the wizard button, because the wizard's modal run may start
      // while that click is still being handled.
      WhenModalWindowShows("Controller Setup Wizard", [&](LMacWindow& wizard) {
        WalkWizard(static_cast<LWizard&>(static_cast<LWindow&>(wizard)), pedal, &walk);
      });
      ClickControl(sheet, page, ControllerOptionsPage::kWizardId);
      // The settings being the modal window again means that the wizard has closed; only then are
      // the page's model and status read.
      ASSERT_TRUE(RunLoopUntil([] {
        return appkit::Application::Shared().ModalWindow() &&
               appkit::Application::Shared().ModalWindow()->Title() == "Tarvel Settings";
      }));
      ASSERT_TRUE(
          RunLoopUntil([&] { return Text(page, ControllerOptionsPage::kStatusId) == "OK"; }));
      model = Text(page, ControllerOptionsPage::kModelId);
      status = Text(page, ControllerOptionsPage::kStatusId);
      // The command map of the working pedal opens over the page, and tap lock with its time-out
      // is ticked by clicks.
      ASSERT_TRUE(RunLoopUntil(
          [&] { return page.GetControlView(ControllerOptionsPage::kCommandMapId)->IsEnabled(); }));
      // The map is only read here and closed with Cancel. Its actions are compared later with
      // those shown on the wizard's last page.
      WhenModalWindowShows("Controller Command Map / Test", [&](LMacWindow& commandMap) {
        commandMapRows = ListRows(*static_cast<LPropertySheet&>(static_cast<LWindow&>(commandMap))
                                       .tabView()
                                       ->PageAtIndex(0),
                                  ControllerCommandMapPage::kListId, 1);
        ClickControl(commandMap, commandMap, static_cast<int>(kCommandCancel));
      });
      ClickControl(sheet, page, ControllerOptionsPage::kCommandMapId);
      // Has to be read before the next click: ticking tap lock is what makes the time-out box
      // available, and the box is expected to be disabled until then.
      timeOutBeforeTapLock =
          page.GetControlView(ControllerOptionsPage::kTapLockTimeOutId)->IsEnabled();
      ClickControl(sheet, page, ControllerOptionsPage::kTapLockId);
      ClickControl(sheet, page, ControllerOptionsPage::kTapLockTimeOutId);
      ClickControl(sheet, sheet, static_cast<int>(kCommandOk));
    });
    // OpenPreferences returns only after the settings window has closed, so it is posted instead
    // of called here. `done` tells the outer wait that it returned, and `accepted` keeps whether
    // it was left with OK.
    runloop::Main().Post([&] {
      accepted = w.dialog->OpenPreferences(kControlPreferences, 0) != 0;
      done = true;
    });
    ASSERT_TRUE(RunLoopUntil([&] { return done; }, kWaitMs * 3));

    EXPECT_EQ(
        (std::vector<std::string>{ControllerModelRecordOf(ControllerModel::kVecInfinity).name}),
        walk.detected);
    EXPECT_FALSE(walk.nextBeforeChoice);
    EXPECT_TRUE(walk.nextAfterChoice);
    EXPECT_EQ("USB", walk.interface);
    EXPECT_EQ("0x05F3", walk.vendor);
    EXPECT_EQ("0x00FF", walk.product);
    EXPECT_EQ((std::vector<std::string>{"Please press controller button / pedal: 1 of 3",
                                        "Please press controller button / pedal: 2 of 3",
                                        "Please press controller button / pedal: 3 of 3"}),
              walk.prompts);
    EXPECT_EQ((std::vector<std::string>{"Detected: Left pedal (mask 0x1)",
                                        "Detected: Middle pedal (mask 0x2)",
                                        "Detected: Right pedal (mask 0x4)"}),
              walk.detections);
    EXPECT_TRUE(walk.movedOnByItself);
    // Rows count from 0, so 2 is the third one, "Right pedal".
    EXPECT_EQ(2, walk.rowShownForTheRightPedal);
    EXPECT_EQ((std::vector<std::string>{"Left pedal", "Middle pedal", "Right pedal"}), walk.names);
    EXPECT_EQ((std::vector<std::string>{"Fast forward *", "Play *", "Rewind *"}), walk.actions);
    EXPECT_EQ(ControllerModelRecordOf(ControllerModel::kVecInfinity).name, model);
    EXPECT_EQ("OK", status);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(walk.actions, commandMapRows);
    EXPECT_FALSE(timeOutBeforeTapLock);
    EXPECT_EQ("1", Setting("InputDevice", "TapLockEnabled"));
    // No number was entered on the page; ticking the time-out box alone has to store 750.
    EXPECT_EQ("750", Setting("InputDevice", "TapLockTimeOutMS"));

    // The key serves as a prefix: each button's settings lie below it under CommandMap and the
    // button's number, counted from 0.
    const std::string key = ConfiguredDeviceKey();
    EXPECT_EQ("VECInfinityINUSB", Setting(key, "Device"));
    EXPECT_EQ(kPedalPath, Setting(key, "Path"));
    const std::vector<std::string> stored = {Setting(key + "CommandMap/0/", "Action"),
                                             Setting(key + "CommandMap/1/", "Action"),
                                             Setting(key + "CommandMap/2/", "Action")};
    // The settings hold short forms of the actions in the same row order as the page: "FF" for the
    // fast forward row, "Rew" for the rewind row.
    EXPECT_EQ((std::vector<std::string>{"FF", "Play", "Rew"}), stored);
    // The window's manager took the new set-up and opened the pedal.
    EXPECT_TRUE(RunLoopUntil(
        [&] { return std::string(w.dialog->statusBar.parts[3].text) == "Foot pedal status: OK"; }));
  }
  // The makers are shared by the whole process, so they are taken out again for the tests that
  // follow.
  LInpDevManager::InstallMaker(nullptr);
  LControllerOptions::InstallMaker(nullptr);
}

// The pedal's set-up is written straight to the settings here instead of through the wizard, so
// the page opens on a working pedal. The test then clicks through the page's properties, link and
// enabling box, and leaves with Cancel to check that none of it is kept.
TEST(X11ControllerWizardProgramTest, TheControlPagesControlsActOnTheConfiguredPedalByRealClicks) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  tarvel::test::SkipSetupWizardForTesting();
  tarvel::test::VirtualControllers controllers;
  controllers.hid.Plug(tarvel::test::VirtualControllers::VecInfinity(kPedalPath));
  {
    // The block stores the device under the model key that the wizard test finds in its settings.
    // It runs before the main window exists, so the manager finds the set-up when it starts.
    std::unique_ptr<LInpDevDevice> device = FindModelByKey("VECInfinityINUSB");
    device->SetPath(kPedalPath);
    // The default map is applied before saving, so the saved button settings have actions in them.
    ASSERT_TRUE(ApplyDefaultMap(device.get()));
    device->SaveButtonSettings();
  }
  std::vector<std::string> opened;
  // The replacement records the address and returns true, so the link opens no browser. The
  // ScopedRestore puts the former opener back when the test ends, and must therefore stay in scope
  // while the page is clicked.
  ScopedRestore opener = sys::SetUrlOpenerForTesting([&](const char* url) {
    opened.push_back(url);
    return true;
  });
  LInpDevManager::InstallMaker(MakeControllerManager);
  LControllerOptions::InstallMaker(MakeControllerOptionsPage);
  {
    tarvel::test::TransportWindow w;
    std::string propertiesCompany, statusOff;
    std::vector<int> enabledOff;
    // Starts as true because Cancel has to turn it to false; the wizard test starts from false for
    // the opposite reason.
    bool accepted = true, done = false;
    WhenModalWindowShows("Tarvel Settings", [&](LMacWindow& window) {
      auto& sheet = static_cast<LPropertySheet&>(static_cast<LWindow&>(window));
      LPropertyTabViewImpl* tabs = sheet.tabView();
      const gfx::Point tab = tarvel::test::RootCentreOfViewRect(sheet.window.get(), tabs,
                                                                tabs->TabRect(kControlPreferences));
      ASSERT_TRUE(tarvel::test::ClickAtRootPixel(tab.x, tab.y));
      LMacWindow& page = *static_cast<LWindow*>(tabs->PageAtIndex(kControlPreferences));
      // Waiting for "OK" makes sure the pedal is working before the clicks, so that the later "Not
      // configured" is a real change.
      ASSERT_TRUE(
          RunLoopUntil([&] { return Text(page, ControllerOptionsPage::kStatusId) == "OK"; }));
      WhenModalWindowShows("Controller Properties", [&](LMacWindow& properties) {
        propertiesCompany = Text(*static_cast<LPropertySheet&>(static_cast<LWindow&>(properties))
                                      .tabView()
                                      ->PageAtIndex(0),
                                 ControllerPropertiesPage::kCompanyId);
        ClickControl(properties, properties, static_cast<int>(kCommandCancel));
      });
      ClickControl(sheet, page, ControllerOptionsPage::kPropertiesId);
      ClickControl(sheet, page, ControllerOptionsPage::kSuppliersLinkId);
      // This click comes last because it switches controllers off, and the status and the other
      // controls are read in that state.
      ClickControl(sheet, page, ControllerOptionsPage::kEnabledId);
      EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the clicks handled";
      statusOff = Text(page, ControllerOptionsPage::kStatusId);
      for (int id : {ControllerOptionsPage::kWizardId, ControllerOptionsPage::kModelLabelId,
                     ControllerOptionsPage::kModelId, ControllerOptionsPage::kStatusLabelId,
                     ControllerOptionsPage::kStatusId, ControllerOptionsPage::kCommandMapId,
                     ControllerOptionsPage::kTapLockId}) {
        // Ids that are still enabled are collected instead of checked one by one, so the modal run
        // goes on to its Cancel click and the check follows after the window has closed.
        if (page.GetControlView(id)->IsEnabled())
          enabledOff.push_back(id);
      }
      Screenshot("i89-control-page-off.png");
      ClickControl(sheet, sheet, static_cast<int>(kCommandCancel));
    });
    runloop::Main().Post([&] {
      accepted = w.dialog->OpenPreferences(kControlPreferences, 0) != 0;
      done = true;
    });
    ASSERT_TRUE(RunLoopUntil([&] { return done; }, kWaitMs * 2));
    EXPECT_EQ("VEC", propertiesCompany);
    EXPECT_EQ((std::vector<std::string>{"https://www.orvanto.com/footpedals/suppliers.html"}),
              opened);
    EXPECT_EQ("Not configured", statusOff);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(enabledOff.empty()) << enabledOff.front();
    EXPECT_FALSE(accepted);
    // The box was clicked on the page, but Setting must still return its default, as nothing may
    // have reached the registry.
    EXPECT_EQ("<none>", Setting("InputDevice", "Enabled")) << "Cancel writes nothing";
  }
  LInpDevManager::InstallMaker(nullptr);
  LControllerOptions::InstallMaker(nullptr);
}

}  // namespace
