// The built program's message boxes on the test's X server, without a window manager and under
// openbox (which honours transient windows): a box stands above every window it blocks, a click
// on one of those brings the box back on top with the keyboard, Ctrl+Q quits through a box that
// only tells but not through a dialog beneath it, a box that only tells closes by Escape and by
// its close box, and a report that comes while a menu is open closes the menu before its box
// shows (a report's box waits until the typist pauses).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_program_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"
#include "tests/x11/x11_window_checks.h"

// Xlib's macros (None, Status, Bool) come after the headers above; the file compiles on its own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::WindowGeometry;

constexpr int kBoxWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr char kMainWindow[] = "Tarvel Transcription$";
constexpr char kSettings[] = "^Tarvel Settings$";
constexpr char kErrorBoxCaption[] = "Tarvel encountered a problem";
constexpr int kAlertWidthPx = 420;

// The ids of the visible windows (a window manager's frames included).
std::set<std::string> VisibleWindowIds() {
  std::istringstream ids(RunProgram({"xdotool", "search", "--onlyvisible", "--name", ".*"}).output);
  std::set<std::string> found;
  for (std::string id; std::getline(ids, id);)
    found.insert(id);
  return found;
}

bool Contains(const WindowGeometry& area, int x, int y) {
  return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

// A connection of the test's own to the server, for what xdotool does not tell: a window's size,
// name and WM_TRANSIENT_FOR.
class Server {
 public:
  Server() : display_(XOpenDisplay(nullptr)) {}
  ~Server() {
    if (display_)
      XCloseDisplay(display_);
  }
  bool Open() const { return display_ != nullptr; }

  // The program's visible window as wide as a message box; 0 while none shows.
  ::Window ProgramAlert() {
    std::istringstream ids(
        RunProgram({"xdotool", "search", "--onlyvisible", "--class", "Tarvel"}).output);
    for (std::string id; std::getline(ids, id);) {
      const ::Window window = std::strtoul(id.c_str(), nullptr, 10);
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_, window, &attributes) && attributes.width == kAlertWidthPx)
        return window;
    }
    return 0;
  }

  // The window's _NET_WM_NAME.
  std::string Name(::Window window) {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0, 256,
                           False, XInternAtom(display_, "UTF8_STRING", False), &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 8)
      name.assign(reinterpret_cast<char*>(data), count);
    if (data)
      XFree(data);
    return name;
  }

  ::Window TransientFor(::Window window) {
    ::Window parent = 0;
    return XGetTransientForHint(display_, window, &parent) ? parent : 0;
  }

 private:
  Display* display_;
};

// The built program on the test's own server, under openbox when the parameter asks for it.
class X11ModalBoxProgramTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    ASSERT_TRUE(server_.Open());
    if (GetParam()) {
      if (!tarvel::test::OnPath("openbox"))
        GTEST_SKIP() << "openbox is not installed (scripts/deps.sh test installs it)";
      ASSERT_TRUE(tarvel::test::StartOpenbox(&windowManager_, kBoxWaitMs));
    }
    setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
    tarvel::test::SkipSetupWizardForTesting();
    program_.pid = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
    ASSERT_GT(program_.pid, 0);
    ASSERT_TRUE(RunLoopUntil([&] { return tarvel::test::FindVisibleWindow(kMainWindow, &main_); },
                             kBoxWaitMs))
        << "the main window did not show";
    ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kMainWindow, kBoxWaitMs));
  }

  // A second start hands the running program a file it cannot load, named `name` and so long
  // that the report naming it gets an error box, not only the info bar. The typist has just
  // worked (a key, a click, a dialog or menu open): the box comes once the typist has paused for
  // 10 s. A report's text that a box showed is not boxed again for a while: each box wants a file
  // of its own.
  void Report(const char* name) {
    // The name comes first: a box's text is told apart from the last one by its first 259 bytes.
    const std::string stem = std::string(name).substr(0, std::strlen(name) - 4);
    const std::string bad = tarvel::test::TempPath(stem + std::string(200, '_') + ".wav");
    tarvel::test::WriteFileText(bad, "not a sound");
    ASSERT_EQ(0, RunProgram({tarvel::test::ProgramPath(), bad}, kBoxWaitMs).exitStatus);
  }

  // Waits for the error box (the program's window as wide as a message box) with the keyboard; its
  // X id (0 on failure, which the test reports). It names its caption.
  ::Window WaitForErrorBox() {
    ::Window box = 0;
    EXPECT_TRUE(RunLoopUntil([&] { return (box = server_.ProgramAlert()) != 0; }, kBoxWaitMs))
        << "no box shows; " << tarvel::test::KeyboardFocusReport();
    EXPECT_TRUE(RunLoopUntil([] { return tarvel::test::AlertHasKeyboardFocus(); }, kBoxWaitMs))
        << "the box takes the keyboard; " << tarvel::test::KeyboardFocusReport();
    EXPECT_EQ(kErrorBoxCaption, server_.Name(box));
    return box;
  }

  // Ctrl+Q, typed into the main window, ends the program.
  void Quit() {
    ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kMainWindow, kBoxWaitMs));
    ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+q"}).exitStatus);
    EXPECT_TRUE(tarvel::test::WaitForProgramExit(program_.pid, kBoxWaitMs))
        << "Ctrl+Q did not end the program";
    program_.pid = 0;
  }

  Server server_;
  tarvel::test::ProgramStopper windowManager_;
  tarvel::test::ProgramStopper program_;
  WindowGeometry main_;
};

