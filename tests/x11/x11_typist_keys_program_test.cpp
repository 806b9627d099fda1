// The typist's keys and the winding button in the program's own start-up run in this process, with
// real keys and clicks: Ctrl+Z and Ctrl+Y in the notes pane undo and redo a typed word (not a sync
// of the incoming sources), Ctrl with the word and end keys edit the notes and never reach the
// menus, the player's Rewind button held for a second winds back a few seconds of the dictation
// and stops on its release, the menu's Rewind and Fast Forward step, the transport row shows what
// plays, the speed keys step to whole multiples of 5 %, and Shift+F10 and the Menu key open the
// rows' menu at the selected row. The sound plays on a virtual sound card paced in real time.

// The main window's headers name members that Xlib defines as macros: they come first.
#include "app/crash/crash_catching.h"
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/shell/app_delegate.h"
#include "app/shell/entry_point.h"
#include "tests/x11/x11_colour_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/mainwindow/player/dictation_player.h"
#include "app/mainwindow/player/video_preview_dialog.h"
#include "app/shell/process_setup.h"
#include "audio/stream/sound_time.h"
#include "core/files/path.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_key.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/edit/edit_view.h"
#include "gui/listview/list_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/menu_layout.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/menu_view.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/text/text_view.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/coreaudio/audio_hardware.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "platform/x11/x11_menu_bar.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_capture_for_testing.h"
#include "tests/x11/x11_preferences_sheet.h"
#include "tests/x11/x11_test_support.h"
#include "video/display/video_display_player.h"

namespace {

using tarvel::test::RunLoopFor;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::TempPath;

constexpr int kTypistWaitMs = 60000;  // a sanitizer build on a busy machine
constexpr int kRewindButtonId = 1061;
constexpr int kFastForwardButtonId = 1062;
constexpr int kPlayButtonId = 1054;
constexpr int kStopButtonId = 1059;
constexpr int kTransportButtonIds[] = {1054, 1059, 1060, 1061, 1062, 1063};
constexpr int32_t kStateStopped = 0;
constexpr int32_t kStateRewindFromStopped = 5;

// The program started on a 60 s tone dictation, as its entry point starts it.
class TypistProgram {
 public:
  // `beforeStart` writes settings the program reads at its start; `more` are files the program is
  // started on besides the tone.
  void Launch(const std::function<void()>& beforeStart = nullptr,
              const std::vector<std::string>& more = {}) {
    const std::string letter = TempPath("letter.wav");
    ASSERT_TRUE(tarvel::test::RunSox({"-n", "-r", "44100", "-c", "1", "-b", "16", letter, "synth",
                                      "60", "sine", "440", "vol", "0.3"}));
    hardware_.AddDevice(tarvel::test::CaptureOutputConfig(TempPath("heard.wav"), 44100, 512));
    sound_ = coreaudio::InstallHardwareForTesting(&hardware_);
    hardware_.Clock().StartRealTimePacing();
    tarvel::test::SkipSetupWizardForTesting();
    if (beforeStart)
      beforeStart();
    CreateProgramWideObjects();
    // The program's crash catching stays out of the test process: an abort of the test (a
    // sanitizer's report) would start the test binary again as the crash handler.
    RemoveCrashExceptionPort();
    std::vector<const char*> argv = {"tarvel", letter.c_str()};
    for (const std::string& file : more)
      argv.push_back(file.c_str());
    argv.push_back(nullptr);
    ASSERT_TRUE(InitProcess(static_cast<int>(argv.size()) - 1, argv.data()));
    StartPlatformServices();
    delegate_ = std::make_unique<LAppDelegate>();
    delegate_->ApplicationWillFinishLaunching();
    ASSERT_NE(nullptr, delegate_->MainWindow());
    runloop::Main().Post([this] { delegate_->ApplicationDidFinishLaunching(); });
    window = delegate_->MainWindow();
    ASSERT_TRUE(RunLoopUntil(
        [&] { return window->window && !window->window->DisplayedContent().IsEmpty(); },
        kTypistWaitMs));
    ASSERT_TRUE(RunLoopUntil([&] { return window->selectedDictation && window->length == 60000; },
                             kTypistWaitMs))
        << "the tone dictation is selected and loaded";
    ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the main window shown on the server";
  }

  ~TypistProgram() {
    if (delegate_)
      delegate_->ApplicationWillTerminate();
    delegate_.reset();
    hardware_.Clock().StopRealTimePacing();
  }

