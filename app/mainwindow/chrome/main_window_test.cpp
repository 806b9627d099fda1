/*
 * Drives a MainDialog through creation, set-up, commands, keys and shutdown, and checks what it
 * leaves behind in the native window, the menus, the settings and a recording shell. A test calls
 * Create, may then set a set-up hook, and calls Show, which makes the native window and drains the
 * run loop. Time is virtual: Advance moves it, and posted work runs when the loop is drained.
 * Settings and the shared application object outlive a single window, so tests write the settings
 * they depend on before Create, and TearDown clears the application's menus.
 */
#include "app/mainwindow/chrome/main_window.h"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "gui/menus/cocoa_menu_impl.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_main_window_shell_for_testing.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingMainWindowShell;
using tarvel::test::RecordingWindow;

// A main window with hooks into its set-up and keys.
class HookedMainDialog : public MainDialog {
 public:
  void OnInit() override {
    // The hook runs before MainDialog's own set-up, so it sees the settings and the window as they
    // are at that moment.
    if (onInit)
      onInit();
    MainDialog::OnInit();
  }
  // Counts each call and still passes it on, so the start-up work behind the command runs as
  // usual.
  void OnReady(uint32_t command) override {
    ++readyCount;
    MainDialog::OnReady(command);
  }
  // Claims the key without calling MainDialog, so a test sees which codes arrive while no command
  // of the key map runs.
  bool OnKeyDown(const LKey& key) override {
    keys.push_back(key.code);
    return true;
  }

  std::function<void()> onInit;
  int readyCount = 0;
  // Codes in order of arrival, modifier bits included.
  std::vector<uint32_t> keys;
};

std::string Setting(const char* key, const char* name) {
  // The buffer starts zeroed, so the result is an empty string if nothing is written into it.
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(key, name, "", value);
  return value;
}

class MainWindowPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { clock_ = runloop::Main().UseVirtualClockForTesting(1000); }
  // The window goes first, while the loop still runs on the virtual clock; work it leaves posted
  // is drained before the clock is restored, so nothing carries over into the next test.
  void TearDown() override {
    dialog_.reset();
    appkit::Application::Shared().Unhide();
    appkit::Application::Shared().SetHelpMenu(nullptr);
    appkit::Application::Shared().SetMainMenu(nullptr);
    runloop::Main().RunUntilIdle();
    clock_.Restore();
  }
  // Only constructs the object. A hook for set-up has to be set between this call and Show, as the
  // native window does not exist yet.
  HookedMainDialog& Create() {
    dialog_ = std::make_unique<HookedMainDialog>();
    return *dialog_;
  }
  // Draining the loop delivers what creation posted, such as command 3332, so a test sees the
  // finished start-up.
  void Show() {
    dialog_->CreateNativeWindow();
    runloop::Main().RunUntilIdle();
  }
  // Moving the clock makes timers due; the drain afterwards also runs whatever they post.
  void Advance(int64_t ms) {
    runloop::Main().AdvanceClockForTesting(ms);
    runloop::Main().RunUntilIdle();
  }
  // Valid only once Show has made the native window.
  appkit::Window& Native() { return *dialog_->window; }
  static appkit::Menu* Submenu(const char* title) {
    return LCocoaMenuImpl::getSubmenuWithTitle(appkit::Application::Shared().MainMenu(), title);
  }

  // Declared first and so destroyed last: the recorder outlives the window that reports to it.
  RecordingMainWindowShell shell_;
  ScopedRestore clock_;
  std::unique_ptr<HookedMainDialog> dialog_;
};