// A box that comes while the settings run stands above them (it is transient for them); a click on
// the settings brings it back on top with the keyboard. Ctrl+Q typed into the main window then
// reaches the box, which only tells, but the settings beneath it refuse a quit as they do alone:
// the box and the settings stay. Once both are closed, Ctrl+Q quits.
TEST_P(X11ModalBoxProgramTest, ABoxStaysAboveTheWindowsItBlocksAndCtrlQKeepsTheSettingsBeneathIt) {
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+comma"}).exitStatus);
  ::Window settings = 0;
  ASSERT_TRUE(RunLoopUntil(
      [&] { return (settings = tarvel::test::VisibleWindowId(kSettings)) != 0; }, kBoxWaitMs))
      << "the settings did not show";
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kSettings, kBoxWaitMs));
  Report("not a sound.wav");
  const ::Window box = WaitForErrorBox();
  ASSERT_NE(0u, box);
  const ::Window mainWindow = tarvel::test::VisibleWindowId(kMainWindow);
  EXPECT_EQ(settings, server_.TransientFor(box)) << "transient for the window it blocks";
  EXPECT_TRUE(tarvel::test::StacksAbove(box, settings));
  EXPECT_TRUE(tarvel::test::StacksAbove(box, mainWindow));

  WindowGeometry boxArea, settingsArea;
  ASSERT_TRUE(tarvel::test::WaitForAlert(&boxArea, kBoxWaitMs));
  ASSERT_TRUE(tarvel::test::FindVisibleWindow(kSettings, &settingsArea));
  // A point of the settings' content that the box leaves free.
  const int x = settingsArea.x + 40, y = settingsArea.y + settingsArea.height - 40;
  ASSERT_FALSE(Contains(boxArea, x, y));
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(x, y));
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        return tarvel::test::StacksAbove(box, settings) && tarvel::test::AlertHasKeyboardFocus();
      },
      kBoxWaitMs))
      << "the box came back on top of the settings with the keyboard; "
      << tarvel::test::KeyboardFocusReport();

  // A point of the main window that neither the settings nor the box cover. The keys typed there
  // go to the box: Ctrl+Q, then Return, which answers the box only when Ctrl+Q did not quit.
  const int mx = main_.x + 30, my = main_.y + main_.height - 30;
  ASSERT_FALSE(Contains(settingsArea, mx, my) || Contains(boxArea, mx, my));
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", std::to_string(mx), std::to_string(my), "click",
                           "1", "key", "ctrl+q", "key", "Return"})
                   .exitStatus);
  EXPECT_TRUE(RunLoopUntil([] { return !tarvel::test::AlertShows(); }, kBoxWaitMs))
      << "Return did not answer the box";
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kSettings, kBoxWaitMs))
      << "the settings went with the box on Ctrl+Q";
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Escape"}).exitStatus);
  Quit();
}

