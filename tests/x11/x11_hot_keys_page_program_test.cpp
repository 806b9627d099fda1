// The Hot-Keys page in the built program, with real keys and clicks: Ctrl+, opens the settings,
// the page's "Add..." and the Change dialog's "Change..." take Ctrl+Shift+P for "Play", and that
// key then plays the dictation while another client has the focus; deleting the entry takes the
// key away again. Where to click is learnt from the same page and dialog opened in this process
// first (the same code, fonts and scale), as offsets inside their X windows.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/controllers/hot_key_dialog.h"
#include "app/controllers/hot_key_page.h"
#include "app/preferences/hot_key_commands.h"
#include "app/preferences/preferences_page.h"
#include "core/settings/hot_key_store.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/hotkeypage/hot_key_list_page.h"
#include "gui/listview/list_view.h"
#include "gui/sheets/property_tab_view.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/menu_view.h"
#include "platform/appkit/panel.h"
#include "tests/support/build_paths.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_preferences_sheet.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::FindVisibleWindow;
using tarvel::test::RunLoopFor;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::WindowGeometry;

constexpr int kProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr uint32_t kF4 = 0x76000000;
constexpr uint32_t kCtrlShiftP = kKeyCommandBit | kKeyShiftBit | 'P';
constexpr uint32_t kF8 = 0x64000000;
constexpr int kPlay = 2;
constexpr int kStop = 3;

// A point inside an X window, in pixels from its top left corner.
struct Offset {
  int x = 0, y = 0;
};

// Where the test clicks, learnt in this process.
struct Places {
  Offset hotKeysTab, add, remove, playRow, settingsOk;  // in the settings window
  Offset changeKey, commandList, playItem, dialogOk;    // in the Change dialog
};

WindowGeometry WaitForWindow(const std::string& name) {
  WindowGeometry geometry;
  EXPECT_TRUE(RunLoopUntil([&] { return FindVisibleWindow(name, &geometry); }, kProgramWaitMs))
      << name;
  return geometry;
}

bool WaitForWindowGone(const std::string& name) {
  WindowGeometry ignored;
  return RunLoopUntil([&] { return !FindVisibleWindow(name, &ignored); }, kProgramWaitMs);
}

Offset OffsetOf(const WindowGeometry& window, gfx::Point root) {
  return Offset{static_cast<int>(root.x) - window.x, static_cast<int>(root.y) - window.y};
}

Offset CentreOf(const WindowGeometry& geometry, LMacWindow& window, LMacWindow& owner, int id) {
  appkit::View* view = owner.GetControlView(id);
  EXPECT_NE(nullptr, view) << id;
  return view ? OffsetOf(geometry, tarvel::test::RootCentreOfViewRect(window.window.get(), view,
                                                                      view->Bounds()))
              : Offset{};
}

// A click that opens a window is followed by a wait for that window; others reach the program in
// the order sent, after the clicks and keys before them.
void ClickIn(const WindowGeometry& window, Offset at) {
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "1", "1"}).exitStatus);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(window.x + at.x, window.y + at.y));
}

void Key(const char* keys) {
  ASSERT_EQ(0, RunProgram({"xdotool", "key", keys}).exitStatus);
}

// Waits until the named window holds the keyboard: keys typed before go to the window that had it.
void WaitForKeyboard(const std::string& name) {
  EXPECT_TRUE(tarvel::test::WaitForKeyboardFocus(name, kProgramWaitMs));
}

// Gives the keyboard focus to the first X window whose class or name matches.
void FocusWindow(const char* how, const char* what) {
  std::string id = RunProgram({"xdotool", "search", "--onlyvisible", how, what}).output;
  id = id.substr(0, id.find('\n'));
  ASSERT_FALSE(id.empty()) << what;
  // The synchronous focus returns once the window holds the keyboard.
  ASSERT_EQ(0, RunProgram({"xdotool", "windowfocus", "--sync", id}).exitStatus);
}