TEST_F(MainWindowPlatformTest,
       CreatingTheNativeWindowPlacesItWritesFirstRunAndHandsArgumentsOnOnce) {
  // The posted 3332 can arrive after set-up or in the middle of it, when set-up itself runs the
  // loop. Both orders must give the same single start-up.
  for (const bool early : {false, true}) {
    SCOPED_TRACE(early ? "3332 before the window is shown" : "3332 after");
    SettingsRegistry::SetUserString(kMainSettingsKey, "FirstRun", "0");
    shell_.calls.clear();
    shell_.SetArguments({"/tmp/one.wav", "-x"});
    HookedMainDialog& dialog = Create();
    std::string firstRunInSetUp;
    dialog.onInit = [&] {
      firstRunInSetUp = Setting(kMainSettingsKey, "FirstRun");
      if (early)
        runloop::Main().RunUntilIdle();  // a set-up that waits lets the posted 3332 in
    };
    Show();

    EXPECT_EQ("0", firstRunInSetUp);
    EXPECT_EQ("1", Setting(kMainSettingsKey, "FirstRun"));
    // The recorder joins the arguments with "|". A count of exactly 1 catches both a lost
    // hand-over and a second one.
    EXPECT_EQ(1, shell_.Count("arguments /tmp/one.wav|-x"));
    EXPECT_EQ(1, shell_.Count("open documents"));
    EXPECT_EQ(1, dialog.readyCount);
    // Set-up's title replaces the first, after the position as the position display puts it.
    EXPECT_EQ("0:00:00.0 Tarvel Transcription", Native().Title());
    EXPECT_TRUE(Native().IsVisible());
    EXPECT_EQ(appkit::kNormalWindowLevel, Native().Level());
    // Comparing with the mask itself demands both of its bits; a plain non-zero test would pass
    // with one.
    EXPECT_EQ(6u, Native().CollectionBehavior() & 6u);
    // The default placement of a first start, and the minimum a resize keeps.
    // (Sizes of the client area: the content less the status strip. The large toolbar that
    // set-up makes takes its strip from the content here, so it is counted back in.)
    int width = 0, height = 0;
    dialog.GetClientSizePixels(&width, &height);
    // At least 60% of the screen's width and height, and at least 131 x 26 dialog units.
    const gfx::Rect screen = appkit::Screen::Main()->VisibleFrame();
    // The larger of the two limits wins, and the share of the screen is rounded up: a visible
    // width of 1001 pixels gives 600.6, so 601, unless 131 dialog units are wider.
    EXPECT_EQ(std::max(dialog.DialogUnitsToPixelsX(131),
                       static_cast<int>(std::ceil(0.6 * screen.Width()))),
              width);
    EXPECT_EQ(std::max(dialog.DialogUnitsToPixelsY(26),
                       static_cast<int>(std::ceil(0.6 * screen.Height()))),
              height + GetToolbarHeight(dialog.GetView()));
    EXPECT_LE(width, screen.Width());
    // A request for 50 x 50 is below the minimum, so the content ends up at the minimum itself, 90
    // x 22 dialog units.
    Native().UserResize(gfx::Size(50, 50));
    EXPECT_EQ(dialog.DialogUnitsToPixelsX(90), static_cast<int>(Native().ContentRect().Width()));
    EXPECT_EQ(dialog.DialogUnitsToPixelsY(22), static_cast<int>(Native().ContentRect().Height()));
    // Without this the next Create would construct the new window before the assignment destroys
    // the old one, and two main windows would exist at once.
    dialog_.reset();
    runloop::Main().RunUntilIdle();
  }
}

// A start-up argument is handed on whole, however long: the request handler refuses a path too
// long to use, and a cut one would name another file.
TEST_F(MainWindowPlatformTest, EveryStartUpArgumentIsHandedOnWhole) {
  // 300 bytes with the slash, beyond the 259 that the shell's interface names for an argument;
  // `longest` sits exactly on that limit. The short path between them shows that the neighbours
  // arrive whole and in order.
  const std::string tooLong = "/" + std::string(299, 'x');
  const std::string longest(259, 'y');
  shell_.SetArguments({tooLong, "/tmp/b.wav", longest});
  Create();
  Show();
  EXPECT_EQ(1, shell_.Count("arguments " + tooLong + "|/tmp/b.wav|" + longest));
}

