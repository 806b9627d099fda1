// The built program's pop-up menus on the test's X server, without a window manager and under
// openbox: the word-template menu, opened by its button of the small toolbar, closes on a press
// anywhere outside it (the title of the menu strip, the program's own title bar, the desktop) and
// on Escape, also while the Play hot key is or was held; a click on a title of the menu strip then
// opens that title's menu as usual, and the program goes on answering. The strip's menus open
// from the keyboard (F10, Ctrl+F2, Alt and a title's letter, Alt alone), Left and Right move along
// the strip, and while a menu is open every key goes to it: the list of dictations stays as it
// was, wherever the keyboard focus went and whoever unmapped the menu's window for a while, and
// the menu closes when its window is minimised.

// gtest names things that Xlib, which the measures bring in, defines as macros: it comes first.
#include <gtest/gtest.h>

#include "tests/x11/x11_program_measures.h"

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"
#include "tests/x11/x11_window_checks.h"

// Xlib's macros (None, Status) last, after the headers that use those names.
#include <X11/Xlib.h>

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::ShownMenus;
using tarvel::test::WindowGeometry;

constexpr int kWaitMs = 120000;  // a sanitizer build starting on a busy machine
// A menu that opens or closes: the program answers a click at once, 30 s is a hang on any machine.
constexpr int kAnswerMs = 30000;
constexpr char kMainWindow[] = "Tarvel Transcription$";
constexpr int kTemplateButtonId = 900;  // "Create wordprocessor document"
// "File" on the menu strip, from the program window's top-left corner (its own title bar above).
constexpr int kFileX = 85, kFileY = 39;

// Waits for a menu that `before` did not show; its id, or empty when none opened in time.
std::string WaitForNewMenu(const std::set<std::string>& before, int timeoutMs) {
  std::string opened;
  RunLoopUntil(
      [&] {
        for (const std::string& id : ShownMenus())
          if (!before.count(id))
            opened = id;
        return !opened.empty();
      },
      timeoutMs);
  return opened;
}

// The pop-up windows (menus and tips) shown now that `before` did not show, with their places, for
// a failure's message.
std::string NewMenusReport(const std::set<std::string>& before) {
  std::string report = "pop-up windows besides those before:";
  for (const std::string& id : ShownMenus())
    if (!before.count(id))
      report += " " + id + " (" + RunProgram({"xdotool", "getwindowgeometry", id}).output + ")";
  return report;
}

// Whether every pop-up window shown now was shown before (one of those may have gone since).
bool NoMenuBesides(const std::set<std::string>& before) {
  const std::set<std::string> now = ShownMenus();
  return std::includes(before.begin(), before.end(), now.begin(), now.end());
}

bool MenuGone(const std::string& id) {
  return !ShownMenus().count(id);
}

// The left edge of a window on the screen, in root pixels; -1 when it is not found.
int LeftOfWindow(const std::string& id) {
  const std::string out = RunProgram({"xdotool", "getwindowgeometry", id}).output;
  const size_t at = out.find("Position: ");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 10);
}

// The top screen row of the list's selected row: the first row of the screen with a long run of
// the selection's light blue; -1 when no row shows selected.
int SelectedRowTop() {
  const tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  for (int y = 0; y < shot.height; ++y) {
    int run = 0;
    for (int x = 0; x < shot.width; ++x) {
      const unsigned char* rgb = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
      const bool blue = std::abs(rgb[0] - 179) <= 2 && std::abs(rgb[1] - 214) <= 2 && rgb[2] >= 253;
      run = blue ? run + 1 : 0;
      if (run > 200)
        return y;
    }
  }
  return -1;
}

bool Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv).exitStatus == 0;
}