  // The root pixel at `fromLeft`, `fromTop` points inside a control (the centre when negative).
  gfx::Point ControlPixel(int id, double fromLeft = -1, double fromTop = -1) {
    appkit::View* view = GetControlView(window, id);
    EXPECT_NE(nullptr, view) << id;
    if (!view)
      return {};
    const gfx::Rect bounds = view->Bounds();
    if (fromLeft < 0)
      return tarvel::test::RootCentreOfViewRect(window->window.get(), view, bounds);
    const double y = view->IsFlipped() ? fromTop : bounds.Height() - fromTop;
    return tarvel::test::RootPixelOfViewPoint(window->window.get(), view,
                                              gfx::Point{bounds.X() + fromLeft, bounds.Y() + y});
  }
  std::string Notes() {
    std::string text;
    GetTextInputText(window, kNotesPaneId, &text);
    return text;
  }
  bool Playing() { return window->playerGlue.player.playing; }
  // The notes' selection.
  std::pair<size_t, size_t> NotesSelection() {
    LCocoaEditViewImpl* notes = GetEditViewOfControl(window, kNotesPaneId);
    if (!notes)
      return {};
    const appkit::TextRange16 range = notes->SelectedRange();
    return {range.location, range.length};
  }
  // The control's rectangle in root pixels.
  tarvel::test::WindowGeometry ControlArea(int id) {
    appkit::View* view = GetControlView(window, id);
    EXPECT_NE(nullptr, view) << id;
    if (!view)
      return {};
    const gfx::Rect bounds = view->Bounds();
    const gfx::Point a = tarvel::test::RootPixelOfViewPoint(window->window.get(), view,
                                                            gfx::Point{bounds.X(), bounds.Y()});
    const gfx::Point b = tarvel::test::RootPixelOfViewPoint(
        window->window.get(), view, gfx::Point{bounds.MaxX(), bounds.MaxY()});
    tarvel::test::WindowGeometry area;
    area.x = static_cast<int>(std::min(a.x, b.x));
    area.y = static_cast<int>(std::min(a.y, b.y));
    area.width = static_cast<int>(std::abs(b.x - a.x));
    area.height = static_cast<int>(std::abs(b.y - a.y));
    return area;
  }
  // Clicks the menu strip's title `menuTitle`, then, once the menu is drawn, the item `tag`.
  void ChooseMenuItem(const char* menuTitle, int64_t tag) {
    appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
    const double s = presenter.Screens().Scale();
    appkit::Window& native = *window->window;
    const int index = appkit::Application::Shared().MainMenu()->IndexOfItemWithTitle(menuTitle);
    ASSERT_GE(index, 0) << menuTitle;
    bool clicked = false;
    tarvel::test::WhenMenuOpens([&](appkit::MenuTracker& tracker) {
      const gfx::Rect menu =
          presenter.Screens().RootPixelsFromScreenRect(tracker.Windows()[0]->Frame());
      for (const appkit::MenuLayout::Row& row : tracker.ViewOfLevel(0)->Layout().Rows()) {
        if (row.item && !row.item->IsSeparatorItem() && row.item->Tag() == tag) {
          clicked = tarvel::test::ClickAtRootPixel(menu.X() + row.rect.MidX() * s,
                                                   menu.Y() + row.rect.MidY() * s);
          return;
        }
      }
      ADD_FAILURE() << "no item " << tag << " in the menu " << menuTitle;
      tracker.Cancel();
    });
    const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(native.ContentRect());
    const double barTop = content.Y() - appkit::X11MenuBar::kHeightPt * s;
    const double left = appkit::X11MenuBar::ItemLeft(native, index);
    ASSERT_TRUE(tarvel::test::ClickAtRootPixel(content.X() + (left + 12) * s, barTop + 11 * s));
    ASSERT_TRUE(
        RunLoopUntil([&] { return clicked && !appkit::MenuTracker::Current(); }, kTypistWaitMs))
        << "the menu " << menuTitle << " opened and its item " << tag << " was clicked";
  }

  MainDialog* window = nullptr;

 private:
  coreaudio::VirtualHardware hardware_;
  ScopedRestore sound_;
  std::unique_ptr<LAppDelegate> delegate_;
};

void Keys(const char* keys) {
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "--delay", "40", keys}).exitStatus);
}

// Moves the pointer off the window, so that no button shows the border of a pointer over it.
void PointerAway() {
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", "1900", "1060"}).exitStatus);
}

// Whether a root pixel is the grey of a pressed button's face.
bool IsPressedFace(const std::vector<int>& rgb) {
  return rgb.size() == 3 && std::abs(rgb[0] - 209) <= 3 && std::abs(rgb[1] - 209) <= 3 &&
         std::abs(rgb[2] - 209) <= 3;
}

// The stored hot keys: F7 rewinds while held, F10 and F11 step the speed up and down.
void StoreTypistHotKeys() {
  const struct {
    int command;
    uint32_t virtualKey;
  } entries[] = {{6, 0x62}, {32, 0x6D}, {31, 0x67}};
  const std::string store = HotKeySettingsKey().path.c_str();
  SettingsRegistry::SetUserString(store.c_str(), "MaxID",
                                  std::to_string(std::size(entries)).c_str());
  for (size_t n = 0; n < std::size(entries); ++n) {
    const std::string entry = store + "/" + std::to_string(n) + "/";
    SettingsRegistry::SetUserString(entry.c_str(), "Command",
                                    std::to_string(entries[n].command).c_str());
    SettingsRegistry::SetUserString(entry.c_str(), "Key",
                                    std::to_string(entries[n].virtualKey << 24).c_str());
  }
}

// Each test starts the program on its own X server.
class X11TypistKeysProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    program.Launch(StoreTypistHotKeys);
  }
  TypistProgram program;
};

TEST_F(X11TypistKeysProgramTest, CtrlZAndCtrlYInTheNotesUndoAndRedoATypedWord) {
  const gfx::Point notes = program.ControlPixel(kNotesPaneId, 30, 8);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(notes.x, notes.y));
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", "alpha beta"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return program.Notes() == "alpha beta"; }, kTypistWaitMs))
      << program.Notes();
  Keys("ctrl+z");
  EXPECT_TRUE(RunLoopUntil([&] { return program.Notes() == "alpha "; }, kTypistWaitMs))
      << "one undo takes back the last word: " << program.Notes();
  Keys("ctrl+y");
  EXPECT_TRUE(RunLoopUntil([&] { return program.Notes() == "alpha beta"; }, kTypistWaitMs))
      << "Ctrl+Y redoes: " << program.Notes();
  RunLoopFor(500);  // a window that Ctrl+Y opened would show within this time
  EXPECT_EQ(nullptr, appkit::Application::Shared().ModalWindow())
      << "Ctrl+Y opened a window (the sync's settings)";
  tarvel::test::WindowGeometry settings;
  EXPECT_FALSE(tarvel::test::FindVisibleWindow("Tarvel Settings", &settings));
}