TEST_F(MainWindowPlatformTest, TheWindowMenusToolbarItemHidesTheToolbarAndRetitlesItself) {
  HookedMainDialog& dialog = Create();
  // The set-up makes the large toolbar; the item is titled once the window is up.
  dialog.onInit = [&] {
    // One button is enough: the test needs a toolbar to hide, not its contents.
    const LToolBar::ToolBarItem items[] = {{.command = 1021, .name = "Sync", .label = "Sync"}};
    dialog.CreateLargeToolBar(items, 1, nullptr, 0);
  };
  Show();
  ASSERT_TRUE(Native().GetToolbar() && Native().GetToolbar()->IsVisible());
  appkit::Menu* windowMenu = Submenu("Window");
  ASSERT_NE(nullptr, windowMenu);
  const int index = windowMenu->IndexOfItemWithTag(kCommandToggleToolbar);
  ASSERT_GE(index, 0);
  // The reference is held across both clicks, so the test relies on the item being retitled in
  // place. A rebuild of the menu in between could leave it dangling.
  const appkit::MenuItem& item = *windowMenu->ItemAtIndex(index);
  EXPECT_EQ("Hide Toolbar", item.Title());

  // The toolbar starts visible, so the first click hides it and the second brings it back. Title
  // and stored state must follow each time.
  for (const bool visible : {false, true}) {
    windowMenu->PerformActionForItemAtIndex(index);
    EXPECT_EQ(visible, Native().GetToolbar()->IsVisible());
    EXPECT_EQ(visible ? "Hide Toolbar" : "Show Toolbar", item.Title());
    EXPECT_EQ(visible ? "1" : "0", Setting(LToolBar::kStateKey, kMainToolbarName));
  }
}

TEST_F(MainWindowPlatformTest, TheMenuBarHoldsTheWindowsMenusWithTheUsersHotKeys) {
  // A hot key's code carries the virtual key in its upper part, hence the shift; it is stored
  // below as a decimal number.
  constexpr uint32_t kF9 = static_cast<uint32_t>(appkit::kKeyF9) << kKeyVirtualKeyShift;
  // The hot keys are written before the window is made, so that its first menu bar already shows
  // them.
  SettingsRegistry::SetUserString("Hotkey", "MaxID", "1");
  SettingsRegistry::SetUserString("Hotkey/0", "Command", "2");  // Play
  SettingsRegistry::SetUserString("Hotkey/0", "Key", std::to_string(kF9).c_str());
  Create();
  Show();
  appkit::Menu* bar = appkit::Application::Shared().MainMenu();
  ASSERT_NE(nullptr, bar);
  std::vector<std::string> titles;
  for (const auto& each : bar->Items())
    titles.push_back(each->Title());
  EXPECT_EQ((std::vector<std::string>{"Tarvel", "File", "Control", "View", "Notes", "Bookmark",
                                      "Settings", "Tools", "Window", "Help"}),
            titles);
  // The hot key is stored for command 2, while the menu's play item carries 1054, the id of the
  // play button. The match therefore also covers the step from one number to the other.
  const appkit::MenuItem* play = LCocoaMenuImpl::findFirstItem(bar, 1054);
  ASSERT_NE(nullptr, play);
  LKey f9;
  f9.Set(kF9, false);
  std::string equivalent;
  uint64_t mask = 0;
  // The expected value comes from the same conversion the menu code offers, so the test proves
  // that F9 reaches the item, not how F9 is written.
  ASSERT_TRUE(LCocoaMenuImpl::getKeyEquivalentForLKey(f9, &equivalent, &mask));
  EXPECT_EQ(equivalent, play->KeyEquivalent());
  EXPECT_EQ(mask, play->KeyEquivalentModifierMask());
}

// On Linux no menu bar or dock brings a hidden window back: hiding iconifies the main window (it
// stays in the taskbar) and the other programs' windows are not ours to hide.
TEST_F(MainWindowPlatformTest, TheHidingCommandsIconifyTheMainWindow) {
  Create();
  Show();
  appkit::Application& app = appkit::Application::Shared();
  struct Case {
    uint32_t command;
    bool iconified;
  };
  // The cases run in order on one window and build on each other: once the second has iconified
  // it, the last two must leave it iconified.
  const Case cases[] = {{kCommandHideOthers, false},
                        {kCommandHide, true},
                        {kCommandHideOthers, true},
                        {kCommandShowAll, true}};
  for (const Case& c : cases) {
    dialog_->OnCommand(c.command, 0);
    EXPECT_FALSE(app.IsHidden()) << std::hex << c.command;
    EXPECT_EQ(c.iconified, Native().IsMiniaturized()) << std::hex << c.command;
  }
}