class X11PopupMenuProgramTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    if (GetParam()) {
      if (!tarvel::test::OnPath("openbox"))
        GTEST_SKIP() << "openbox is not installed (scripts/deps.sh test installs it)";
      ASSERT_TRUE(tarvel::test::StartOpenbox(&windowManager_, kWaitMs));
    }
    // One word template, as the first start sets it up: its button shows a menu of it.
    SettingsRegistry::SetUserString("Settings", "UseWordProc", "1");
    SettingsRegistry::SetUserString("Settings", "WordCount", "1");
    SettingsRegistry::SetUserString("Settings", "Word0",
                                    tarvel::test::TempPath("Template.doc").c_str());
    std::string letter, capture;
    // Three dictations: keys that reached the list would select another one.
    program_.pid = tarvel::test::StartProgramOnToneDictation(tarvel::test::ProgramPath(), &letter,
                                                             &capture, /*dictations=*/3);
    ASSERT_GT(program_.pid, 0);
    ASSERT_TRUE(
        RunLoopUntil([&] { return tarvel::test::FindVisibleWindow(kMainWindow, &main_); }, kWaitMs))
        << "the main window did not show";
    ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kMainWindow, kWaitMs));
    // The template button acts on the one selected dictation.
    EXPECT_TRUE(RunLoopUntil(tarvel::test::ARowShowsSelected, kWaitMs))
        << "the dictation is the selected row";
    templateButton_ = tarvel::test::SmallToolbarButtonOffset(main_.width, kTemplateButtonId);
    // Where the window stands now (a window manager may have moved it into its frame); looked for
    // until found, as a single look may fall between two of its titles.
    ASSERT_TRUE(
        RunLoopUntil([&] { return tarvel::test::FindVisibleWindow(kMainWindow, &main_); }, kWaitMs))
        << "the main window is no longer shown; " << tarvel::test::KeyboardFocusReport();
    // The pointer waits on the desktop, where it rests over no view of the program: a tip that
    // showed where an earlier test left it goes, and none comes to cover the list or to count
    // among the menus that open and close.
    const gfx::Point desktop = Desktop();
    ASSERT_TRUE(Xdotool({"mousemove", std::to_string(static_cast<int>(desktop.x)),
                         std::to_string(static_cast<int>(desktop.y))}));
    ASSERT_TRUE(RunLoopUntil([] { return ShownMenus().empty(); }, kWaitMs))
        << "a tip stayed after the pointer left the window; " << NewMenusReport({});
  }

  // Clicks the template button until its menu shows (the button is enabled once the dictation has
  // loaded); the menu's X id, empty when none showed.
  std::string OpenTemplateMenu() {
    const std::set<std::string> before = ShownMenus();
    std::string opened;
    RunLoopUntil(
        [&] {
          if (!tarvel::test::ClickAtRootPixel(main_.x + templateButton_.x,
                                              main_.y + templateButton_.y))
            return false;
          opened = WaitForNewMenu(before, 3000);
          return !opened.empty();
        },
        kWaitMs);
    return opened;
  }

  // A point of the screen outside the program's window (the desktop, or openbox's root).
  gfx::Point Desktop() const {
    constexpr int kScreenWidth = 1920;  // tests/x11/run.sh's server
    if (main_.x + main_.width + 40 < kScreenWidth)
      return {double(main_.x + main_.width + 20), double(main_.y + main_.height / 2)};
    return {double(main_.x + main_.width / 2), double(main_.y + main_.height + 20)};
  }

  tarvel::test::ProgramStopper windowManager_;
  tarvel::test::ProgramStopper program_;
  WindowGeometry main_;
  gfx::Point templateButton_;
};

// The pop-up is opened, then each way out in turn: the menu must go, and where the press fell on
// a title of the menu strip, that title's menu opens (and Escape closes it).
TEST_P(X11PopupMenuProgramTest, APressOutsideOrEscapeClosesThePopUpAndTheMenuStripStillOpens) {
  const gfx::Point file{double(main_.x + kFileX), double(main_.y + kFileY)};
  const gfx::Point titleBar{double(main_.x + main_.width / 2), double(main_.y + 10)};
  const gfx::Point desktop = Desktop();
  const auto click = [](gfx::Point p) { return tarvel::test::ClickAtRootPixel(p.x, p.y); };
  // The Play hot key held for a while (the program then holds the keyboard grab it holds while a
  // hot key is down).
  const auto holdPlay = [] {
    if (!Xdotool({"keydown", "F9"}))
      return false;
    tarvel::test::RunLoopFor(1500);
    return Xdotool({"keyup", "F9"});
  };
  struct Way {
    const char* what;
    std::function<bool()> act;
    bool opensFile;
  };
  const std::vector<Way> ways = {
      {"a click on File of the menu strip after F9 was held",
       [&] { return holdPlay() && click(file); }, true},
      {"a click on File of the menu strip while F9 is held",
       [&] {
         return Xdotool({"keydown", "F9"}) && click(file) && Xdotool({"keyup", "F9"});
       },
       true},
      {"a click on the program's title bar", [&] { return click(titleBar); }, false},
      {"a click on the desktop", [&] { return click(desktop); }, false},
      {"Escape after F9 was held",
       [&] {
         return holdPlay() && Xdotool({"key", "Escape"});
       },
       false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    const std::string popUp = OpenTemplateMenu();
    ASSERT_FALSE(popUp.empty()) << "the template menu did not open; "
                                << tarvel::test::KeyboardFocusReport();
    const std::set<std::string> before = ShownMenus();
    ASSERT_TRUE(way.act());
    if (!RunLoopUntil([&] { return MenuGone(popUp); }, kAnswerMs)) {
      ADD_FAILURE() << "the template menu stayed open";
      tarvel::test::SaveScreenshot("popup-menu-stayed.png");
      ASSERT_TRUE(Xdotool({"key", "Escape"}));
      ASSERT_TRUE(RunLoopUntil([&] { return MenuGone(popUp); }, kAnswerMs))
          << "not even Escape closed the template menu";
      continue;
    }
    if (way.opensFile) {
      const std::string fileMenu = WaitForNewMenu(before, kAnswerMs);
      ASSERT_FALSE(fileMenu.empty()) << "the click on File opened no menu";
      ASSERT_TRUE(Xdotool({"key", "Escape"}));
      EXPECT_TRUE(RunLoopUntil([&] { return MenuGone(fileMenu); }, kAnswerMs))
          << "Escape left the File menu open";
    }
  }
  // The program still answers: Ctrl+Q ends it.
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kMainWindow, kWaitMs));
  ASSERT_TRUE(Xdotool({"key", "ctrl+q"}));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(program_.pid, kWaitMs))
      << "Ctrl+Q did not end the program";
  program_.pid = 0;
}