// What a typist types in the notes is what the keyboard makes on a Linux desktop: the dead keys of
// a German and then a French layout compose é, â, ü and ê; a spare keycode that another client maps
// to ï while the program runs types ï; Alt and Super with a letter type nothing.
TEST_F(X11TypistKeysProgramTest, TheNotesTakeComposedLettersAndRemappedKeysButNoAltLetters) {
  const gfx::Point notes = program.ControlPixel(kNotesPaneId, 30, 8);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(notes.x, notes.y));
  ASSERT_TRUE(
      RunLoopUntil([&] { return ControlHasFocus(program.window, kNotesPaneId); }, kTypistWaitMs))
      << "the notes have the keyboard";
  // The x after Alt+J and Super+K shows that they came and went.
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "--delay", "40", "alt+j", "super+k", "x"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return !program.Notes().empty(); }, kTypistWaitMs));
  EXPECT_TRUE(RunLoopUntil([&] { return program.Notes().back() == 'x'; }, kTypistWaitMs));
  EXPECT_EQ("x", program.Notes());
  int installed = 0;
  const appkit::ObserverId observer = appkit::NotificationCenter::Default().AddObserver(
      appkit::kInputSourceChangedNotification, nullptr,
      [&](const appkit::Notification&) { ++installed; });
  const struct {
    const char* layout;
    std::vector<std::string> keys;
    const char* notes;
  } steps[] = {
      {"de", {"dead_acute", "e", "dead_circumflex", "a"}, "xéâ"},
      {"fr", {"dead_diaeresis", "u", "dead_circumflex", "e"}, "xéâüê"},
  };
  for (const auto& step : steps) {
    const int before = installed;
    ASSERT_EQ(0, RunProgram({"setxkbmap", step.layout}).exitStatus);
    ASSERT_TRUE(RunLoopUntil([&] { return installed > before; }, kTypistWaitMs))
        << "the layout " << step.layout << " installed";
    std::vector<std::string> xdotool = {"xdotool", "key", "--delay", "40"};
    xdotool.insert(xdotool.end(), step.keys.begin(), step.keys.end());
    ASSERT_EQ(0, RunProgram(xdotool).exitStatus);
    EXPECT_TRUE(RunLoopUntil([&] { return program.Notes() == step.notes; }, kTypistWaitMs))
        << step.layout << ": \"" << program.Notes() << "\"";
  }
  appkit::NotificationCenter::Default().RemoveObserver(observer);

  // Keycode 8 is no key of a keyboard: xdotool maps it to characters the layout lacks.
  ASSERT_TRUE(tarvel::test::MapKeycode(8, "idiaeresis"));
  Keys("idiaeresis");
  EXPECT_TRUE(RunLoopUntil([&] { return program.Notes() == "xéâüêï"; }, kTypistWaitMs))
      << "the remapped key: \"" << program.Notes() << "\"";
}

TEST_F(X11TypistKeysProgramTest, AHeldRewindButtonWindsBackAFewSecondsAndStopsOnRelease) {
  MainDialog& window = *program.window;

  // Playing from the start, for the screen of the playing window; stopped at 30 s.
  const gfx::Point play = program.ControlPixel(kPlayButtonId);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(play.x, play.y));
  ASSERT_TRUE(RunLoopUntil([&] { return program.Playing(); }, kTypistWaitMs));
  RunLoopFor(1500);
  tarvel::test::SaveScreenshot("main-window-playing.png");
  window.StopWithBackStep();
  window.transportState = kStateStopped;
  window.position = 30000;

  // Held for a second: it winds while held, from 150 % towards 800 %.
  const gfx::Point rewind = program.ControlPixel(kRewindButtonId);
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", std::to_string(int(rewind.x)),
                           std::to_string(int(rewind.y)), "mousedown", "1"})
                   .exitStatus);
  ASSERT_TRUE(
      RunLoopUntil([&] { return window.transportState == kStateRewindFromStopped; }, kTypistWaitMs))
      << "the press starts winding";
  const auto pressed = std::chrono::steady_clock::now();
  RunLoopFor(1000);
  EXPECT_EQ(kStateRewindFromStopped, window.transportState) << "it winds while held";
  ASSERT_EQ(0, RunProgram({"xdotool", "mouseup", "1"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil(
      [&] { return window.transportState == kStateStopped && !program.Playing(); }, kTypistWaitMs))
      << "the release stops the wind";
  const double heldSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
  const int64_t back = 30000 - window.position;
  // A second's hold goes back 1.5 to 8 s; a busy machine may hold the button a little longer.
  EXPECT_GE(back, 1500) << "held " << heldSeconds << " s";
  EXPECT_LE(back, 8000 * std::max(1.0, heldSeconds)) << "held " << heldSeconds << " s";
  // Stopped where it got to.
  const int64_t stopped = window.position;
  RunLoopFor(1000);  // a position that still moved would change within this time
  EXPECT_EQ(stopped, window.position);
  EXPECT_FALSE(program.Playing());

  // A click steps back by the wind step (500 ms) and the little the wind plays until the release.
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(rewind.x, rewind.y));
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        return window.position != stopped && window.transportState == kStateStopped &&
               !window.windButtonHeld && !program.Playing();
      },
      kTypistWaitMs))
      << "the click's wind ends";
  EXPECT_GE(stopped - window.position, 500);
  EXPECT_LE(stopped - window.position, 1500);
}

// The speed keys step to whole multiples of 5 %: from 176 % up to 180 and 185, down to 180.
TEST_F(X11TypistKeysProgramTest, TheSpeedKeysStepToMultiplesOfFive) {
  MainDialog& window = *program.window;
  window.ApplySpeed(176);
  const struct {
    const char* key;
    int speed;
  } steps[] = {{"F10", 180}, {"F10", 185}, {"F11", 180}, {"F11", 175}};
  for (const auto& step : steps) {
    Keys(step.key);
    EXPECT_TRUE(RunLoopUntil([&] { return window.speed == step.speed; }, kTypistWaitMs))
        << step.key << ": " << window.speed << " in place of " << step.speed;
  }
}

// One text key: what xdotool presses, the same key as an event, and the notes after it.
struct TextKey {
  const char* pressed;
  uint16_t keyCode;
  uint64_t flags;
  const char* text;
  size_t start;  // the selection after the key
  size_t length;
};

