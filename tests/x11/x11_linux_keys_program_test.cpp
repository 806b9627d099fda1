// The program's keys as on a Linux desktop: the built `tarvel` runs on the test's X server, and
// xdotool presses Ctrl+, (Settings...) and Ctrl+Q (Quit) like a user. The settings window opens
// without a menu strip of its own while the main window keeps its strip. Under a window manager,
// Ctrl+W and Ctrl+H iconify the main window, which stays in the taskbar.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/x11/x11_connection.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

// Xlib's macros (None, Status) last, after the headers that use those names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::TempPath;

constexpr int kLinuxKeysWaitMs = 120000;  // a sanitizer build starting on a busy machine

// A window manager of the least kind, on its own connection and thread: it maps what asks to be
// mapped and gives it the keyboard, iconifies a window that asks for it (WM_CHANGE_STATE) and
// restores one that asks to be active (_NET_ACTIVE_WINDOW), keeping each window's WM_STATE as a
// desktop's window manager does: Normal, Iconic, or none once withdrawn.
class TaskbarWindowManager {
 public:
  // False when the server has a window manager already or cannot be reached.
  bool Start() {
    display_ = XOpenDisplay(nullptr);
    if (!display_)
      return false;
    const ::Window root = DefaultRootWindow(display_);
    {
      appkit::X11ErrorTrap trap(display_);
      XSelectInput(display_, root, SubstructureRedirectMask | SubstructureNotifyMask);
      if (trap.Finish() != 0)
        return false;
    }
    // The check window and the supported list that tell the program a window manager runs.
    check_ = XCreateSimpleWindow(display_, root, -10, -10, 1, 1, 0, 0, 0);
    const ::Atom checkAtom = Intern("_NET_SUPPORTING_WM_CHECK");
    for (::Window on : {root, check_})
      XChangeProperty(display_, on, checkAtom, XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&check_), 1);
    ::Atom supported[] = {Intern("_NET_ACTIVE_WINDOW")};
    XChangeProperty(display_, root, Intern("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(supported), 1);
    XSync(display_, False);
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  ~TaskbarWindowManager() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    if (display_)
      XCloseDisplay(display_);
  }

 private:
  ::Atom Intern(const char* name) { return XInternAtom(display_, name, False); }
  void SetState(::Window window, long state) {
    long data[2] = {state, 0};
    const ::Atom wmState = Intern("WM_STATE");
    XChangeProperty(display_, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data), 2);
  }
  void Show(::Window window) {
    XMapWindow(display_, window);
    SetState(window, NormalState);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  }
  void Handle(XEvent& event) {
    appkit::X11ErrorTrap trap(display_);  // a window may be gone already
    switch (event.type) {
      case MapRequest:
        Show(event.xmaprequest.window);
        break;
      case ConfigureRequest: {
        const XConfigureRequestEvent& r = event.xconfigurerequest;
        XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
        XConfigureWindow(display_, r.window, static_cast<unsigned>(r.value_mask), &changes);
        break;
      }
      case ClientMessage:
        if (event.xclient.message_type == Intern("WM_CHANGE_STATE") &&
            event.xclient.data.l[0] == IconicState) {
          XUnmapWindow(display_, event.xclient.window);
          SetState(event.xclient.window, IconicState);
        } else if (event.xclient.message_type == Intern("_NET_ACTIVE_WINDOW")) {
          Show(event.xclient.window);
        }
        break;
      case UnmapNotify:
        // The client's own withdrawal comes as a synthetic notice.
        if (event.xunmap.send_event)
          XDeleteProperty(display_, event.xunmap.window, Intern("WM_STATE"));
        break;
      default:
        break;
    }
  }
  void Run() {
    pollfd connection{ConnectionNumber(display_), POLLIN, 0};
    while (!stop_) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        Handle(event);
      }
      XFlush(display_);
      (void)poll(&connection, 1, 50);
    }
  }

  Display* display_ = nullptr;
  ::Window check_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// The ICCCM state of the X window `id` as xprop reads it ("Iconic", "Normal"); empty without one.
std::string WmStateOf(const std::string& id) {
  const std::string out = RunProgram({"xprop", "-id", id, "WM_STATE"}).output;
  const std::string mark = "window state: ";
  const size_t at = out.find(mark);
  if (at == std::string::npos)
    return "";
  const size_t end = out.find('\n', at);
  return out.substr(at + mark.size(), end - at - mark.size());
}

// Waits until the child process has ended and is reaped.
bool Reaped(pid_t child) {
  int status = 0;
  return RunLoopUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, kLinuxKeysWaitMs);
}

// The height of the first visible X window whose name matches `name`; 0 when none shows.
int WindowHeight(const std::string& name) {
  tarvel::test::WindowGeometry window;
  return tarvel::test::FindVisibleWindow(name, &window) ? window.height : 0;
}