// A click and each key open a menu of the strip: the first one, or the one whose title has the
// letter (File after the first); Right and Left move along the strip, Up and Down go to the menu
// and not to the list behind it, and Escape closes it.
TEST_P(X11PopupMenuProgramTest, TheKeyboardOpensTheStripsMenusAndTheOpenMenuTakesEveryKey) {
  const int firstLeft = main_.x + 4, fileLeft = main_.x + kFileX;  // the File title's middle
  struct Way {
    const char* what;
    std::function<bool()> open;
    bool opensFile;
  };
  const std::vector<Way> ways = {
      {"a click on File",
       [&] { return tarvel::test::ClickAtRootPixel(fileLeft, main_.y + kFileY); }, true},
      {"F10",
       [] {
         return Xdotool({"key", "F10"});
       },
       false},
      {"Ctrl+F2",
       [] {
         return Xdotool({"key", "ctrl+F2"});
       },
       false},
      {"Alt+F",
       [] {
         return Xdotool({"key", "alt+f"});
       },
       true},
      {"Alt pressed and released",
       [] {
         return Xdotool({"key", "Alt_L"});
       },
       false},
  };
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kMainWindow, kWaitMs));
  const int selectedBefore = SelectedRowTop();
  ASSERT_GE(selectedBefore, 0) << "no row of the list shows selected";
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    const std::set<std::string> before = ShownMenus();
    ASSERT_TRUE(way.open());
    const std::string opened = WaitForNewMenu(before, kAnswerMs);
    ASSERT_FALSE(opened.empty()) << "no menu opened";
    const int left = LeftOfWindow(opened);
    if (way.opensFile) {
      EXPECT_LT(left, fileLeft) << "the File menu opens below its title";
      EXPECT_GT(left, firstLeft + 20) << "the File menu, not the first one";
    } else {
      EXPECT_LT(left, firstLeft + 20) << "the strip's first menu";
    }
    // Up and Down move in the menu only: the list keeps its selection.
    ASSERT_TRUE(Xdotool({"key", "Down", "Down", "Up"}));
    // Right moves on to the next title's menu, Left back.
    ASSERT_TRUE(Xdotool({"key", "Right"}));
    // A menu besides the one open (which may stand until the program has read the key).
    std::set<std::string> beforeRight = before;
    beforeRight.insert(opened);
    const std::string next = WaitForNewMenu(beforeRight, kAnswerMs);
    std::string shown = next;
    if (next.empty()) {
      ADD_FAILURE() << "Right did not move on to the next menu";
    } else {
      EXPECT_GT(LeftOfWindow(next), left) << "the next title's menu";
      EXPECT_TRUE(RunLoopUntil([&] { return MenuGone(opened); }, kAnswerMs))
          << "the menu that Right left stayed open";
      const std::set<std::string> beforeLeft = ShownMenus();
      ASSERT_TRUE(Xdotool({"key", "Left"}));
      shown = WaitForNewMenu(beforeLeft, kAnswerMs);
      EXPECT_FALSE(shown.empty()) << "Left opened no menu";
      EXPECT_EQ(LeftOfWindow(shown), left) << "Left went back to the menu before";
    }
    ASSERT_TRUE(Xdotool({"key", "Escape"}));
    if (!RunLoopUntil([&] { return NoMenuBesides(before); }, kAnswerMs)) {
      ADD_FAILURE() << "Escape left the menu open; " << NewMenusReport(before) << "; "
                    << tarvel::test::KeyboardFocusReport();
      tarvel::test::SaveScreenshot("menu-left-open.png");
    }
    ASSERT_TRUE(tarvel::test::WaitForStillPicture());
    EXPECT_EQ(SelectedRowTop(), selectedBefore) << "the list's selection moved";
  }
}