// While the notes have the keyboard, Ctrl with Backspace, Delete, the arrows, Home and End edit the
// text. The walk over the menus finds which of these keys are also menu shortcuts (deleting the
// dictation, going to the start or the end, the bookmarks): pressed in the notes, none of them
// reaches its menu item, no question shows and the dictation stays where it was.
TEST_F(X11TypistKeysProgramTest, CtrlTextKeysInTheNotesEditTheTextAndNeverReachTheMenus) {
  MainDialog& window = *program.window;
  constexpr uint64_t kCtrl = appkit::kCommandModifier;
  constexpr uint64_t kCtrlShift = appkit::kCommandModifier | appkit::kShiftModifier;
  // Typed first: "alpha beta gamma", the caret at its end.
  const TextKey keys[] = {
      {"ctrl+Home", appkit::kKeyHome, kCtrl, "alpha beta gamma", 0, 0},
      {"ctrl+Right", appkit::kKeyRightArrow, kCtrl, "alpha beta gamma", 5, 0},
      {"ctrl+shift+End", appkit::kKeyEnd, kCtrlShift, "alpha beta gamma", 5, 11},
      {"ctrl+End", appkit::kKeyEnd, kCtrl, "alpha beta gamma", 16, 0},
      {"ctrl+Left", appkit::kKeyLeftArrow, kCtrl, "alpha beta gamma", 11, 0},
      {"ctrl+shift+Home", appkit::kKeyHome, kCtrlShift, "alpha beta gamma", 0, 11},
      {"ctrl+End", appkit::kKeyEnd, kCtrl, "alpha beta gamma", 16, 0},
      {"ctrl+shift+Left", appkit::kKeyLeftArrow, kCtrlShift, "alpha beta gamma", 11, 5},
      {"ctrl+End", appkit::kKeyEnd, kCtrl, "alpha beta gamma", 16, 0},
      {"ctrl+BackSpace", appkit::kKeyDelete, kCtrl, "alpha beta ", 11, 0},
      {"ctrl+Home", appkit::kKeyHome, kCtrl, "alpha beta ", 0, 0},
      {"ctrl+shift+Right", appkit::kKeyRightArrow, kCtrlShift, "alpha beta ", 0, 5},
      {"ctrl+Home", appkit::kKeyHome, kCtrl, "alpha beta ", 0, 0},
      {"ctrl+Delete", appkit::kKeyForwardDelete, kCtrl, " beta ", 0, 0},
  };

  // The walk: every menu item whose shortcut is one of the keys. A clash that reached its item
  // is recorded and goes no further (a question it would ask waits for nobody here).
  std::vector<std::string> clashes, reached;
  std::vector<std::pair<appkit::MenuItem*, appkit::MenuAction>> wrapped;
  std::function<void(appkit::Menu&)> walk = [&](appkit::Menu& menu) {
    for (const auto& item : menu.Items()) {
      if (appkit::Menu* submenu = item->GetSubmenu()) {
        walk(*submenu);
        continue;
      }
      for (const TextKey& key : keys) {
        const appkit::Event event = appkit::MakeKeyEvent(
            appkit::EventType::kKeyDown, window.window.get(), key.keyCode, key.flags);
        if (!item->MatchesKeyEquivalent(event))
          continue;
        const std::string clash = std::string(key.pressed) + " = " + item->Title();
        clashes.push_back(clash);
        wrapped.emplace_back(item.get(), item->Action());
        item->SetAction([&reached, clash](appkit::MenuItem&) { reached.push_back(clash); });
        break;
      }
    }
  };
  walk(*appkit::Application::Shared().MainMenu());
  EXPECT_FALSE(clashes.empty()) << "the walk found none of the menus' shortcuts on the text keys";

  // A question a key would ask is answered at once by its last button ("Cancel" in a question
  // whose default is "Delete"), so that the fault shows as a recorded question.
  appkit::ScriptedAnswers& answers = appkit::ScriptedAnswers::Get();
  answers.Clear();
  for (size_t n = 0; n < std::size(keys); ++n)
    answers.QueueAlertAnswer(appkit::AlertAnswer{99, std::nullopt, nullptr});

  window.position = 30000;
  window.RefreshPositionDisplay();
  const gfx::Point notes = program.ControlPixel(kNotesPaneId, 30, 8);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(notes.x, notes.y));
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", "alpha beta gamma"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return program.Notes() == "alpha beta gamma"; }, kTypistWaitMs))
      << program.Notes();
  for (const TextKey& key : keys) {
    Keys(key.pressed);
    const std::pair<size_t, size_t> selection{key.start, key.length};
    EXPECT_TRUE(RunLoopUntil(
        [&] { return program.Notes() == key.text && program.NotesSelection() == selection; },
        kTypistWaitMs))
        << key.pressed << ": \"" << program.Notes() << "\" selected from "
        << program.NotesSelection().first << " for " << program.NotesSelection().second;
  }
  for (const std::string& clash : reached)
    ADD_FAILURE() << clash << ": the key reached the menu while the notes had the keyboard";
  for (const appkit::AlertRecord& alert : answers.Alerts())
    ADD_FAILURE() << "a key asked \"" << alert.messageText << "\"";
  answers.Clear();
  EXPECT_EQ(30000, window.position) << "the dictation moved";
  EXPECT_NE(nullptr, window.selectedDictation) << "the dictation went";
  for (auto& [item, action] : wrapped)
    item->SetAction(std::move(action));
}

