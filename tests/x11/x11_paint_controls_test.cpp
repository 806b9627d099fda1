/*
 * Draws three paint controls in one window and compares what the X server shows with the image the
 * window holds. The onInit callback makes the paint views and attaches the drawing objects to them
 * by control id; their contents are set after the window is shown. Pixels are read only after the
 * server has caught up, at places given in points and scaled separately for the screenshot and for
 * the window's own image.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui/drawn/info_bar.h"
#include "gui/drawn/splitter.h"
#include "gui/drawn/time_display.h"
#include "gui/paint/paint_control_view.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// These ids tie each view made in onInit to the object attached to it, so they have to differ
// within the window.
constexpr int kTimeDisplay = 40;
constexpr int kSplitter = 41;

TEST(X11PaintControlsTest, InfoBarTimeDisplayAndSplitterRender) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();

  RecordingWindow window;
  LInfoBar bar;
  LTimeDisplay display;
  LSplitter splitter;
  // Set before the native window is created. Inside, the views are made first, because each Attach
  // names the id of a view.
  window.onInit = [&](RecordingWindow& w) {
    const LPaintControlViewOptions plain;
    LWindow::CreatePaintControlView(&w, kInfoBarControlId, 0, 0, 360, 28, plain);
    LWindow::CreatePaintControlView(&w, kTimeDisplay, 70, 60, 220, 28, plain);
    LWindow::CreatePaintControlView(&w, kSplitter, 0, 120, 360, 6, plain);
    bar.Attach(&w, kInfoBarControlId);
    display.Attach(&w, kTimeDisplay);
    splitter.Attach(&w, kSplitter);
  };
  window.CreateNativeWindow(static_cast<int>(360 * s), static_cast<int>(200 * s),
                            appkit::kWindowStyleTitled | appkit::kWindowStyleClosable, false,
                            nullptr);
  window.SetTitle("Paint controls");
  ASSERT_TRUE(window.ShowAsChild(nullptr, 2, true));
  bar.Show("A new dictation has arrived", "Open", 17, nullptr, 0, nullptr, 0, -1, 1);
  display.SetText("0:01:23.456");
  display.SetTotalText("0:05:00.000");
  splitter.Invalidate();
  ASSERT_TRUE(RunLoopUntil([&] { return !window.window->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";

  const std::string png = std::getenv("TARVEL_PAINT_SCREENSHOT")
                              ? std::getenv("TARVEL_PAINT_SCREENSHOT")
                              : tarvel::test::TempPath("paint-controls.png");
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root", png}).exitStatus);
  tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(shot.Empty());
  const gfx::Rect content =
      presenter.Screens().RootPixelsFromScreenRect(window.window->ContentRect());
  // Takes points from the content's top left corner. At scale 2 the point (300, 14) is read 600
  // pixels right of and 28 below that corner.
  auto pixel = [&](double x, double y) {
    return shot.At(static_cast<int>(content.X() + x * s), static_cast<int>(content.Y() + y * s));
  };
  const gfx::Image& model = window.window->DisplayedContent();
  // The window's own image begins at the content corner, so here the scaled point is used without
  // an offset.
  auto modelPixel = [&](double x, double y) {
    const gfx::Rgba8 p = model.PixelAt(static_cast<int>(x * s), static_cast<int>(y * s));
    return std::vector<int>{p.r, p.g, p.b};
  };
  // The green bar (its colour at alpha 185 over the window), the time display's light top, the
  // splitter's dark grey: on the screen as the model drew them.
  const std::vector<int> barPixel = pixel(300, 14);
  EXPECT_EQ(modelPixel(300, 14), barPixel);
  EXPECT_GT(barPixel[1], barPixel[0] + 30);
  // The display starts at (70, 60), so this is 5 points in and 2 below its upper edge.
  const std::vector<int> displayTop = pixel(75, 62);
  EXPECT_EQ(modelPixel(75, 62), displayTop);
  EXPECT_GT(displayTop[0], 235);
  // The splitter covers y 120 to 126, and 123 is its middle.
  EXPECT_EQ((std::vector<int>{0x33, 0x33, 0x33}), pixel(180, 123));
  // The window goes while the bar, the display and the splitter attached to it still exist.
  window.Destroy();
}

}  // namespace
