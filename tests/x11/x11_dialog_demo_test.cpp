#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gui/views/view_base.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/tool_tip_controller.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// A coloured control with a tooltip.
class Swatch : public LCocoaViewBase {
 public:
  Swatch(const gfx::Rect& frame, LMacWindow* window) : LCocoaViewBase(frame, window) {}
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect&) override {
    canvas.SetFillColor(gfx::Color::FromRgba8(0x20, 0x60, 0xC0));
    canvas.FillRect(Bounds());
  }
};

// The demo dialog: a toolbar strip, one control with a tooltip, shown as a child window (which
// leaves only the close button in its title bar).
class DemoDialog : public LWindow {
 public:
  void OnInit() override {
    swatch = std::make_shared<Swatch>(gfx::Rect(40, 30, 120, 40), this);
    swatch->SetToolTip("Start the recording");
    GetView()->AddSubview(swatch);
  }
  std::shared_ptr<Swatch> swatch;
};

using tarvel::test::Rgb;

TEST(X11DialogDemoTest, DialogWithToolbarStripAndTooltipRendersWithOnlyACloseButton) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();

  DemoDialog dialog;
  dialog.CreateNativeWindow(static_cast<int>(320 * s), static_cast<int>(160 * s),
                            appkit::kWindowStyleTitled | appkit::kWindowStyleClosable, false,
                            nullptr);
  dialog.SetTitle("Demo dialog");
  dialog.window->SetToolbar(std::make_shared<appkit::Toolbar>("demo"));
  ASSERT_TRUE(dialog.ShowAsChild(nullptr, 2, true));
  ASSERT_TRUE(RunLoopUntil([&] { return !dialog.window->DisplayedContent().IsEmpty(); }));

  // Rest the pointer on the control until its tooltip shows.
  const gfx::Rect content =
      presenter.Screens().RootPixelsFromScreenRect(dialog.window->ContentRect());
  const gfx::Rect frame = presenter.Screens().RootPixelsFromScreenRect(dialog.window->Frame());
  const int cx = static_cast<int>(content.X()), cy = static_cast<int>(content.Y());
  const int toolbar = static_cast<int>(appkit::kToolbarHeight * s);
  const std::string px = std::to_string(cx + static_cast<int>(80 * s));
  const std::string py = std::to_string(cy + toolbar + static_cast<int>(50 * s));
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", px, py}).exitStatus);
  appkit::ToolTipController& tips = appkit::ToolTipController::Shared();
  ASSERT_TRUE(RunLoopUntil(
      [&] { return tips.ShownPanel() && !tips.ShownPanel()->DisplayedContent().IsEmpty(); }));
  EXPECT_EQ("Start the recording", tips.ShownText());
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the tooltip panel shown on the server";

  const std::string png = std::getenv("TARVEL_DEMO_SCREENSHOT")
                              ? std::getenv("TARVEL_DEMO_SCREENSHOT")
                              : tarvel::test::TempPath("dialog-demo.png");
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root", png}).exitStatus);
  tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(shot.Empty());

  // Title bar: the red close button, then plain bar where miniaturise and zoom would be.
  const int fx = static_cast<int>(frame.X()), fy = static_cast<int>(frame.Y());
  const int buttonY = fy + static_cast<int>(14 * s);
  EXPECT_EQ(Rgb(0xEC, 0x5F, 0x56), shot.At(fx + static_cast<int>(15 * s), buttonY));
  const std::vector<int> bar = shot.At(fx + static_cast<int>(35 * s), buttonY);
  EXPECT_EQ(bar, shot.At(fx + static_cast<int>(55 * s), buttonY));
  EXPECT_EQ(bar[0], bar[2]);  // grey, not the yellow or green of a button
  // The toolbar strip over the content, then the window background and the control.
  EXPECT_EQ(Rgb(0xE4, 0xE4, 0xE4), shot.At(cx + static_cast<int>(200 * s), cy + toolbar / 2));
  EXPECT_EQ(Rgb(236, 236, 236), shot.At(cx + static_cast<int>(200 * s), cy + toolbar + 10));
  EXPECT_EQ(Rgb(0x20, 0x60, 0xC0),
            shot.At(cx + static_cast<int>(50 * s), cy + toolbar + static_cast<int>(40 * s)));
  // The tooltip panel below the pointer, on the tooltip colour.
  const gfx::Rect tip = presenter.Screens().RootPixelsFromScreenRect(tips.ShownPanel()->Frame());
  EXPECT_GT(tip.Y(), std::stoi(py));
  EXPECT_EQ(Rgb(255, 255, 224),
            shot.At(static_cast<int>(tip.X()) + 2, static_cast<int>(tip.MaxY()) - 2));

  tips.Hide();
  dialog.Destroy();
  tarvel::test::RunLoopFor(100);
}

}  // namespace
