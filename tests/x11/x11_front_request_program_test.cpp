// A second start brings the running program to the front: the built `tarvel` runs on the test's X
// server, another client's window covers its main window, and a second start with "-front", or
// with no argument at all, raises the main window above it and gives it the keyboard: by
// restacking without a window manager, and through the window manager (openbox) where one runs.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/x11/x11_test_support.h"

// Xlib's macros (None, Status) last, after the headers that use those names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

constexpr int kFrontWaitMs = 120000;  // a sanitizer build starting on a busy machine

// The test's own client on the server: it covers the screen with a window of its own and reads
// the stacking order and the focus as the server and the window manager keep them.
class CoveringClient {
 public:
  CoveringClient() : display_(XOpenDisplay(nullptr)) {}
  ~CoveringClient() {
    if (display_)
      XCloseDisplay(display_);
  }
  bool Connected() const { return display_ != nullptr; }

  // Maps the covering window, as large as the screen, above every other.
  void Cover() {
    const ::Window root = DefaultRootWindow(display_);
    if (!cover_) {
      cover_ = XCreateSimpleWindow(display_, root, 0, 0, 1920, 1080, 0, 0, 0x336699);
      XStoreName(display_, cover_, "covering window");
      XMapWindow(display_, cover_);
    }
    XRaiseWindow(display_, cover_);
    XSync(display_, False);
  }
  // Asks the window manager to activate the covering window, as a taskbar does.
  void ActivateCover() {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = cover_;
    message.xclient.message_type = Intern("_NET_ACTIVE_WINDOW");
    message.xclient.format = 32;
    message.xclient.data.l[0] = 2;
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, DefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XSync(display_, False);
  }
  // Gives the covering window the keyboard focus (without a window manager).
  void FocusCover() {
    XSetInputFocus(display_, cover_, RevertToParent, CurrentTime);
    XSync(display_, False);
  }
  ::Window CoverWindow() const { return cover_; }

  // Without a window manager: whether `upper` is stacked above `lower` among the root's children.
  bool StackedAbove(::Window upper, ::Window lower) {
    const std::vector<::Window> order = RootChildren();  // bottom to top
    const auto up = std::find(order.begin(), order.end(), upper);
    const auto low = std::find(order.begin(), order.end(), lower);
    return up != order.end() && low != order.end() && up > low;
  }
  ::Window FocusedWindow() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
  }

  // Under a window manager: the managed window on top (_NET_CLIENT_LIST_STACKING) and the active
  // one (_NET_ACTIVE_WINDOW); 0 when the window manager names none.
  ::Window TopClient() {
    const std::vector<::Window> stacking = RootWindows("_NET_CLIENT_LIST_STACKING");
    return stacking.empty() ? 0 : stacking.back();
  }
  ::Window ActiveClient() {
    const std::vector<::Window> active = RootWindows("_NET_ACTIVE_WINDOW");
    return active.empty() ? 0 : active.front();
  }

  // What the checks saw, for a failure's message.
  std::string Report(::Window main) {
    std::ostringstream out;
    out << "main window " << main << ", covering window " << cover_ << ", focus " << FocusedWindow()
        << ", top client " << TopClient() << ", active client " << ActiveClient()
        << ", root's children bottom to top:";
    for (::Window each : RootChildren())
      out << " " << each;
    return out.str();
  }

 private:
  ::Atom Intern(const char* name) { return XInternAtom(display_, name, False); }
  std::vector<::Window> RootChildren() {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    std::vector<::Window> order;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      order.assign(children, children + count);
      XFree(children);
    }
    return order;
  }
  std::vector<::Window> RootWindows(const char* property) {
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<::Window> windows;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), Intern(property), 0, 4096, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data) {
      if (format == 32) {
        const auto* ids = reinterpret_cast<const unsigned long*>(data);
        windows.assign(ids, ids + count);
      }
      XFree(data);
    }
    return windows;
  }

  Display* display_;
  ::Window cover_ = 0;
};

// The program's main window on the screen; 0 when it does not show.
::Window WaitForMainWindow() {
  ::Window main = 0;
  (void)RunLoopUntil(
      [&] {
        const tarvel::test::ProgramResult found =
            RunProgram({"xdotool", "search", "--onlyvisible", "--name", "Tarvel Transcription$"});
        if (found.exitStatus == 0 && !found.output.empty())
          main = std::stoul(found.output);
        return main != 0;
      },
      kFrontWaitMs);
  return main;
}

// The second starts that bring the program to the front: "-front", in any case, and none at all.
const std::vector<std::vector<std::string>> kFrontStarts = {{"-front"}, {"-FRONT"}, {}};

std::string Named(const std::vector<std::string>& arguments) {
  return arguments.empty() ? "a plain second start" : arguments[0];
}

TEST(X11FrontRequestProgramTest, WithoutAWindowManagerTheMainWindowIsRestackedOnTopAndFocused) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  tarvel::test::ProgramStopper program;
  program.pid = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(program.pid, 0);
  const ::Window main = WaitForMainWindow();
  ASSERT_NE(main, 0u) << "the main window is on the screen";
  ASSERT_TRUE(tarvel::test::WaitForStillPicture()) << "the program is idle";

  CoveringClient client;
  ASSERT_TRUE(client.Connected());
  for (const std::vector<std::string>& arguments : kFrontStarts) {
    SCOPED_TRACE(Named(arguments));
    client.Cover();
    client.FocusCover();
    ASSERT_TRUE(client.StackedAbove(client.CoverWindow(), main)) << client.Report(main);
    std::vector<std::string> second = {tarvel::test::ProgramPath()};
    second.insert(second.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(0, RunProgram(second, kFrontWaitMs).exitStatus);
    EXPECT_TRUE(RunLoopUntil(
        [&] {
          return client.StackedAbove(main, client.CoverWindow()) && client.FocusedWindow() == main;
        },
        kFrontWaitMs))
        << "the main window on top with the keyboard: " << client.Report(main);
  }
}

TEST(X11FrontRequestProgramTest, UnderAWindowManagerTheMainWindowIsRaisedAndActivated) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  CoveringClient client;
  ASSERT_TRUE(client.Connected());
  tarvel::test::ProgramStopper windowManager;
  ASSERT_TRUE(tarvel::test::StartOpenbox(&windowManager, kFrontWaitMs));

  tarvel::test::ProgramStopper program;
  program.pid = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(program.pid, 0);
  const ::Window main = WaitForMainWindow();
  ASSERT_NE(main, 0u) << "the main window is on the screen";
  ASSERT_TRUE(tarvel::test::WaitForStillPicture()) << "the program is idle";

  for (const std::vector<std::string>& arguments : kFrontStarts) {
    SCOPED_TRACE(Named(arguments));
    client.Cover();
    client.ActivateCover();
    ASSERT_TRUE(RunLoopUntil(
        [&] {
          return client.TopClient() == client.CoverWindow() &&
                 client.ActiveClient() == client.CoverWindow();
        },
        kFrontWaitMs))
        << "the covering window on top and active: " << client.Report(main);
    std::vector<std::string> second = {tarvel::test::ProgramPath()};
    second.insert(second.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(0, RunProgram(second, kFrontWaitMs).exitStatus);
    EXPECT_TRUE(RunLoopUntil(
        [&] { return client.TopClient() == main && client.ActiveClient() == main; }, kFrontWaitMs))
        << "the main window on top and active: " << client.Report(main);
  }
}

}  // namespace
