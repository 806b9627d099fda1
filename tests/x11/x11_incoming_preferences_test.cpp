/*
 * Drives the preferences sheet as a user would, with real clicks and keys sent by xdotool, and
 * then checks what was stored. The sheet and the dialogs opened from it run modally, so each
 * script is queued on the main run loop before the call or click that opens its window, and then
 * runs inside that window's modal run. Helpers turn a control or tab into a root pixel, click it
 * and wait for the visible result. The settings are read back only after the sheet has closed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "app/preferences/preferences_window.h"
#include "app/preferences/receive_method_options_for_testing.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/store_settings.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/sheets/property_page.h"
#include "gui/sheets/property_sheet.h"
#include "gui/sheets/property_tab_view.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

constexpr int kRawDefaultsButton = 19601;
constexpr int kRawRateBox = 103;
constexpr int kAddSourceButton = 18604;
constexpr int kAllFilesRadio = 28603;
// Serves both as the index of the tab to click and as the index of its page in the source's sheet,
// so the two must stay in step.
constexpr int kLoadingModeTab = 1;

// The window of the modal run now shown, once it is drawn and focused; null when none comes.
LWindow* ShownModalWindow(const appkit::Window* other) {
  // Read afresh on each poll, so after a successful wait it holds the window that met all the
  // conditions together.
  appkit::Window* modal = nullptr;
  const bool shown = RunLoopUntil([&] {
    modal = appkit::Application::Shared().ModalWindow();
    return modal && modal != other && !modal->DisplayedContent().IsEmpty() &&
           appkit::X11Presenter::Shared()->HoldsFocus();
  });
  if (!shown)
    return nullptr;
  // A server that lags only records a failure here; the window is still returned and the script
  // goes on.
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the dialog shown on the server";
  return static_cast<LWindow*>(WindowOfView(modal->ContentView()));
}

// Runs `during` inside the next modal run that is not `other`'s, once it is shown. It polls by
// posting itself and never runs a loop of its own until that run has begun, so that the modal run
// is the one that runs `during`.
void DuringNextIncomingModal(const appkit::Window* other, std::function<void(LWindow&)> during) {
  // `during` is held by value because this function returns before the task runs. What it captures
  // by reference must outlive that run.
  runloop::Main().PostDelayed(50, [other, during = std::move(during)] {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    // Queues another try and returns instead of waiting here: a nested loop started now would be
    // the one that runs the dialog's opening click.
    if (!modal || modal == other) {
      DuringNextIncomingModal(other, during);
      return;
    }
    LWindow* window = ShownModalWindow(other);
    ASSERT_NE(nullptr, window);
    during(*window);
  });
}

void ClickIncomingPoint(gfx::Point root) {
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "1", "1"}).exitStatus);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(root.x, root.y));
}

// `window` gives the X window that positions are measured in, and `owner` is where the id is
// looked up. They differ for a control on a page: the page owns it, but the sheet's window shows
// it.
void ClickIncomingControl(LWindow& window, LWindow& owner, int id) {
  appkit::View* view = owner.GetControlView(id);
  ASSERT_NE(nullptr, view);
  ClickIncomingPoint(tarvel::test::RootCentreOfViewRect(window.window.get(), view, view->Bounds()));
}

void ClickIncomingTab(LPropertySheet& sheet, int index) {
  LPropertyTabViewImpl* tabs = sheet.tabView();
  ClickIncomingPoint(
      tarvel::test::RootCentreOfViewRect(sheet.window.get(), tabs, tabs->TabRect(index)));
  // The click only reaches the program through the server, so the current tab changes some time
  // later. Callers use the page straight after this returns.
  EXPECT_TRUE(RunLoopUntil([&] { return tabs->getCurrentTab() == index; })) << index;
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the page shown on the server";
}

void SaveIncomingScreenshot(const std::string& name) {
  EXPECT_EQ(0,
            RunProgram({"import", "-silent", "-window", "root", tarvel::test::ScreenshotPath(name)})
                .exitStatus);
}

std::string IncomingSetting(const char* key, const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(key, name, "<none>", value);
  return value;
}

// The done flags and the typed text live in the test's body because the queued scripts fill them
// in while ShowPreferences is still running, and the checks after it read them.
TEST(X11IncomingPreferencesTest, RawDefaultsAndANewSourcesLoadingModeAreSetByClicks) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  StoreSettings::Instance().BuildFileTypes();
  tarvel::test::ReceiveMethodOptionsDouble options;
  // Supplies the new source's receive method without any clicks: the record becomes a folder
  // source on /tmp, so the script only has to set the loading mode.
  options.choose = [](IncomingSource& record) {
    record.method = kReceiveFromFolder;
    std::snprintf(record.folder, sizeof record.folder, "%s", "/tmp");
  };
  std::string typedRate;
  bool rawDone = false, sourceDone = false;
  // Must be posted before ShowPreferences, which returns only once the sheet is closed. An ASSERT
  // in here leaves this script alone, not the test.
  runloop::Main().Post([&] {
    LWindow* shown = ShownModalWindow(nullptr);
    ASSERT_NE(nullptr, shown);
    auto& sheet = static_cast<LPropertySheet&>(*shown);
    LPropertyPage& fileTypes = *sheet.tabView()->PageAtIndex(kFileTypesPreferences);

    // "Set default RAW settings...": type the rate and confirm.
    DuringNextIncomingModal(sheet.window.get(), [&](LWindow& dialog) {
      // Clicking the box and waiting for it to be first responder makes sure that the keys below
      // go into it.
      ClickIncomingControl(dialog, dialog, kRawRateBox);
      EXPECT_TRUE(RunLoopUntil(
          [&] { return dialog.window->FirstResponder() == dialog.GetControlView(kRawRateBox); }));
      // End and ten Backspaces clear a text of up to ten characters, so that 11025 is not added to
      // the rate already there.
      EXPECT_EQ(0, RunProgram({"xdotool", "key", "--delay", "20", "End"}).exitStatus);
      EXPECT_EQ(0, RunProgram({"xdotool", "key", "--delay", "20", "--repeat", "10", "BackSpace"})
                       .exitStatus);
      EXPECT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", "11025"}).exitStatus);
      EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the typed rate handled";
      char text[260];
      // Read before OK is clicked, while the dialog and its box still exist.
      ComboGetText(&dialog, kRawRateBox, text);
      typedRate = text;
      SaveIncomingScreenshot("incoming-raw-settings.png");
      ClickIncomingControl(dialog, dialog, static_cast<int>(kCommandOk));
      EXPECT_TRUE(RunLoopUntil([&] { return dialog.closing; }));
      rawDone = true;
    });
    ClickIncomingControl(sheet, fileTypes, kRawDefaultsButton);
    // This wait keeps the loop turning, which lets the click arrive and the dialog's script run.
    // It ends only when that script has reached its last line, or after 20 seconds.
    EXPECT_TRUE(RunLoopUntil([&] { return rawDone; }, 20000));

    // "Add...": the new source's loading mode, then OK.
    ClickIncomingTab(sheet, kIncomingPreferences);
    LPropertyPage& incoming = *sheet.tabView()->PageAtIndex(kIncomingPreferences);
    DuringNextIncomingModal(sheet.window.get(), [&](LWindow& dialog) {
      auto& source = static_cast<LPropertySheet&>(dialog);
      ClickIncomingTab(source, kLoadingModeTab);
      LPropertyPage& loading = *source.tabView()->PageAtIndex(kLoadingModeTab);
      ClickIncomingControl(source, loading, kAllFilesRadio);
      // The radio button has to be checked before OK, or the source would be saved with its former
      // loading mode.
      EXPECT_TRUE(RunLoopUntil([&] { return IsButtonChecked(&loading, kAllFilesRadio); }));
      EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp())
          << "the checked choice shown on the server";
      SaveIncomingScreenshot("incoming-source-dialog.png");
      ClickIncomingControl(source, source, static_cast<int>(kCommandOk));
      EXPECT_TRUE(RunLoopUntil([&] { return source.closing; }));
      sourceDone = true;
    });
    ClickIncomingControl(sheet, incoming, kAddSourceButton);
    EXPECT_TRUE(RunLoopUntil([&] { return sourceDone; }, 20000));
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the page shown on the server";
    SaveIncomingScreenshot("incoming-page.png");
    ClickIncomingControl(sheet, sheet, static_cast<int>(kCommandOk));
    // If OK has not ended the modal run within three seconds, Cancel is sent, so that
    // ShowPreferences can return and the checks below report the failure instead of the test
    // hanging.
    if (!RunLoopUntil([] { return appkit::Application::Shared().ModalWindow() == nullptr; }, 3000))
      SendCommandToWindow(&sheet, kCommandCancel);
  });
  const bool accepted = ShowPreferences(nullptr, nullptr, kFileTypesPreferences, false);
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(rawDone);
  EXPECT_TRUE(sourceDone);
  // Looks for the digits anywhere in the box's text, while the stored rate below must be exactly
  // 11025.
  EXPECT_NE(std::string::npos, typedRate.find("11025")) << typedRate;
  EXPECT_EQ("11025", IncomingSetting("RawAudio", "SampleRate"));
  EXPECT_EQ("1", IncomingSetting("Incoming0", "LoadMode"));
  EXPECT_EQ("0", IncomingSetting("Incoming0", "Type"));
  // One source was added, so the count is 1 and its values are in section Incoming0.
  EXPECT_EQ("1", IncomingSetting("Incoming", "Count"));
}

}  // namespace