TEST(X11LinuxKeysProgramTest, CtrlCommaOpensTheSettingsAndCtrlQQuits) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const std::string wav = TempPath("letter.wav");
  ASSERT_TRUE(tarvel::test::RunSox(
      {"-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "1.5", "sine", "440"}));
  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath(), wav});
  ASSERT_GT(running, 0);
  ASSERT_TRUE(
      RunLoopUntil([] { return WindowHeight("Tarvel Transcription") > 0; }, kLinuxKeysWaitMs))
      << "the main window is on the screen";
  EXPECT_TRUE(tarvel::test::WaitForKeyboardFocus("Tarvel Transcription", kLinuxKeysWaitMs))
      << "the main window takes the keyboard";
  EXPECT_TRUE(tarvel::test::WaitForStillPicture()) << "the main window drawn";
  const int mainHeight = WindowHeight("Tarvel Transcription");

  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+comma"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([] { return WindowHeight("Tarvel Settings") > 0; }, kLinuxKeysWaitMs))
      << "Ctrl+, opens the settings";
  EXPECT_TRUE(tarvel::test::WaitForKeyboardFocus("Tarvel Settings", kLinuxKeysWaitMs))
      << "the settings take the keyboard";
  EXPECT_TRUE(tarvel::test::WaitForStillPicture()) << "the settings drawn";
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("input-dialog.png")})
                   .exitStatus);
  EXPECT_EQ(mainHeight, WindowHeight("Tarvel Transcription")) << "the main window keeps its strip";

  // Escape closes the settings; Ctrl+Q then quits the program.
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Escape"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([] { return WindowHeight("Tarvel Settings") == 0; }, kLinuxKeysWaitMs));
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+q"}).exitStatus);
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(running, kLinuxKeysWaitMs)) << "Ctrl+Q quits";
}

// On a desktop with a taskbar, Ctrl+W (Close Window) and Ctrl+H (Hide Tarvel) iconify the main
// window: it keeps its place in the taskbar (WM_STATE Iconic), and activating it there brings it
// back with the keyboard.
TEST(X11LinuxKeysProgramTest, CtrlWAndCtrlHIconifyTheMainWindowIntoTheTaskbar) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  TaskbarWindowManager manager;
  ASSERT_TRUE(manager.Start()) << "the server has a window manager already";
  const std::string wav = TempPath("letter.wav");
  ASSERT_TRUE(tarvel::test::RunSox(
      {"-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "1.5", "sine", "440"}));
  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath(), wav});
  ASSERT_GT(running, 0);
  ASSERT_TRUE(
      RunLoopUntil([] { return WindowHeight("Tarvel Transcription") > 0; }, kLinuxKeysWaitMs))
      << "the main window is on the screen";
  std::string id =
      RunProgram({"xdotool", "search", "--onlyvisible", "--name", "Tarvel Transcription"}).output;
  id = id.substr(0, id.find('\n'));
  ASSERT_FALSE(id.empty());

  for (const char* key : {"ctrl+w", "ctrl+h"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("Tarvel Transcription", kLinuxKeysWaitMs));
    EXPECT_EQ("Normal", WmStateOf(id));
    ASSERT_EQ(0, RunProgram({"xdotool", "key", key}).exitStatus);
    EXPECT_TRUE(RunLoopUntil([&] { return WmStateOf(id) == "Iconic"; }, kLinuxKeysWaitMs))
        << "the main window is iconified, not withdrawn: WM_STATE \"" << WmStateOf(id) << "\"";
    // The taskbar brings it back.
    ASSERT_EQ(0, RunProgram({"xdotool", "windowactivate", id}).exitStatus);
    EXPECT_TRUE(
        RunLoopUntil([] { return WindowHeight("Tarvel Transcription") > 0; }, kLinuxKeysWaitMs))
        << "activated from the taskbar, it shows again";
  }
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("Tarvel Transcription", kLinuxKeysWaitMs));
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+q"}).exitStatus);
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(running, kLinuxKeysWaitMs)) << "Ctrl+Q quits";
}

// Without a window manager, the question asked at the start after a run that was killed takes
// the keyboard as it shows (the main window, set up behind it, does not take it back), so that
// Return answers it without a click.
TEST(X11LinuxKeysProgramTest, AMessageBoxTakesTheKeyboardWithoutAWindowManager) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const std::string wav = TempPath("letter.wav");
  ASSERT_TRUE(tarvel::test::RunSox(
      {"-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "1.5", "sine", "440"}));
  tarvel::test::SkipSetupWizardForTesting();
  const pid_t killed = tarvel::test::StartProgram({tarvel::test::ProgramPath(), wav});
  ASSERT_GT(killed, 0);
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("Tarvel Transcription", kLinuxKeysWaitMs));
  ASSERT_EQ(0, kill(killed, SIGKILL));
  ASSERT_TRUE(Reaped(killed)) << "the killed run ended";

  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath(), wav});
  ASSERT_GT(running, 0);
  tarvel::test::WindowGeometry alert;
  ASSERT_TRUE(tarvel::test::WaitForAlert(&alert, kLinuxKeysWaitMs))
      << "the start asks about the killed run";
  EXPECT_TRUE(RunLoopUntil(tarvel::test::AlertHasKeyboardFocus, kLinuxKeysWaitMs))
      << "the question has not the keyboard; " << tarvel::test::KeyboardFocusReport();
  std::string question = RunProgram({"xdotool", "getwindowfocus"}).output;
  question = question.substr(0, question.find('\n'));
  auto questionShows = [&] {
    return RunProgram({"xwininfo", "-id", question}).output.find("IsViewable") != std::string::npos;
  };
  ASSERT_TRUE(questionShows());
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Return"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return !questionShows(); }, kLinuxKeysWaitMs))
      << "Return answered the question";
  ASSERT_EQ(0, kill(running, SIGKILL));
  EXPECT_TRUE(Reaped(running));
}

}  // namespace
