/*
 * Shows a real status bar window on the X server and checks it from outside, by screen pixels and
 * by a pointer click made with xdotool. The bar draws into the window's content, the presenter
 * puts that content on the server, and the test compares the two at chosen points. The click comes
 * back through the run loop as a command recorded by the window, so the waits for content, focus
 * and server must come before the looks.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/controls/progress_bar.h"
#include "gui/status/status_bar.h"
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

constexpr int kPositionCommand = 4711;

// A window with a status bar of three parts (texts, a progress bar in the last) on the screen: the
// strip shows as the model drew it, and a click on the middle part sends its command.
TEST(X11StatusBarTest, StripRendersAndAClickOnAPartSendsItsCommand) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();

  RecordingWindow window;
  window.onCommand = [](RecordingWindow&, uint32_t) { return true; };  // recorded only
  LStatusBar bar;
  window.CreateNativeWindow(static_cast<int>(480 * s), static_cast<int>(160 * s),
                            appkit::kWindowStyleTitled | appkit::kWindowStyleClosable, false,
                            nullptr);
  window.SetTitle("Status bar");
  bar.Create(window.GetView());
  // The click at x = 200 further down lies between the edges 160 and 300, hence in part 1, the one
  // given the command.
  const int edges[] = {static_cast<int>(160 * s), static_cast<int>(300 * s), -1};
  bar.SetParts(3, edges);
  std::snprintf(bar.parts[0].text, sizeof bar.parts[0].text, "Ready");
  std::snprintf(bar.parts[1].text, sizeof bar.parts[1].text, "Position 0:01:23.456");
  bar.SetPartCommand(1, kPositionCommand);
  bar.SetProgressPart(2);
  bar.SetProgress(0.4);
  ASSERT_TRUE(window.ShowAsChild(nullptr, 2, true));
  ASSERT_TRUE(RunLoopUntil([&] { return !window.window->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(RunLoopUntil([&] { return presenter.HoldsFocus(); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";
  // The last check wants exactly one command, so whatever was recorded while the window came up
  // must not count.
  window.commands.clear();

  // This picture is for a person to look at; the checks below read their own screenshot.
  const std::string png = std::getenv("TARVEL_STATUS_BAR_SCREENSHOT")
                              ? std::getenv("TARVEL_STATUS_BAR_SCREENSHOT")
                              : tarvel::test::TempPath("status-bar.png");
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root", png}).exitStatus);
  tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(shot.Empty());
  const gfx::Rect content =
      presenter.Screens().RootPixelsFromScreenRect(window.window->ContentRect());
  // Takes unscaled content coordinates: at scale 2, x = 476 is read 952 pixels right of the
  // content's left edge.
  auto pixel = [&](double x, double y) {
    return shot.At(static_cast<int>(content.X() + x * s), static_cast<int>(content.Y() + y * s));
  };
  // The strip's grey at its right end, below the top line, and the progress bar's own drawing in
  // the last part: on the screen as the model drew them.
  EXPECT_EQ((std::vector<int>{200, 200, 200}), pixel(476, 150));
  const LCocoaProgressBarImpl* progress = bar.ProgressBar();
  ASSERT_NE(nullptr, progress);
  ASSERT_FALSE(progress->IsHidden());
  const gfx::Rect p = progress->Frame();
  const gfx::Image& model = window.window->DisplayedContent();
  // The model image starts at the content's corner, so the point is scaled but not offset by the
  // content's root position.
  const gfx::Rgba8 inBar =
      model.PixelAt(static_cast<int>((p.X() + 2) * s), static_cast<int>((p.Y() + 3) * s));
  EXPECT_EQ((std::vector<int>{inBar.r, inBar.g, inBar.b}), pixel(p.X() + 2, p.Y() + 3));
  // Equality alone would also hold if the progress bar were missing from both pictures.
  EXPECT_NE((std::vector<int>{200, 200, 200}), pixel(p.X() + 2, p.Y() + 3));

  const std::string x = std::to_string(static_cast<int>(content.X() + 200 * s));
  const std::string y = std::to_string(static_cast<int>(content.Y() + 145 * s));
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", x, y}).exitStatus);
  ASSERT_EQ(0, RunProgram({"xdotool", "click", "1"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return !window.commands.empty(); }));
  EXPECT_EQ((std::vector<uint32_t>{kPositionCommand}), window.commands);
  // Locals go in reverse order, so without this the bar would be destroyed before its window.
  window.Destroy();
}

}  // namespace
