#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_presenter.h"
#include "tests/x11/x11_test_support.h"

namespace appkit {
namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// A titled window on the server, dragged by its title bar with the pointer of xdotool.
class X11WindowMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    window_ = std::make_shared<Window>(gfx::Rect(300, 200, 320, 200),
                                       kWindowStyleTitled | kWindowStyleClosable);
    window_->SetTitle("Drag me");
    window_->SetContentView(std::make_shared<View>(gfx::Rect(0, 0, 320, 200)));
    window_->MakeKeyAndOrderFront();
    ASSERT_TRUE(RunLoopUntil([&] { return RootPlace() == Expected(); }));
  }
  void TearDown() override {
    if (window_)
      window_->Close();
  }

  X11Presenter& Presenter() { return *X11Presenter::Shared(); }
  // The X window's top-left corner on the root window.
  gfx::Point RootPlace() {
    Display* display = Presenter().Connection().XDisplay();
    ::Window child;
    int x = -1, y = -1;
    XTranslateCoordinates(display, Presenter().XWindowOf(*window_), DefaultRootWindow(display), 0,
                          0, &x, &y, &child);
    return gfx::Point{double(x), double(y)};
  }
  // Where the model's frame puts it.
  gfx::Point Expected() {
    return Presenter().Screens().RootPixelsFromScreenRect(window_->Frame()).origin;
  }
  // Presses the left button in the middle of the title bar, moves the pointer by (dx, dy) pixels
  // and lets go.
  void DragTitleBar(int dx, int dy) {
    const double s = Presenter().Screens().Scale();
    const gfx::Point start{Expected().x + 160 * s, Expected().y + 14 * s};
    auto text = [](double v) { return std::to_string(static_cast<int>(v)); };
    // (No --sync: the pointer may already be there, after the last drag.)
    ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", text(start.x), text(start.y)}).exitStatus);
    ASSERT_EQ(0, RunProgram({"xdotool", "mousedown", "1"}).exitStatus);
    ASSERT_EQ(
        0, RunProgram({"xdotool", "mousemove", text(start.x + dx), text(start.y + dy)}).exitStatus);
    ASSERT_EQ(0, RunProgram({"xdotool", "mouseup", "1"}).exitStatus);
    ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the drag handled";
  }

  std::shared_ptr<Window> window_;
};

TEST_F(X11WindowMoveTest, AWindowThatIsNotMovableKeepsItsFrame) {
  // Movable: the drag moves it (the check that the drag reaches the title bar at all).
  const gfx::Rect before = window_->Frame();
  DragTitleBar(100, 50);
  ASSERT_TRUE(RunLoopUntil([&] { return !(window_->Frame() == before); }));

  window_->SetMovable(false);
  const gfx::Rect fixed = window_->Frame();
  DragTitleBar(-120, 80);
  EXPECT_EQ(fixed, window_->Frame());
  EXPECT_EQ(Expected(), RootPlace());

  // Moved by another client: the model keeps its frame and the X window goes back.
  const ::Window xid = Presenter().XWindowOf(*window_);
  ASSERT_EQ(0, RunProgram({"xdotool", "windowmove", std::to_string(xid), "10", "10"}).exitStatus);
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the other client's move handled";
  EXPECT_EQ(fixed, window_->Frame());
  EXPECT_TRUE(RunLoopUntil([&] { return RootPlace() == Expected(); }));
}

}  // namespace
}  // namespace appkit