// Opens the settings and the Change dialog in this process, with the store the program will hold
// after the key is added (Stop on F4 as entry 0, Play on Ctrl+Shift+P as entry 1), and notes
// where their controls are.
Places LearnPlaces() {
  HotKeyPage services(kHotKeyCommandNames, kHotKeyCommandCount);
  LHotKeyPageServices::Install(&services);
  SettingsRegistry::SetUserString("Hotkey", "MaxID", "2");
  HotKeyStore::Write(0, kStop, kF4);
  HotKeyStore::Write(1, kPlay, kCtrlShiftP);
  Places places;
  tarvel::test::RunShownPreferences(kHotKeysPreferences, [&](LPropertySheet& sheet) {
    const WindowGeometry settings = WaitForWindow("Tarvel Settings");
    LPropertyTabViewImpl* tabs = sheet.tabView();
    places.hotKeysTab =
        OffsetOf(settings, tarvel::test::RootCentreOfViewRect(sheet.window.get(), tabs,
                                                              tabs->TabRect(kHotKeysPreferences)));
    auto& page = *static_cast<LWindow*>(tabs->PageAtIndex(kHotKeysPreferences));
    places.add = CentreOf(settings, sheet, page, kHotKeyListControl2Id);
    places.remove = CentreOf(settings, sheet, page, kHotKeyAnyRowId);
    places.settingsOk = CentreOf(settings, sheet, sheet, static_cast<int>(kCommandOk));
    LCocoaListViewImpl* list = GetListViewOfControl(&page, kHotKeyListId);
    ASSERT_NE(nullptr, list);
    for (int row = 0; row < ListGetRowCount(&page, kHotKeyListId); ++row) {
      if (ListGetItemData(&page, kHotKeyListId, row) == 1) {
        const gfx::Rect rect = list->RectOfRow(row);
        places.playRow = OffsetOf(
            settings, tarvel::test::RootPixelOfViewPoint(sheet.window.get(), list,
                                                         gfx::Point{rect.X() + 40, rect.MidY()}));
      }
    }
    // The Change dialog of a new entry, and the "Play" row of its opened pull-down.
    tarvel::test::DuringNextModal([&](LMacWindow& dialog) {
      const WindowGeometry change = WaitForWindow("Add New Hot-Key");
      places.changeKey = CentreOf(change, dialog, dialog, HotKeyDialog::kChangeKeyId);
      places.commandList = CentreOf(change, dialog, dialog, HotKeyDialog::kCommandListId);
      places.dialogOk = CentreOf(change, dialog, dialog, static_cast<int>(kCommandOk));
      bool learnt = false;
      tarvel::test::WhenMenuOpens([&](appkit::MenuTracker& tracker) {
        const auto& screens = appkit::X11Presenter::Shared()->Screens();
        const gfx::Rect menu = screens.RootPixelsFromScreenRect(tracker.Windows()[0]->Frame());
        const gfx::Rect row = tracker.ViewOfLevel(0)->Layout().Rows()[kPlay].rect;
        const double s = screens.Scale();
        places.playItem =
            OffsetOf(change, gfx::Point{menu.X() + row.MidX() * s, menu.Y() + row.MidY() * s});
        learnt = true;
        Key("Escape");
      });
      ClickIn(change, places.commandList);
      EXPECT_TRUE(RunLoopUntil([&] { return learnt && !appkit::MenuTracker::Current(); }));
      SendCommandToWindow(&dialog, kCommandCancel);
    });
    SendCommandToWindow(&page, kHotKeyListControl2Id);
    SendCommandToWindow(&sheet, kCommandCancel);
  });
  LHotKeyPageServices::Install(nullptr);
  return places;
}

size_t FileSize(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  return file ? static_cast<size_t>(file.tellg()) : 0;
}

// Opens the program's settings with Ctrl+, on the Hot-Keys page.
WindowGeometry OpenHotKeysPage(const Places& places) {
  FocusWindow("--name", "Tarvel Transcription");
  Key("ctrl+comma");
  const WindowGeometry settings = WaitForWindow("Tarvel Settings");
  WaitForKeyboard("Tarvel Settings");
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(settings)) << "the settings drawn";
  const tarvel::test::Screenshot before = tarvel::test::TakeScreenshotOf(settings);
  ClickIn(settings, places.hotKeysTab);
  EXPECT_TRUE(tarvel::test::WaitForPictureToChangeAndStand(before)) << "the Hot-Keys page drawn";
  return settings;
}

