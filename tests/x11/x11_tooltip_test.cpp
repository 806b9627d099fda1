/*
 * Shows a tooltip bubble as a child of a titled window and checks it from the server's side: its
 * window attributes, its grey on a screenshot and a real mouse click at its middle. The click has
 * to arrive in the content view below, which counts it, and has to hide the bubble. Mapping,
 * drawing and input take effect with a delay, so the run loop is turned until each shows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/tooltip/tooltip_impl.h"
#include "gui/tooltip/tooltip_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_presenter.h"
#include "platform/x11/x11_window.h"
#include "tests/support/testing_views.h"
#include "tests/x11/x11_test_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

class ClickCountingView : public appkit::RecordingView {
 public:
  using RecordingView::RecordingView;
  void MouseDown(const appkit::Event& event) override {
    ++clicks;
    lastClick = event.LocationInWindow();
  }
  int clicks = 0;
  gfx::Point lastClick;
};

TEST(X11TooltipTest, BubbleIsAnOverrideRedirectPopUpThatClicksPassThrough) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  Display* display = presenter.Connection().XDisplay();

  auto parent =
      std::make_shared<appkit::Window>(gfx::Rect(300, 300, 420, 240), appkit::kWindowStyleTitled);
  parent->SetTitle("Bubble tip");
  auto content = std::make_shared<ClickCountingView>(gfx::Rect(0, 0, 420, 240));
  // White, so that the bubble's grey of 235 can be told from the window behind it.
  content->fill = gfx::Color{1, 1, 1, 1};
  parent->SetContentView(content);
  parent->MakeKeyAndOrderFront();

  auto tip = std::make_shared<LCocoaTooltipImpl>("Only digits can be typed here.", true);
  parent->AddChildWindow(tip.get());
  tip->hide();
  tip->moveToPoint(gfx::Point{60, 60}, content.get());  // flipped: 60 down from the top
  tip->show();
  ASSERT_EQ(kPlaceBelowRight, tip->getTooltipPlace());
  // ForModel's result is tested for null first; the wait ends once the X window exists, is mapped
  // and the bubble has been drawn.
  ASSERT_TRUE(RunLoopUntil([&] {
    appkit::X11Window* x = presenter.ForModel(*tip);
    return x && x->IsMappedOnScreen() && !tip->DisplayedContent().IsEmpty();
  }));

  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(display, presenter.XWindowOf(*tip), &attributes));
  // A window manager leaves a window with this flag alone and gives it no frame or placement.
  EXPECT_TRUE(attributes.override_redirect);
  XVisualInfo alpha{};
  const bool serverHasAlpha =
      XMatchVisualInfo(display, presenter.Connection().ScreenNumber(), 32, TrueColor, &alpha);
  // Where the server offers a 32-bit TrueColor visual the bubble has to use it; otherwise the
  // screen's default depth is expected.
  EXPECT_EQ(serverHasAlpha ? 32 : DefaultDepth(display, presenter.Connection().ScreenNumber()),
            attributes.depth);

  const gfx::Rect tipPixels = presenter.Screens().RootPixelsFromScreenRect(tip->Frame());
  const double s = presenter.Screens().Scale();
  const gfx::Rect box = tip->tooltipView()->textBox();
  // The bubble's grey, a little inside the box's left edge (clear of the text), once the server
  // has drawn it.
  std::vector<int> grey;
  // The wait's own result is not looked at: grey keeps the last colour read, so after a timeout
  // the check below reports what was on the screen.
  RunLoopUntil([&] {
    tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
    if (!shot.Empty())
      grey = shot.At(static_cast<int>(tipPixels.X() + (box.X() + 3) * s),
                     static_cast<int>(tipPixels.Y() + box.MidY() * s));
    return grey == std::vector<int>{235, 235, 235};
  });
  EXPECT_EQ((std::vector<int>{235, 235, 235}), grey);
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("i41-bubble.png")})
                   .exitStatus);

  // A click on the bubble reaches the window below it (and hides the bubble).
  const int clickX = static_cast<int>(tipPixels.X() + box.MidX() * s);
  const int clickY = static_cast<int>(tipPixels.Y() + box.MidY() * s);
  // With --sync the command returns after the pointer has moved, so the click that follows lands
  // on the bubble.
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", std::to_string(clickX),
                           std::to_string(clickY)})
                   .exitStatus);
  ASSERT_EQ(0, RunProgram({"xdotool", "click", "1"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return content->clicks > 0; }));
  EXPECT_EQ(1, content->clicks);
  EXPECT_FALSE(tip->isShown());
  // The parent was handed a raw pointer to the bubble, so the bubble is released while its parent
  // still exists.
  tip.reset();
  parent->Close();
}

}  // namespace
