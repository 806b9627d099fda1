/*
 * Puts real windows on an X server and checks them by the colours of single pixels in a screenshot
 * of the root window. The first test attaches three controls to one window, gives two of them
 * values and samples the drawing; the second clicks a swatch while the colour panel runs modally
 * and follows the colour to the panel and its delegate. Both wait for drawn content and then for
 * the server before they look at the screen. Offsets inside a window are unscaled, so they are
 * multiplied by the screen's scale and added to the content's root position.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/colour/color_picker_delegate.h"
#include "gui/dbedit/db_edit.h"
#include "gui/paint/paint_control_view.h"
#include "gui/timelabel/time_label.h"
#include "platform/appkit/application.h"
#include "platform/appkit/color_panel.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::ScreenshotPath;

// Each id joins a view made in onInit to the control attached to it there, so both calls must pass
// the same one.
constexpr int kLevelEditId = 60;
constexpr int kTimeLabelId = 61;
constexpr int kBlackPanelId = 62;

TEST(X11LevelAndColourTest, DBEditAndTimeLabelShowOnTheScreenAsDrawn) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();

  RecordingWindow window;
  TimeLabelControl label;
  LBlackPanel black;
  LDBEdit* level = nullptr;
  window.onInit = [&](RecordingWindow& w) {
    const LPaintControlViewOptions plain;
    LWindow::CreatePaintControlView(&w, kLevelEditId, 20, 20, 200, 28, plain);
    LWindow::CreatePaintControlView(&w, kTimeLabelId, 20, 60, 200, 24, plain);
    LWindow::CreatePaintControlView(&w, kBlackPanelId, 240, 20, 40, 64, plain);
    level = LDBEdit::Create(&w, kLevelEditId);
    label.Create(&w, kTimeLabelId, nullptr);
    black.Attach(&w, kBlackPanelId);
  };
  // Must follow the setting of onInit, which fills `level`. The controls reach 240 + 40 = 280
  // across and 60 + 24 = 84 down, inside 300 by 110.
  window.CreateNativeWindow(static_cast<int>(300 * s), static_cast<int>(110 * s),
                            appkit::kWindowStyleTitled | appkit::kWindowStyleClosable, false,
                            nullptr);
  window.SetTitle("Level and time");
  ASSERT_TRUE(window.ShowAsChild(nullptr, 2, true));
  ASSERT_NE(nullptr, level);
  level->SetLevel(6);  // above the red threshold 0
  // 1 h 2 min 3.456 s, written straight to the field, hence the explicit redraw.
  label.timeMs = 3723456;
  label.Redraw();
  ASSERT_TRUE(RunLoopUntil([&] { return !window.window->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";

  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           ScreenshotPath("i44-level-and-time.png")})
                   .exitStatus);
  tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(shot.Empty());
  const gfx::Rect content =
      presenter.Screens().RootPixelsFromScreenRect(window.window->ContentRect());
  // Takes unscaled content coordinates: at scale 2, (260, 50) reads the pixel 520 right of and 100
  // below the content's corner.
  auto pixel = [&](double x, double y) {
    return shot.At(static_cast<int>(content.X() + x * s), static_cast<int>(content.Y() + y * s));
  };
  EXPECT_EQ(tarvel::test::Rgb(167, 174, 166), pixel(21, 21)) << "the dB edit's grey";
  EXPECT_EQ(tarvel::test::Rgb(0, 0, 0), pixel(260, 50)) << "the black panel";
  // knobX counts scaled pixels from the edit's left edge at 20. With scale 2 and knobX 100 this
  // gives 20 + 108 / 2 = 74, four units right of knobX.
  const double knob = 20 + (level->knobX + 4 * s) / s;
  EXPECT_EQ(tarvel::test::Rgb(118, 214, 255), pixel(knob, 34)) << "the knob's inside";
  window.Destroy();
}

TEST(X11LevelAndColourTest, TheColourPanelTakesAClickOnASwatch) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  std::shared_ptr<appkit::ColorPanel> panel = appkit::ColorPanel::Shared();
  // White to begin with, so that finding red later proves a change.
  panel->SetColor(gfx::Color::FromRgba8(255, 255, 255));
  LCocoaColorPickerDelegate picker(panel);
  panel->SetDelegate(&picker);

  const gfx::Color red = gfx::Color::FromRgba8(255, 0, 0);
  bool clicked = false;
  // Queued first because RunModalForWindow blocks. A failed ASSERT leaves only this callback, with
  // `clicked` still false.
  appkit::ScriptedAnswers::Get().QueueColorAnswer(appkit::ColorAnswer{
      red, [&] {
        ASSERT_TRUE(RunLoopUntil([&] { return !panel->DisplayedContent().IsEmpty(); }));
        EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp())
            << "the colour panel shown on the server";
        EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                                 ScreenshotPath("i44-colour-panel.png")})
                         .exitStatus);
        const gfx::Rect content =
            presenter.Screens().RootPixelsFromScreenRect(panel->ContentRect());
        const gfx::Rect swatches = panel->SwatchView()->Frame();
        const double x = content.X() + (swatches.X() + 12) * s;
        const double y = content.Y() + (swatches.Y() + 26 + 12) * s;  // the first hue: red
        tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
        ASSERT_FALSE(shot.Empty());
        EXPECT_EQ(tarvel::test::Rgb(255, 0, 0), shot.At(static_cast<int>(x), static_cast<int>(y)));
        ASSERT_TRUE(tarvel::test::ClickAtRootPixel(x, y));
        clicked = RunLoopUntil([&] { return panel->GetColor() == red; });
      }});
  appkit::Application::Shared().RunModalForWindow(panel.get());
  // The shared panel can outlive `picker`, a local whose address it holds.
  panel->SetDelegate(nullptr);
  EXPECT_TRUE(clicked) << "the click chose the red swatch";
  EXPECT_EQ(red, picker.getChosenColor());
  appkit::ScriptedAnswers::Get().Clear();
}

}  // namespace