// Shift+F10 and the Menu key, with the keyboard in the list or in the notes, open the rows' context
// menu at the selected row (its top-left corner at the row's left end, not at the pointer, which
// stands in the screen's far corner); the keys then work the menu, Escape closes it and the list
// keeps its selection. With no row selected, the load commands' menu opens at the list's top-left.
TEST_F(X11TypistKeysProgramTest, ShiftF10AndTheMenuKeyOpenTheRowMenuAtTheSelectedRow) {
  MainDialog& window = *program.window;
  appkit::Window& native = *window.window;
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  constexpr int kInformationCommand = 1034;  // the first item of the menu of selected rows
  LCocoaListViewImpl* list = GetListViewOfControl(&window, kDictationListId);
  ASSERT_NE(nullptr, list);
  const std::vector<int> selected = SelectedDictationRows(&window);
  ASSERT_EQ(1u, selected.size()) << "the tone dictation is the selected row";
  const gfx::Rect rowRect = list->RectOfRow(selected.front());
  const gfx::Point rowTopLeft =
      tarvel::test::RootPixelOfViewPoint(&native, list, gfx::Point{rowRect.X(), rowRect.Y()});
  const gfx::Point rowBottom =
      tarvel::test::RootPixelOfViewPoint(&native, list, gfx::Point{rowRect.X(), rowRect.MaxY()});
  const gfx::Point notes = program.ControlPixel(kNotesPaneId, 30, 8);
  const struct {
    const char* pressed;
    bool inNotes;
  } cases[] = {{"shift+F10", false}, {"Menu", false}, {"shift+F10", true}, {"Menu", true}};
  PointerAway();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pressed) + (c.inNotes ? " in the notes" : " in the list"));
    if (c.inNotes) {
      ASSERT_TRUE(tarvel::test::ClickAtRootPixel(notes.x, notes.y));
      ASSERT_TRUE(
          RunLoopUntil([&] { return ControlHasFocus(&window, kNotesPaneId); }, kTypistWaitMs))
          << "the click gave the notes the keyboard";
      PointerAway();
    } else {
      ASSERT_TRUE(native.MakeFirstResponder(list)) << "the list takes the keyboard";
    }
    gfx::Rect menu;
    bool rowMenu = false, closed = false;
    tarvel::test::WhenMenuOpens([&](appkit::MenuTracker& tracker) {
      menu = presenter.Screens().RootPixelsFromScreenRect(tracker.Windows()[0]->Frame());
      for (const appkit::MenuLayout::Row& row : tracker.ViewOfLevel(0)->Layout().Rows())
        rowMenu = rowMenu || (row.item && row.item->Tag() == kInformationCommand);
      // Down and Up move in the menu, Escape closes it.
      closed =
          RunProgram({"xdotool", "key", "--delay", "40", "Down", "Up", "Escape"}).exitStatus == 0;
    });
    Keys(c.pressed);
    ASSERT_TRUE(
        RunLoopUntil([&] { return closed && !appkit::MenuTracker::Current(); }, kTypistWaitMs))
        << "a menu opened on " << c.pressed << " and Escape closed it";
    EXPECT_TRUE(rowMenu) << "the menu of the selected rows opened";
    EXPECT_NEAR(menu.X(), rowTopLeft.x, 3) << "the menu stands at the row's left end";
    EXPECT_GE(menu.Y(), rowTopLeft.y - 3) << "the menu's top at the row, not at the pointer";
    EXPECT_LE(menu.Y(), rowBottom.y + 3) << "the menu's top at the row, not at the pointer";
    EXPECT_EQ(selected, SelectedDictationRows(&window)) << "the list's selection moved";
  }
  // With no row selected the load commands' menu opens, as on a click, at the list's top-left.
  ListSelectOnly(&window, kDictationListId, -1);
  ASSERT_TRUE(native.MakeFirstResponder(list));
  const gfx::Rect visible = list->VisibleRect();
  const gfx::Point listTopLeft =
      tarvel::test::RootPixelOfViewPoint(&native, list, gfx::Point{visible.X(), visible.Y()});
  constexpr int kSyncCommand = 1021;  // the first of the load commands
  gfx::Rect menu;
  bool loadMenu = false;
  tarvel::test::WhenMenuOpens([&](appkit::MenuTracker& tracker) {
    menu = presenter.Screens().RootPixelsFromScreenRect(tracker.Windows()[0]->Frame());
    for (const appkit::MenuLayout::Row& row : tracker.ViewOfLevel(0)->Layout().Rows())
      loadMenu = loadMenu || (row.item && row.item->Tag() == kSyncCommand);
    tracker.Cancel();
  });
  Keys("Menu");
  ASSERT_TRUE(
      RunLoopUntil([&] { return loadMenu && !appkit::MenuTracker::Current(); }, kTypistWaitMs))
      << "the load commands' menu opened on Menu with no row selected";
  EXPECT_NEAR(menu.X(), listTopLeft.x, 3) << "at the list's left edge";
  EXPECT_NEAR(menu.Y(), listTopLeft.y, 3) << "at the list's top";
}

// The Control menu's Rewind and Fast Forward, clicked: the position steps by the wind's step
// (500 ms) and the player keeps its state: stopped stays stopped there, playing plays on from
// there, never from the start.
TEST_F(X11TypistKeysProgramTest, TheMenusRewindAndFastForwardStepAndKeepThePlace) {
  MainDialog& window = *program.window;
  window.position = 30000;
  window.RefreshPositionDisplay();
  program.ChooseMenuItem("Control", kRewindButtonId);
  ASSERT_TRUE(RunLoopUntil([&] { return window.position != 30000; }, kTypistWaitMs))
      << "Rewind moved nothing";
  // Stepped and stopped: nothing winds on.
  RunLoopFor(1000);  // a wind that went on would move the position within this time
  EXPECT_NEAR(29500, window.position, 60);
  EXPECT_EQ(kStateStopped, window.transportState);
  EXPECT_FALSE(program.Playing());

  program.ChooseMenuItem("Control", kFastForwardButtonId);
  ASSERT_TRUE(RunLoopUntil([&] { return window.position > 29600; }, kTypistWaitMs));
  RunLoopFor(1000);
  EXPECT_NEAR(30000, window.position, 120);
  EXPECT_FALSE(program.Playing());

  // Playing: Rewind steps back and playing goes on from there.
  const gfx::Point play = program.ControlPixel(kPlayButtonId);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(play.x, play.y));
  ASSERT_TRUE(
      RunLoopUntil([&] { return program.Playing() && window.position > 30200; }, kTypistWaitMs));
  program.ChooseMenuItem("Control", kRewindButtonId);
  ASSERT_TRUE(RunLoopUntil(
      [&] { return program.Playing() && window.transportState == 1 && window.position > 28000; },
      kTypistWaitMs))
      << "playing goes on after the step: state " << window.transportState << " at "
      << window.position;
  RunLoopFor(1500);  // plays on at the normal speed: far from the start
  EXPECT_TRUE(program.Playing());
  EXPECT_GT(window.position, 28000);
  EXPECT_LT(window.position, 40000);
}