TEST_F(MainWindowPlatformTest, ClosingWhileAnotherModalWindowRunsClosesThatOneFirst) {
  Create();
  Show();
  RecordingWindow modal;
  modal.CreateNativeWindow(200, 100, appkit::kWindowStyleTitled, false, nullptr);
  bool quitDuringModal = false;
  modal.onReady = [&](RecordingWindow&) {
    // Posted rather than run directly, so that it executes inside the modal loop that DoModal
    // starts.
    runloop::Main().Post([&] {
      // 'quit' does nothing while the other window runs modally; the close box does close it.
      dialog_->OnCommand(kCommandQuit, 0);
      // All three must hold right after 'quit': the other window is still modal, the main window
      // still has its view, and no termination was reported.
      quitDuringModal = appkit::Application::Shared().ModalWindow() == modal.window.get() &&
                        dialog_->GetView() != nullptr && shell_.Count("terminate") == 0;
      // Closing the main window ends the modal one with a cancel and leaves the main window's own
      // closing to a posted command, which the checks after DoModal rely on.
      Native().PerformClose();
    });
  };
  modal.DoModal(dialog_.get(), 0);
  EXPECT_TRUE(quitDuringModal);
  ASSERT_FALSE(modal.commands.empty());
  EXPECT_EQ(kCommandCancel, modal.commands.back());
  EXPECT_EQ(0, shell_.Count("terminate")) << "the main window waits for its posted 'QtNc'";

  // Draining the loop delivers the posted quit; only now does the shutdown run, and each of its
  // steps must be recorded once.
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(1, shell_.Count("terminate"));
  EXPECT_EQ(nullptr, dialog_->GetView());
  EXPECT_EQ(1, shell_.Count("stop pipe"));
  EXPECT_EQ(1, shell_.Count("save usage"));
}

TEST_F(MainWindowPlatformTest, TheSavedPlacementTellsWhetherTheWindowWasZoomed) {
  // Both states are tested, as the second run must overwrite the "0" that the first one saved.
  for (const bool zoomed : {false, true}) {
    Create();
    Show();
    if (zoomed)
      Native().Zoom();
    // Quitting is what writes the placement, so the settings are read after it.
    dialog_->OnCommand(kCommandQuit, 0);
    EXPECT_EQ(zoomed ? "1" : "0", Setting(kMainWindowSection, "Maximized"));
    EXPECT_FALSE(Setting(kMainWindowSection, "Width").empty());
    dialog_.reset();
  }
}

TEST_F(MainWindowPlatformTest, ShutdownRecordsTheRunOnTheVirtualClock) {
  struct Case {
    const char* storedDuration;
    const char* storedMinutes;
    int64_t runMs;
    const char* duration;
    const char* minutes;
  };
  // Seconds are rounded to whole minutes and added to the stored count: 150 s gives 3, and 5 + 3 =
  // 8. A stored duration of "0" or "" counts as not yet written, while "77" is kept. Empty stored
  // minutes count as 0.
  const Case cases[] = {
      {"0", "5", 150000, "150", "8"},  // (150 + 30) / 60 = 3
      {"77", "", 89000, "77", "1"},    // written once only; 119 / 60 = 1
      {"", "2", 29000, "29", "2"},     // under half a minute adds none
  };
  for (const Case& c : cases) {
    SettingsRegistry::SetUserString(kMainSettingsKey, "FirstRunDurationSeconds", c.storedDuration);
    SettingsRegistry::SetUserString(kMainSettingsKey, "MinutesRunSinceLastInstall",
                                    c.storedMinutes);
    Create();
    Show();
    // The virtual clock makes the run exactly this long, however slow the test is.
    Advance(c.runMs);
    dialog_->Close();
    EXPECT_EQ(c.duration, Setting(kMainSettingsKey, "FirstRunDurationSeconds")) << c.runMs;
    EXPECT_EQ(c.minutes, Setting(kMainSettingsKey, "MinutesRunSinceLastInstall")) << c.runMs;
    dialog_.reset();
  }
}