// Presses the settings' OK, which closes them without a question: on Linux the function keys need
// no system setting, so nothing asks about them.
void AcceptSettings(const WindowGeometry& settings, const Places& places) {
  WaitForKeyboard("Tarvel Settings");  // the dialog or question before it has ended
  ClickIn(settings, places.settingsOk);
  EXPECT_TRUE(WaitForWindowGone("Tarvel Settings")) << tarvel::test::KeyboardFocusReport();
  WindowGeometry question;
  EXPECT_FALSE(FindVisibleWindow("Function keys", &question));
}

// Starts the program on a tone dictation whose playing is captured into `capture`, and waits
// until the dictation is loaded, selected and drawn. The program's process id.
pid_t StartProgramOnItsDictation(std::string* capture) {
  std::string letter;
  const pid_t running =
      tarvel::test::StartProgramOnToneDictation(tarvel::test::ProgramPath(), &letter, capture);
  if (running <= 0)
    return running;
  WaitForWindow("Tarvel Transcription");
  EXPECT_TRUE(RunLoopUntil(
      [] { return !tarvel::test::KeyFilesHolding("loadcomplete=true").empty(); }, kProgramWaitMs))
      << "the dictation loaded";
  EXPECT_TRUE(RunLoopUntil(tarvel::test::ARowShowsSelected, kProgramWaitMs))
      << "the new dictation is selected";
  EXPECT_TRUE(tarvel::test::WaitForStillPicture()) << "the program's window drawn";
  return running;
}

TEST(X11HotKeysPageProgramTest, AnAddedKeyPlaysFromAnotherClientUntilItIsDeleted) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const Places places = LearnPlaces();
  // The program starts with Stop on F4 only.
  HotKeyStore::Delete(1);
  SettingsRegistry::SetUserString("Hotkey", "MaxID", "1");

  std::string capture;
  const pid_t running = StartProgramOnItsDictation(&capture);
  ASSERT_GT(running, 0);

  // Settings, Hot-Keys, "Add...", "Change...", Ctrl+Shift+P, "Play", OK and OK.
  WindowGeometry settings = OpenHotKeysPage(places);
  ClickIn(settings, places.add);
  const WindowGeometry change = WaitForWindow("Add New Hot-Key");
  WaitForKeyboard("Add New Hot-Key");
  ClickIn(change, places.changeKey);
  WaitForWindow("Press Key");
  WaitForKeyboard("Press Key");
  Key("ctrl+shift+p");
  EXPECT_TRUE(WaitForWindowGone("Press Key"));
  const size_t windowsBefore = tarvel::test::VisibleWindows().size();
  ClickIn(change, places.commandList);
  EXPECT_TRUE(RunLoopUntil([&] { return tarvel::test::VisibleWindows().size() > windowsBefore; },
                           kProgramWaitMs))
      << "the command list opens";
  EXPECT_TRUE(tarvel::test::WaitForStillPicture()) << "the open list drawn";
  ClickIn(change, places.playItem);
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(change)) << "the chosen command drawn";
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("hot-key-change-dialog.png")})
                   .exitStatus);
  ClickIn(change, places.dialogOk);
  EXPECT_TRUE(WaitForWindowGone("Add New Hot-Key"));
  AcceptSettings(settings, places);
  // The program writes its settings a moment after they change.
  EXPECT_TRUE(RunLoopUntil([] { return HotKeyStore::ReadKey(1) == kCtrlShiftP; }, kProgramWaitMs))
      << "the new key is stored";
  EXPECT_EQ(kPlay, HotKeyStore::ReadCommand(1));
  EXPECT_EQ(kF4, HotKeyStore::ReadKey(0));

  // Another client has the focus: Ctrl+Shift+P plays, F4 stops.
  const pid_t xlogo = tarvel::test::StartProgram({"xlogo"});
  ASSERT_TRUE(RunLoopUntil([] {
    return !RunProgram({"xdotool", "search", "--class", "xlogo"}).output.empty();
  }));
  FocusWindow("--class", "xlogo");
  EXPECT_EQ(0.0, tarvel::test::LoudestCaptured(capture, 0)) << "nothing plays before the key";
  Key("ctrl+shift+p");
  EXPECT_TRUE(
      RunLoopUntil([&] { return tarvel::test::LoudestCaptured(capture, 0) > 0.3; }, kProgramWaitMs))
      << "the tone is heard";
  Key("F4");
  RunLoopFor(1000);  // the playing stops: the device keeps no mark of that to wait for

  // The entry deleted: the key does nothing any more.
  settings = OpenHotKeysPage(places);
  ClickIn(settings, places.playRow);
  ClickIn(settings, places.remove);
  WindowGeometry question;
  ASSERT_TRUE(tarvel::test::WaitForAlert(&question, kProgramWaitMs));
  WaitForKeyboard("^Delete Hot-Key\\(s\\)$");  // the question, named by its caption
  Key("Return");                               // "Delete"
  EXPECT_TRUE(RunLoopUntil([] { return !tarvel::test::AlertShows(); }, kProgramWaitMs))
      << "the question ends";
  AcceptSettings(settings, places);
  EXPECT_TRUE(
      RunLoopUntil([] { return !SettingsRegistry::KeyExists(kSettingsCurrentUser, "Hotkey/1"); },
                   kProgramWaitMs))
      << "the entry is deleted from the settings";
  EXPECT_EQ(kF4, HotKeyStore::ReadKey(0));
  FocusWindow("--class", "xlogo");
  const size_t heard = FileSize(capture);
  Key("ctrl+shift+p");
  RunLoopFor(2500);  // a key still set would be heard within this time
  EXPECT_EQ(0.0, tarvel::test::LoudestCaptured(capture, heard)) << "nothing plays";

  tarvel::test::StopProgram(xlogo);
  tarvel::test::StopProgram(running);
}