// A small window of this test's own connection, far from the pointer, that takes the keyboard focus
// away from the program and tells whether another client holds the pointer; it goes with the
// connection.
class OtherClient {
 public:
  OtherClient() : display_(XOpenDisplay(nullptr)) {
    if (!display_)
      return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    window_ =
        XCreateWindow(display_, DefaultRootWindow(display_), 0, 1060, 20, 20, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(display_, window_);
    XSync(display_, False);
  }
  ~OtherClient() {
    if (display_)
      XCloseDisplay(display_);
  }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;

  Display* XDisplay() const { return display_; }
  void TakeFocus() {
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
  }
  // Whether another client holds the pointer grabbed: a grab of this connection is refused.
  bool PointerHeldElsewhere() {
    const int result = XGrabPointer(display_, window_, False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    if (result == GrabSuccess)
      XUngrabPointer(display_, CurrentTime);
    XSync(display_, False);
    return result == AlreadyGrabbed;
  }
  // Whether another client holds the keyboard grabbed, as above.
  bool KeyboardHeldElsewhere() {
    const int result =
        XGrabKeyboard(display_, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (result == GrabSuccess)
      XUngrabKeyboard(display_, CurrentTime);
    XSync(display_, False);
    return result == AlreadyGrabbed;
  }

 private:
  Display* display_;
  ::Window window_ = 0;
};

// A menu left open goes when its window is minimised (under a window manager), and Escape closes
// one wherever the keyboard focus went (here a window of this test's own).
TEST_P(X11PopupMenuProgramTest, AnOpenMenuClosesOnEscapeWhereverTheFocusIsAndWithItsWindow) {
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kMainWindow, kWaitMs));
  OtherClient elsewhere;
  ASSERT_NE(elsewhere.XDisplay(), nullptr);

  std::set<std::string> before = ShownMenus();
  ASSERT_TRUE(Xdotool({"key", "F10"}));
  std::string opened = WaitForNewMenu(before, kAnswerMs);
  ASSERT_FALSE(opened.empty()) << "F10 opened no menu";
  elsewhere.TakeFocus();
  ASSERT_TRUE(Xdotool({"key", "Escape"}));
  EXPECT_TRUE(RunLoopUntil([&] { return MenuGone(opened); }, kAnswerMs))
      << "Escape with the focus elsewhere left the menu open";

  if (!GetParam())
    return;  // only a window manager minimises a window
  const std::string mainId =
      RunProgram({"xdotool", "search", "--onlyvisible", "--name", kMainWindow}).output;
  ASSERT_FALSE(mainId.empty());
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        return Xdotool({"windowactivate", "--sync", mainId.substr(0, mainId.find('\n'))}) &&
               tarvel::test::HasKeyboardFocus(kMainWindow);
      },
      kWaitMs))
      << tarvel::test::KeyboardFocusReport();
  before = ShownMenus();
  ASSERT_TRUE(Xdotool({"key", "F10"}));
  opened = WaitForNewMenu(before, kAnswerMs);
  ASSERT_FALSE(opened.empty()) << "F10 opened no menu";
  ASSERT_TRUE(Xdotool({"windowminimize", mainId.substr(0, mainId.find('\n'))}));
  EXPECT_TRUE(RunLoopUntil([&] { return MenuGone(opened); }, kAnswerMs))
      << "the menu stayed open over its minimised window";
}

