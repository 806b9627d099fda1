#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/commands/command_ids.h"
#include "gui/keys/key.h"
#include "gui/keys/key_handler.h"
#include "gui/views/mouse_handler.h"
#include "gui/views/view_base.h"
#include "gui/window/window_content_view.h"
#include "gui/window/window_manager.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_presenter.h"
#include "platform/x11/x11_title_bar.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/sizing_messages_for_testing.h"
#include "tests/x11/x11_test_support.h"

// After the project's headers: Xlib's macros (None, Window ...) would clash with their names.
#include <X11/Xlib.h>

namespace {

using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

class Clicks : public LMouseHandler {
 public:
  void OnLButtonDown(int32_t x, int32_t y) override { downs.push_back({x, y}); }
  std::vector<std::vector<int32_t>> downs;
};

class EscapeTaker : public LKeyHandler {
 public:
  bool OnKeyDown(const LKey& key) override {
    codes.push_back(key.code);
    return key.code == kKeyEscape;
  }
  std::vector<uint32_t> codes;
};

// The headless checks of the view base and the window manager once more with the server's own
// input: a click on a view's top-left pixel, and Escape taken by the content's key handler.
TEST(X11ViewEventsTest, ClickOnTheTopLeftPixelAndEscapeReachTheHandlers) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();