// While "Press Key" waits, a key that is a hot key already (F8 plays) comes to it and not to its
// command; the Change dialog tells it is taken and keeps no key. The hot key works again once the
// dialogs are closed.
TEST(X11HotKeysPageProgramTest, PressKeyReceivesAHotKeyAndTellsItIsTaken) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const Places places = LearnPlaces();
  // The program starts with Stop on F4 and Play on F8.
  HotKeyStore::Write(1, kPlay, kF8);

  std::string capture;
  const pid_t running = StartProgramOnItsDictation(&capture);
  ASSERT_GT(running, 0);

  const WindowGeometry settings = OpenHotKeysPage(places);
  ClickIn(settings, places.add);
  const WindowGeometry change = WaitForWindow("Add New Hot-Key");
  WaitForKeyboard("Add New Hot-Key");
  const size_t windowsWithTheDialog = tarvel::test::VisibleWindows().size();
  ClickIn(change, places.changeKey);
  WaitForWindow("Press Key");
  WaitForKeyboard("Press Key");
  Key("F8");
  EXPECT_TRUE(WaitForWindowGone("Press Key")) << "F8 reached Press Key";
  // The bubble tip that tells the key is taken is a window of its own.
  EXPECT_TRUE(RunLoopUntil(
      [&] { return tarvel::test::VisibleWindows().size() > windowsWithTheDialog; }, kProgramWaitMs))
      << "the Change dialog tells F8 is taken";
  tarvel::test::SaveScreenshot("hot-key-taken.png");
  WaitForKeyboard("Add New Hot-Key");
  Key("Escape");
  EXPECT_TRUE(WaitForWindowGone("Add New Hot-Key"));
  WaitForKeyboard("Tarvel Settings");
  Key("Escape");
  EXPECT_TRUE(WaitForWindowGone("Tarvel Settings"));
  EXPECT_EQ(0.0, tarvel::test::LoudestCaptured(capture, 0)) << "F8 did not play meanwhile";

  // The hot keys are held again: F8 plays while another client has the focus.
  const pid_t xlogo = tarvel::test::StartProgram({"xlogo"});
  ASSERT_TRUE(RunLoopUntil([] {
    return !RunProgram({"xdotool", "search", "--class", "xlogo"}).output.empty();
  }));
  FocusWindow("--class", "xlogo");
  Key("F8");
  EXPECT_TRUE(
      RunLoopUntil([&] { return tarvel::test::LoudestCaptured(capture, 0) > 0.3; }, kProgramWaitMs))
      << "the tone is heard";
  tarvel::test::StopProgram(xlogo);
  tarvel::test::StopProgram(running);
}

}  // namespace