// A box of one button only tells: Escape closes it, its title bar's close box shows enabled and
// closes it, and under a window manager so does the manager's close (Alt+F4).
TEST_P(X11ModalBoxProgramTest, EscapeAndTheCloseBoxCloseABoxThatOnlyTells) {
  // A report's box shows, `close` is done to it, and the box goes.
  auto closeBy = [&](const char* way, const std::function<void(const WindowGeometry&)>& close) {
    Report((std::string(way) + ".wav").c_str());
    ASSERT_NE(0u, WaitForErrorBox());
    WindowGeometry box;
    ASSERT_TRUE(tarvel::test::WaitForAlert(&box, kBoxWaitMs));
    close(box);
    EXPECT_TRUE(RunLoopUntil([] { return !tarvel::test::AlertShows(); }, kBoxWaitMs))
        << way << " did not close the box";
  };
  auto key = [](const char* name) {
    return [name](const WindowGeometry&) {
      ASSERT_EQ(0, RunProgram({"xdotool", "key", name}).exitStatus);
    };
  };
  closeBy("Escape", key("Escape"));
  closeBy("the close box", [](const WindowGeometry& box) {
    gfx::Point close;
    ASSERT_TRUE(RunLoopUntil([&] { return tarvel::test::CloseBoxCentre(box, &close); }, kBoxWaitMs))
        << "the box's close box is not drawn enabled";
    ASSERT_TRUE(tarvel::test::ClickAtRootPixel(close.x, close.y));
  });
  if (GetParam())
    closeBy("Alt+F4", key("alt+F4"));
  Quit();
}

// The File menu is open when a report comes: once the typist has paused, the menu closes, the box
// shows with the keyboard and Return answers it; the program then answers Ctrl+Q.
TEST_P(X11ModalBoxProgramTest, AReportWhileAMenuIsOpenClosesTheMenuBeforeItsBox) {
  const std::set<std::string> before = VisibleWindowIds();
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(main_.x + 85, main_.y + 39)) << "File";
  std::set<std::string> menu;
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        menu.clear();
        for (const std::string& id : VisibleWindowIds())
          if (!before.count(id))
            menu.insert(id);
        return !menu.empty();
      },
      kBoxWaitMs))
      << "the File menu did not open";
  Report("not a sound.wav");
  ASSERT_NE(0u, WaitForErrorBox());
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        const std::set<std::string> shown = VisibleWindowIds();
        return std::none_of(menu.begin(), menu.end(),
                            [&](const std::string& id) { return shown.count(id) != 0; });
      },
      kBoxWaitMs))
      << "the menu stayed open beside the box";
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Return"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([] { return !tarvel::test::AlertShows(); }, kBoxWaitMs))
      << "Return did not answer the box";
  Quit();
}

// A first start on a desktop where nothing opens pages: the notice that the thanks page could not
// be opened stands with the keyboard. It only tells, so Ctrl+Q closes it and quits.
TEST(X11NoticeBoxProgramTest, CtrlQQuitsThroughANoticeThatOnlyTells) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const tarvel::test::RecordingProgram opener("xdg-open", true, false,
                                              "echo 'xdg-open: no method available' >&2; exit 3");
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  tarvel::test::ProgramStopper program{tarvel::test::StartProgram({tarvel::test::ProgramPath()})};
  ASSERT_GT(program.pid, 0);
  EXPECT_NE(std::string::npos, opener.WaitForArguments(kBoxWaitMs).find("/software/thanks.html"));
  WindowGeometry notice;
  ASSERT_TRUE(tarvel::test::WaitForAlert(&notice, kBoxWaitMs)) << "no notice of the thanks page";
  ASSERT_TRUE(RunLoopUntil([] { return tarvel::test::AlertHasKeyboardFocus(); }, kBoxWaitMs))
      << "the notice takes the keyboard; " << tarvel::test::KeyboardFocusReport();
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+q"}).exitStatus);
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(program.pid, kBoxWaitMs))
      << "Ctrl+Q over the notice did not end the program";
  program.pid = 0;
}

INSTANTIATE_TEST_SUITE_P(WindowManagers,
                         X11ModalBoxProgramTest,
                         ::testing::Values(false, true),
                         tarvel::test::WindowManagerName);

}  // namespace