// The X server ends a keyboard grab whose window stops being viewable. Here another client unmaps
// the open menu's window (and maps it again, or leaves it unmapped) while the keyboard focus is
// on a window of its own: the menu is back on the screen, holds the keyboard again, and Escape,
// which only that grab brings to the program, closes it.
TEST_P(X11PopupMenuProgramTest, AnOpenMenuTakesTheKeyboardAgainWhenItsWindowWasUnmapped) {
  OtherClient elsewhere;
  ASSERT_NE(elsewhere.XDisplay(), nullptr);
  struct Way {
    const char* what;
    bool mapsAgain;
  };
  const Way ways[] = {
      {"the menu's window unmapped and mapped again by another client", true},
      {"the menu's window unmapped by another client", false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    const std::set<std::string> before = ShownMenus();
    ASSERT_TRUE(tarvel::test::ClickAtRootPixel(main_.x + kFileX, main_.y + kFileY));
    const std::string opened = WaitForNewMenu(before, kAnswerMs);
    ASSERT_FALSE(opened.empty()) << "a click on File opened no menu";
    ASSERT_TRUE(RunLoopUntil([&] { return elsewhere.KeyboardHeldElsewhere(); }, kAnswerMs))
        << "the open menu does not hold the keyboard";
    elsewhere.TakeFocus();
    const ::Window menu = std::stoul(opened);
    XUnmapWindow(elsewhere.XDisplay(), menu);
    if (way.mapsAgain)
      XMapWindow(elsewhere.XDisplay(), menu);
    XSync(elsewhere.XDisplay(), False);
    ASSERT_TRUE(RunLoopUntil([&] { return ShownMenus().count(opened) == 1; }, kAnswerMs))
        << "the open menu did not come back on the screen";
    ASSERT_TRUE(RunLoopUntil([&] { return elsewhere.KeyboardHeldElsewhere(); }, kAnswerMs))
        << "the open menu did not take the keyboard again";
    ASSERT_TRUE(Xdotool({"key", "Escape"}));
    ASSERT_TRUE(RunLoopUntil([&] { return MenuGone(opened); }, kAnswerMs))
        << "Escape left the menu open";
  }
}

// Alt held while the window manager drags the window (its Alt+drag takes the press) is no tap of
// Alt alone: its release opens no menu, and the list takes the next key.
TEST_P(X11PopupMenuProgramTest, AltHeldThroughTheWindowManagersDragOpensNoMenu) {
  if (!GetParam())
    GTEST_SKIP() << "a window manager's drag";
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kMainWindow, kWaitMs));
  const std::set<std::string> before = ShownMenus();
  const WindowGeometry from = main_;
  const int selectedBefore = SelectedRowTop();
  ASSERT_GE(selectedBefore, 0) << "no row of the list shows selected";
  const std::string x = std::to_string(from.x + from.width / 2);
  const std::string y = std::to_string(from.y + from.height / 2);
  const std::string x2 = std::to_string(from.x + from.width / 2 + 60);
  OtherClient probe;
  ASSERT_NE(probe.XDisplay(), nullptr);
  ASSERT_TRUE(Xdotool({"mousemove", x, y, "keydown", "Alt_L", "mousedown", "1"}));
  const bool grabbed = RunLoopUntil([&] { return probe.PointerHeldElsewhere(); }, kWaitMs);
  // The pointer goes on down a pixel at a time until the window follows it.
  WindowGeometry now;
  int step = 0;
  const bool dragged = RunLoopUntil(
      [&] {
        ++step;
        return Xdotool({"mousemove", x2, std::to_string(from.y + from.height / 2 + 40 + step)}) &&
               tarvel::test::FindVisibleWindow(kMainWindow, &now) &&
               (now.x != from.x || now.y != from.y);
      },
      kWaitMs);
  ASSERT_TRUE(Xdotool({"mouseup", "1", "keyup", "Alt_L"}));
  ASSERT_TRUE(grabbed) << "openbox did not take the pointer for its Alt+drag";
  ASSERT_TRUE(dragged) << "openbox's Alt+drag did not move the window";
  // Openbox holds the pointer and the keyboard for its move until it has read the release (a key
  // before that goes to the move, not to the program).
  ASSERT_TRUE(RunLoopUntil(
      [&] { return !probe.PointerHeldElsewhere() && !probe.KeyboardHeldElsewhere(); }, kWaitMs))
      << "openbox kept the pointer or the keyboard after its move";
  ASSERT_TRUE(Xdotool({"key", "Down"}));
  // The selected row's place in the window, which the drag moved.
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        return tarvel::test::FindVisibleWindow(kMainWindow, &now) &&
               SelectedRowTop() - now.y != selectedBefore - from.y;
      },
      kAnswerMs))
      << "the list did not take Down after Alt's release; the selected row at " << SelectedRowTop()
      << " in a window at " << now.y << ", before at " << selectedBefore << " in one at " << from.y
      << "; " << NewMenusReport(before) << "; " << tarvel::test::KeyboardFocusReport();
  EXPECT_TRUE(NoMenuBesides(before))
      << "Alt's release after the drag opened a menu; " << NewMenusReport(before);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers,
                         X11PopupMenuProgramTest,
                         ::testing::Values(false, true),
                         tarvel::test::WindowManagerName);

}  // namespace