TEST_F(MainWindowPlatformTest, KeysReachATextFieldOrTheWindowsKeyMap) {
  Create();
  Show();
  auto field = std::make_shared<appkit::TextField>(gfx::Rect(10, 10, 200, 22));
  dialog_->GetView()->AddSubview(field);
  // The key filter asks the application's key window for its first responder, so the window must
  // be key before the field's focus counts.
  Native().MakeKeyAndOrderFront();
  ASSERT_TRUE(Native().MakeFirstResponder(field.get()));
  appkit::Application& app = appkit::Application::Shared();

  // A plain key goes to the field, a Command key to the window first.
  app.SendEvent(appkit::MakeKeyEvent(appkit::EventType::kKeyDown, &Native(), appkit::kKeyJ, 0));
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(dialog_->keys.empty());
  // Command is one of the shortcut modifiers, so the focused field no longer keeps the key and it
  // goes to the window's handler.
  app.SendEvent(appkit::MakeKeyEvent(appkit::EventType::kKeyDown, &Native(), appkit::kKeyJ,
                                     appkit::kCommandModifier));
  ASSERT_EQ(1u, dialog_->keys.size());
  // The code holds the upper-case letter although Shift is not held.
  EXPECT_EQ(static_cast<uint32_t>('J') | kKeyCommandBit, dialog_->keys[0]);

  // While another window runs modally, keys pass the window by.
  RecordingWindow modal;
  modal.CreateNativeWindow(200, 100, appkit::kWindowStyleTitled, false, nullptr);
  bool modalRan = false;
  modal.onReady = [&](RecordingWindow& self) {
    runloop::Main().Post([&] {
      modalRan = app.ModalWindow() == self.window.get();
      // The filter lets every event through untouched while a modal window runs, so the same
      // Command+J that was recorded above must add nothing now.
      app.SendEvent(appkit::MakeKeyEvent(appkit::EventType::kKeyDown, self.window.get(),
                                         appkit::kKeyJ, appkit::kCommandModifier));
      // Ends the modal loop; without it DoModal would not return.
      self.EndDialog(0);
    });
  };
  modal.DoModal(dialog_.get(), 0);
  EXPECT_TRUE(modalRan);
  EXPECT_EQ(1u, dialog_->keys.size());
}

TEST_F(MainWindowPlatformTest, SuggestionsAndSharingOpenTheirPagesWithEncodedTexts) {
  std::vector<std::string> opened;
  // Collects the addresses instead of opening a browser, and puts the previous opener back at the
  // end of the test.
  ScopedRestore opener = sys::SetUrlOpenerForTesting([&](const char* url) {
    opened.push_back(url);
    return true;
  });
  Create();
  Show();
  // A space, a slash and a two-byte UTF-8 letter: each byte needs its own escape, so the letter
  // becomes %C3%BC.
  const char suggestion[] = "a b/\xC3\xBC";
  // The command's 64-bit parameter carries the pointer to the text, which must stay alive during
  // the call.
  dialog_->OnCommand(kCommandSuggestion, reinterpret_cast<uint64_t>(suggestion));
  dialog_->OnCommand(9310, 0);
  ASSERT_EQ(2u, opened.size());
  const std::string tail = "&suggestion=a%20b%2F%C3%BC";
  EXPECT_EQ(tail, opened[0].substr(opened[0].size() - tail.size()));
  EXPECT_NE(std::string::npos, opened[1].find("https%3A%2F%2F"));
  // Each network gets the share message as the status text of a new post.
  dialog_->OnCommand(9311, 0);
  dialog_->OnCommand(9316, 0);
  ASSERT_EQ(4u, opened.size());
  // Starts at 1 because the first address is the suggestion page, which has no status text.
  for (size_t i = 1; i < opened.size(); ++i)
    EXPECT_NE(std::string::npos,
              opened[i].find("?status=I%20just%20downloaded%20Tarvel%20Transcription.%20Try%20it%"
                             "20here%3A%20https%3A%2F%2F"))
        << opened[i];
}

TEST_F(MainWindowPlatformTest, TheThirtyMinuteTimerIsArmedOnceOnTheFirstActivation) {
  Create();
  Show();
  dialog_->OnActivate();
  // 1,000,000 + 799,999 ms is one short of the 1,800,000 ms in 30 minutes. Had the second
  // activation restarted the timer, it would not fire on the last millisecond.
  Advance(1000000);
  dialog_->OnActivate();  // a second activation does not move it
  Advance(799999);
  EXPECT_EQ(0, shell_.Count("thirty minutes"));
  Advance(1);
  EXPECT_EQ(1, shell_.Count("thirty minutes"));
}

}  // namespace