// In the mini view the window is too narrow for every title of the menu strip: each title either
// shows on the strip or opens from its "»" button, and a title reached there opens its menu,
// whose item acts by the mouse alone ("Settings" > "Playback..." opens the settings).
TEST_F(X11TypistKeysProgramTest, EveryMenuOfTheStripOpensByTheMouseInTheMiniView) {
  MainDialog& window = *program.window;
  SettingsRegistry::SetUserString("Settings", "control", "1");
  window.ApplyViewSettings(false);
  ASSERT_TRUE(window.miniView);
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the mini view shown on the server";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  appkit::Window& native = *window.window;
  const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(native.ContentRect());
  const double barTop = content.Y() - appkit::X11MenuBar::kHeightPt * s;

  // The titles under the strip, and those of the menu the strip's right end opens.
  std::vector<std::string> reached;
  const appkit::Menu& main = *appkit::Application::Shared().MainMenu();
  for (double x = 0; x < native.Frame().Width(); x += 2) {
    const int index = appkit::X11MenuBar::HitTest(native, gfx::Point{x, 11});
    if (index >= 0 && (reached.empty() || reached.back() != main.ItemAtIndex(index)->Title()))
      reached.push_back(main.ItemAtIndex(index)->Title());
  }
  std::vector<std::string> overflow;
  bool clicked = false;
  std::string dialogTitle;
  tarvel::test::WhenMenuOpens([&](appkit::MenuTracker& tracker) {
    const gfx::Rect shown =
        presenter.Screens().RootPixelsFromScreenRect(tracker.Windows()[0]->Frame());
    const appkit::MenuLayout::Row* settings = nullptr;
    for (const appkit::MenuLayout::Row& row : tracker.ViewOfLevel(0)->Layout().Rows()) {
      overflow.push_back(row.item->Title());
      if (row.item->Title() == "Settings")
        settings = &row;
    }
    if (!settings) {
      tracker.Cancel();
      return;
    }
    ASSERT_TRUE(tarvel::test::ClickAtRootPixel(shown.X() + settings->rect.MidX() * s,
                                               shown.Y() + settings->rect.MidY() * s));
    ASSERT_TRUE(RunLoopUntil(
        [&] {
          return tracker.Windows().size() == 2 && presenter.XWindowOf(*tracker.Windows()[1]) != 0;
        },
        kTypistWaitMs))
        << "a click on \"Settings\" opens no menu";
    ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the Settings menu drawn";
    const gfx::Rect sub =
        presenter.Screens().RootPixelsFromScreenRect(tracker.Windows()[1]->Frame());
    for (const appkit::MenuLayout::Row& row : tracker.ViewOfLevel(1)->Layout().Rows()) {
      if (row.item && row.item->Title() == "Playback...") {
        tarvel::test::WhenPreferencesShown(
            [&](LPropertySheet* sheet) {
              dialogTitle = sheet ? sheet->window->Title() : "(none)";
              if (sheet)
                SendCommandToWindow(sheet, kCommandCancel);
            },
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kTypistWaitMs));
        clicked = tarvel::test::ClickAtRootPixel(sub.X() + row.rect.MidX() * s,
                                                 sub.Y() + row.rect.MidY() * s);
        return;
      }
    }
    ADD_FAILURE() << "no \"Playback...\" in the Settings menu";
    tracker.Cancel();
  });
  ASSERT_TRUE(
      tarvel::test::ClickAtRootPixel(content.X() + content.Width() - 6 * s, barTop + 11 * s));
  ASSERT_TRUE(RunLoopUntil([&] { return !dialogTitle.empty() || (!overflow.empty() && !clicked); },
                           kTypistWaitMs))
      << "the strip's right end opened no menu, or its item opened no settings";
  EXPECT_EQ("Tarvel Settings", dialogTitle);
  for (const char* title : {"Settings", "Tools", "Window", "Help"})
    EXPECT_NE(overflow.end(), std::find(overflow.begin(), overflow.end(), title))
        << title << " is not in the \"»\" menu";
  reached.insert(reached.end(), overflow.begin(), overflow.end());
  std::vector<std::string> titles;
  for (const auto& item : main.Items())
    if (item->HasSubmenu() && !item->IsHidden() && !item->Title().empty())
      titles.push_back(item->Title());
  EXPECT_EQ(titles, reached) << "every title once, on the strip or in its \"»\" menu";
}

// The ink rows of a glyph drawn on a button: the rows of the shot's middle half (clear of the
// level meter above the Play button) with an inked pixel.
int GlyphHeight(const tarvel::test::Screenshot& shot) {
  int top = -1, bottom = -1;
  for (int y = shot.height / 4; y < shot.height * 3 / 4; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const std::vector<int> rgb = shot.At(shot.left + x, shot.top + y);
      // Half covered by the dark ink or more, on the light window.
      if (rgb.size() == 3 && rgb[0] + rgb[1] + rgb[2] < 3 * 150) {
        if (top < 0)
          top = y;
        bottom = y;
        break;
      }
    }
  }
  return top < 0 ? 0 : bottom - top + 1;
}