  RecordingWindow window;
  window.onCommand = [](RecordingWindow&, uint32_t) { return true; };  // recorded only
  window.CreateNativeWindow(static_cast<int>(300 * s), static_cast<int>(200 * s),
                            appkit::kWindowStyleTitled | appkit::kWindowStyleClosable, false,
                            nullptr);
  auto view = std::make_shared<LCocoaViewBase>(gfx::Rect(20, 30, 100, 50), &window);
  window.GetView()->AddSubview(view);
  Clicks clicks;
  clicks.Attach(view.get());
  EscapeTaker keys;
  ASSERT_TRUE(keys.Attach(window.GetView()));
  window.manager->setEscapeCloses(true);
  ASSERT_TRUE(window.ShowAsChild(nullptr, 2, true));
  ASSERT_TRUE(RunLoopUntil([&] { return !window.window->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(RunLoopUntil([&] { return presenter.HoldsFocus(); }));
  window.commands.clear();

  const gfx::Rect content =
      presenter.Screens().RootPixelsFromScreenRect(window.window->ContentRect());
  const std::string x = std::to_string(static_cast<int>(content.X() + 20 * s));
  const std::string y = std::to_string(static_cast<int>(content.Y() + 30 * s));
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", x, y}).exitStatus);
  ASSERT_EQ(0, RunProgram({"xdotool", "click", "1"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return !clicks.downs.empty(); }));
  EXPECT_EQ((std::vector<int32_t>{0, 0}), clicks.downs.front());

  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Escape"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return !keys.codes.empty(); }));
  EXPECT_EQ(kKeyEscape, keys.codes.front());
  tarvel::test::RunLoopFor(200);         // a command would come within this time
  EXPECT_TRUE(window.commands.empty());  // no 'not!'
  keys.Detach();
  clicks.Detach();
  window.Destroy();
}

// Records the close protocol of the window object.
class CloseBoxWindow : public RecordingWindow {
 public:
  bool CanCancel(uint32_t command) override {
    calls.push_back("CanCancel");
    return RecordingWindow::CanCancel(command);
  }
  void Close() override {
    calls.push_back("Close");
    RecordingWindow::Close();
  }
  std::vector<std::string> calls;
};

// A click on the close box of the title bar we draw asks CanCancel; only a yes closes, and then
// through the window object's Close.
TEST(X11ViewEventsTest, TheCloseBoxAsksCanCancelThenClosesThroughTheWindowObject) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  CloseBoxWindow window;
  window.CreateNativeWindow(static_cast<int>(300 * s), static_cast<int>(200 * s),
                            appkit::kWindowStyleTitled | appkit::kWindowStyleClosable, false,
                            nullptr);
  ASSERT_TRUE(window.ShowAsChild(nullptr, 2, true));
  std::shared_ptr<appkit::Window> native = window.window;
  ASSERT_TRUE(RunLoopUntil([&] { return presenter.XWindowOf(*native) != 0; }));
  ASSERT_TRUE(RunLoopUntil([&] { return presenter.HoldsFocus(); }));

  // The middle of the close box, found through the title bar's own hit test.
  gfx::Point box{-1, -1};
  for (double y = 0; y < 30 && box.x < 0; y += 1)
    for (double x = 0; x < 60 && box.x < 0; x += 1)
      if (appkit::X11TitleBar::HitTest(*native, gfx::Point{x, y}) == appkit::TitleBarPart::kClose)
        box = gfx::Point{x + 4, y + 4};
  ASSERT_GE(box.x, 0) << "no close box";
  ASSERT_EQ(appkit::TitleBarPart::kClose, appkit::X11TitleBar::HitTest(*native, box));
  const gfx::Rect frame = presenter.Screens().RootPixelsFromScreenRect(native->Frame());
  const std::string x = std::to_string(static_cast<int>(frame.X() + box.x * s));
  const std::string y = std::to_string(static_cast<int>(frame.Y() + box.y * s));
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", x, y}).exitStatus);

  window.allowCancel = false;
  ASSERT_EQ(0, RunProgram({"xdotool", "click", "1"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return !window.calls.empty(); }));
  tarvel::test::RunLoopFor(200);  // a further call would come within this time
  EXPECT_EQ((std::vector<std::string>{"CanCancel"}), window.calls);
  EXPECT_TRUE(window.IsAlive());
  EXPECT_TRUE(native->IsVisible());

  window.allowCancel = true;
  ASSERT_EQ(0, RunProgram({"xdotool", "click", "1"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return native->IsClosed(); }));
  EXPECT_EQ((std::vector<std::string>{"CanCancel", "CanCancel", "Close"}), window.calls);
  EXPECT_FALSE(window.IsAlive());
  EXPECT_TRUE(RunLoopUntil([&] { return presenter.XWindowOf(*native) == 0; }));
}

// Another client moves the window's left edge in one request (as a window manager does for a
// drag of that edge): the window gets one sizing message with the left edge's code.
TEST(X11ViewEventsTest, AnotherClientDraggingTheLeftEdgeGivesOneLeftEdgeSizingMessage) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  RecordingWindow window;
  window.CreateNativeWindow(static_cast<int>(300 * s), static_cast<int>(200 * s),
                            appkit::kWindowStyleTitled | appkit::kWindowStyleResizable, false,
                            nullptr);
  tarvel::test::SizingMessagesForTesting messages(&window);
  ASSERT_TRUE(window.ShowAsChild(nullptr, 2, true));
  std::shared_ptr<appkit::Window> native = window.window;
  ASSERT_TRUE(RunLoopUntil([&] { return !native->DisplayedContent().IsEmpty(); }));
  const ::Window xid = presenter.XWindowOf(*native);
  ASSERT_NE(0u, xid);
  const gfx::Rect before = native->Frame();

  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, other);
  ::Window root, child;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  ASSERT_TRUE(XGetGeometry(other, xid, &root, &x, &y, &width, &height, &border, &depth));
  ASSERT_TRUE(XTranslateCoordinates(other, xid, root, 0, 0, &x, &y, &child));
  const int grow = static_cast<int>(40 * s);
  XMoveResizeWindow(other, xid, x - grow, y, width + grow, height);  // one ConfigureWindow
  XFlush(other);
  ASSERT_TRUE(RunLoopUntil([&] { return !messages.edges.empty(); }));
  tarvel::test::RunLoopFor(200);  // a second edge would come within this time
  XCloseDisplay(other);
  EXPECT_EQ((std::vector<int>{1}), messages.edges);
  EXPECT_EQ(before.X() - 40, native->Frame().X());
  EXPECT_EQ(before.Width() + 40, native->Frame().Width());
  EXPECT_EQ(before.MaxY(), native->Frame().MaxY());

  window.Destroy();
}

}  // namespace