// The transport row shows the player's state: stopped, Stop's face is pressed and Play's is not;
// playing, the other way round; winding, Rewind's. Its six glyphs stand one height.
TEST_F(X11TypistKeysProgramTest, TheTransportRowShowsWhatPlaysWithGlyphsOfOneHeight) {
  MainDialog& window = *program.window;
  PointerAway();
  // A pixel of a button's face inside its border, at its foot (the level meter covers the top
  // of the Play button): pressed or not.
  auto facePressed = [&](int id) {
    const tarvel::test::WindowGeometry area = program.ControlArea(id);
    return IsPressedFace(
        tarvel::test::TakeScreenshotOf(area).At(area.x + 4, area.y + area.height - 4));
  };
  ASSERT_TRUE(tarvel::test::WaitForStillPicture(program.ControlArea(kPlayButtonId)));
  EXPECT_TRUE(RunLoopUntil([&] { return facePressed(kStopButtonId); }, kTypistWaitMs))
      << "stopped: Stop shows pressed";
  EXPECT_FALSE(facePressed(kPlayButtonId));
  tarvel::test::SaveScreenshot("transport-row-stopped.png");

  std::vector<int> heights;
  for (int id : kTransportButtonIds)
    heights.push_back(GlyphHeight(tarvel::test::TakeScreenshotOf(program.ControlArea(id))));
  for (size_t i = 0; i < heights.size(); ++i) {
    EXPECT_GE(heights[i], 12) << kTransportButtonIds[i];
    EXPECT_NEAR(heights[0], heights[i], 1) << "the glyph of " << kTransportButtonIds[i];
  }

  // Far enough from the start that the wind below has room to run however fast the test goes.
  window.position = 30000;
  window.RefreshPositionDisplay();
  const gfx::Point play = program.ControlPixel(kPlayButtonId);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(play.x, play.y));
  ASSERT_TRUE(RunLoopUntil([&] { return program.Playing(); }, kTypistWaitMs));
  PointerAway();
  EXPECT_TRUE(RunLoopUntil(
      [&] { return facePressed(kPlayButtonId) && !facePressed(kStopButtonId); }, kTypistWaitMs))
      << "playing: Play shows pressed, Stop does not";
  tarvel::test::SaveScreenshot("transport-row-playing.png");

  // A held F7 (the default Rewind hot key) winds: Rewind shows pressed until the release.
  ASSERT_EQ(0, RunProgram({"xdotool", "keydown", "F7"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil(
      [&] { return window.transportState == 4 && facePressed(kRewindButtonId); }, kTypistWaitMs))
      << "winding: Rewind shows pressed";
  ASSERT_EQ(0, RunProgram({"xdotool", "keyup", "F7"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil(
      [&] { return window.transportState == 1 && !facePressed(kRewindButtonId); }, kTypistWaitMs));
}

// The program started on the tone and on a 1024x576 colour clip of the same length (a colour every
// 5 s, a key frame every second), H.264 in MP4 or MPEG-2 in an MPEG program stream (the clip's
// name): heavy pictures to decode, and a key frame at each colour's start, so that a key frame
// shows the colour of every position after it.
class X11VideoWindProgramTest : public ::testing::TestWithParam<const char*> {
 protected:
  static constexpr int kColourMs = 5000;
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    const std::string clip =
        tarvel::test::MakeColourClip(GetParam(), kColourMs / 1000, "1024x576", 25);
    program.Launch(StoreTypistHotKeys, {clip});
  }
  TypistProgram program;
};

// F7 held for 4 s from 50 s winds a video dictation as far back as a sound dictation of the same
// length (within a tenth), in the main window's pane and with the preview window open, and all
// along the picture (the pane's, or the preview's) shows the colour of a position the sound was
// heard at in the last one and a half seconds: the move to each key frame (a seek, a decode and a
// hand-over) lags the sound by a tenth of a second on an idle machine and by more on a loaded one,
// while a picture that stands still or runs ahead falls outside within the first seconds.
TEST_P(X11VideoWindProgramTest, AHeldF7WindsAVideoAsFarAsASoundWithThePictureOfTheSound) {
  constexpr int64_t kFromMs = 50000;
  constexpr int64_t kLagMs = 1500;
  // A key frame a colour starts with lies a frame or two from the sound's time of that colour.
  constexpr int64_t kSlackMs = 100;
  MainDialog& window = *program.window;
  DictationPlayer& glue = window.playerGlue;
  // Where the wind's sound is heard, the clip's position: the main window's, or the preview's,
  // which plays the wind's sound while it is open.
  auto heardMs = [&] {
    if (TVVideoPreviewDlg* preview = window.videoPreview.get()) {
      TVVideoDisplayPlayer& player = preview->Player();
      return FramesToMs(player.SoundPlayer().output.GetHeardPosition(),
                        player.GetSoundSource().GetRate());
    }
    return FramesToMs(glue.player.output.GetHeardPosition(), glue.ProcessedSource().GetRate());
  };
  enum class Picture { kNone, kPane, kPreview };
  // Selects the loaded dictation of the clip or of the tone, stopped at kFromMs (for the preview,
  // opened and paused there), holds F7 for 4 s and answers how far it wound; for the clip, each
  // colour seen is checked against the sound.
  using Clock = std::chrono::steady_clock;
  struct Wind {
    int64_t woundMs = -1;
    double heldSeconds = 0;  // from the wind's start to its end, as the program saw the key
  };
  auto windBack = [&](Picture picture) -> Wind {
    const bool video = picture != Picture::kNone;
    // The clip is listed once the intake has taken it in. Both dictations are listed and loaded,
    // and the window has taken in both loads' ends, before a row is chosen: one that arrives later
    // selects its row in the idle window, and the record says "loadcomplete" before the window
    // hears of its load's end.
    int row = -1;
    EXPECT_TRUE(RunLoopUntil(
        [&] {
          row = -1;
          int otherRow = -1;
          bool allLoaded = true;
          for (int r = 0; r < ListGetRowCount(&window, kDictationListId); ++r) {
            Dictation* listed = DictationOfRow(&window, r);
            allLoaded = allLoaded && IniFile::GetBool(listed->path, Dictation::kFileSection,
                                                      "loadcomplete", false);
            int& found = (listed->GetInt(Dictation::kFileSection, "mediatype", 0) == 1) == video
                             ? row
                             : otherRow;
            if (found < 0)
              found = r;
          }
          return row >= 0 && otherRow >= 0 && allLoaded && window.filesLoaded >= 2;
        },
        kTypistWaitMs))
        << (video ? "the clip's row" : "the tone's row")
        << " listed, every dictation loaded and the window told of " << window.filesLoaded
        << " of the 2 loads' ends";
    if (row < 0)
      return {};
    Dictation* record = DictationOfRow(&window, row);
    EXPECT_TRUE(RunLoopUntil(
        [&] {
          return IniFile::GetBool(record->path, Dictation::kFileSection, "loadcomplete", false);
        },
        kTypistWaitMs))
        << "the dictation is loaded";
    ListSelectOnly(&window, kDictationListId, row);
    // Chosen as the typist's click would choose it: a key right after an arrival that took the
    // selection would otherwise go to the rows selected before that arrival.
    window.NoteSelectionChange();
    if (window.selectedDictation != record)
      window.LoadSelectedDictation(false);
    EXPECT_TRUE(
        RunLoopUntil([&] { return window.selectedDictation == record && window.length >= 59000; },
                     kTypistWaitMs));
    window.position = kFromMs;
    window.RefreshPositionDisplay();
    glue.SetPosition(kFromMs);
    // Stored too, as leaving the dictation would store it: a reload of the selected dictation (the
    // window's handling of a load's end comes after the record says "loadcomplete") puts the stored
    // position back.
    IniFile::WriteInt64(record->path, Dictation::kFileSection, "PlaybackPosition", kFromMs);
    // The window that shows the picture, of whose own colours none is the clip's.
    tarvel::test::WindowGeometry pane;
    if (picture == Picture::kPreview) {
      window.OpenVideoPreview();
      EXPECT_NE(nullptr, window.videoPreview) << "the preview opens";
      if (!window.videoPreview)
        return {};
      // It opens playing: paused at the start of the wind.
      window.StopWithBackStep();
      window.videoPreview->JumpTo(kFromMs);
      const std::string caption = window.videoPreview->Caption();
      EXPECT_TRUE(RunLoopUntil([&] { return tarvel::test::FindVisibleWindow(caption, &pane); },
                               kTypistWaitMs))
          << "the preview window " << caption << " shows";
    } else {
      EXPECT_TRUE(tarvel::test::FindVisibleWindow("Tarvel", &pane));
    }
    int pixels = 0;
    if (video) {
      EXPECT_TRUE(RunLoopUntil(
          [&] { return tarvel::test::ShownColour(pane, &pixels) == kFromMs / kColourMs; },
          kTypistWaitMs))
          << "the picture shows "
          << tarvel::test::ColourName(tarvel::test::ShownColour(pane, &pixels))
          << ", not the colour at " << kFromMs << " ms";
    }
    // Where the sound was heard, and when: at first where it stands.
    std::vector<std::pair<Clock::time_point, int64_t>> heard = {{Clock::now(), kFromMs}};
    EXPECT_EQ(0, RunProgram({"xdotool", "keydown", "F7"}).exitStatus);
    const auto release = Clock::now() + std::chrono::seconds(4);
    int seen = 0;
    std::optional<Clock::time_point> woundFrom;
    // The pane is looked at (in both dictations, so that both holds are alike) until shortly
    // before the release, whose time no look may delay.
    // The window's thread paints only between the looks (this thread is the program's main one):
    // a picture handed over during a look is seen a look later.
    Clock::duration painted = Clock::duration::zero();
    while (Clock::now() < release - std::chrono::milliseconds(600)) {
      const Clock::time_point loop = Clock::now();
      RunLoopFor(20);
      if (window.transportState != kStateRewindFromStopped) {
        heard.emplace_back(Clock::now(), kFromMs);  // the wind has not started: it stands
        continue;
      }
      if (!woundFrom)
        woundFrom = Clock::now();
      heard.emplace_back(Clock::now(), heardMs());
      const Clock::time_point look = Clock::now();
      const int shown = tarvel::test::ShownColour(pane, &pixels);
      heard.emplace_back(Clock::now(), heardMs());
      const Clock::duration unpainted = std::exchange(painted, Clock::now() - loop);
      if (!video || shown < 0)
        continue;
      ++seen;
      // The colour's span meets the positions the sound was heard at in the last half second
      // (and the last look, which held the paints up).
      int64_t earliest = heard.back().second, latest = earliest;
      for (const auto& [when, ms] : heard) {
        if (when >= look - std::chrono::milliseconds(kLagMs) - unpainted) {
          earliest = std::min(earliest, ms);
          latest = std::max(latest, ms);
        }
      }
      EXPECT_TRUE(int64_t{shown + 1} * kColourMs > earliest - kSlackMs &&
                  int64_t{shown} * kColourMs <= latest + kSlackMs)
          << "in the last " << kLagMs << " ms the sound was heard at " << latest << " to "
          << earliest << " ms, the picture showed " << tarvel::test::ColourName(shown) << " ("
          << shown * kColourMs << " to " << (shown + 1) * kColourMs << " ms)";
    }
    RunLoopFor(static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(release - Clock::now()).count()));
    // The hold is weighed up to the release the test sent: how long the stop then takes to be
    // seen here is the test's own latency, not the wind's.
    const Clock::time_point woundTo = Clock::now();
    EXPECT_EQ(0, RunProgram({"xdotool", "keyup", "F7"}).exitStatus);
    EXPECT_TRUE(RunLoopUntil(
        [&] {
          return window.transportState == kStateStopped && !program.Playing() &&
                 !(window.videoPreview && window.videoPreview->IsRunning());
        },
        kTypistWaitMs))
        << "the release ends the wind";
    if (video) {
      EXPECT_GT(seen, 0) << "the picture showed the clip during the wind";
    }
    EXPECT_TRUE(woundFrom) << "the key started a wind";
    return {kFromMs - window.position,
            woundFrom ? std::chrono::duration<double>(woundTo - *woundFrom).count() : 0};
  };
  // How far a wind of `seconds` goes as it ramps from 1.5 to 8 times in 6 s, in ms: the test's keys
  // reach the program a little sooner or later each time, so that each wind is weighed by its own
  // length.
  auto ramped = [](double seconds) {
    return 1000 * (1.5 * seconds + (8.0 - 1.5) / 6.0 / 2.0 * seconds * seconds);
  };
  const Wind sound = windBack(Picture::kNone);
  EXPECT_GT(sound.woundMs, 8000) << "the sound dictation's wind ramps up";
  const double soundShare = sound.woundMs / ramped(sound.heldSeconds);
  for (const Picture picture : {Picture::kPane, Picture::kPreview}) {
    const Wind video = windBack(picture);
    const double videoShare = video.woundMs / ramped(video.heldSeconds);
    std::printf("%s: wound %lld ms in %.2f s (the sound dictation %lld ms in %.2f s)\n",
                picture == Picture::kPane ? "pane" : "preview",
                static_cast<long long>(video.woundMs), video.heldSeconds,
                static_cast<long long>(sound.woundMs), sound.heldSeconds);
    EXPECT_NEAR(videoShare, soundShare, soundShare / 10)
        << "the video dictation wound back " << video.woundMs << " ms in " << video.heldSeconds
        << " s in the " << (picture == Picture::kPane ? "pane" : "preview")
        << ", the sound dictation " << sound.woundMs << " ms in " << sound.heldSeconds << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(Clips,
                         X11VideoWindProgramTest,
                         ::testing::Values("clip.mp4", "clip.mpg"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(5);
                         });

}  // namespace
