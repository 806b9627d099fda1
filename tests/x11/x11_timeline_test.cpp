/*
 * Drives a VideoTimeline in a real window on the X server and checks both its own state and the
 * pixels on the root window. The timeline is attached to a paint view of the window, filled with a
 * selection, a position and two markers, and then shown. Pointer moves and clicks come from
 * outside through xdotool, so they take the same way in as a user's. Each step first waits for the
 * state it builds on, because input and drawing arrive only while the main loop runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/paint/paint_control_view.h"
#include "gui/timeline/video_timeline.h"
#include "gui/tooltip/tooltip_bubble_tips.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

constexpr int kTimelineControl = 41;

// Counts the position changes reported to the listener, which lets the test wait for the click to
// be handled before it compares positions.
struct UserMoves : TimelineListener {
  void OnUserPositionChange(int) override { ++changes; }
  int changes = 0;
};

// A timeline on the screen: it shows as the model drew it (the position line and its handle),
// a real click seeks to the pixel clicked, and hovering over a marker shows its tip.
TEST(X11TimelineTest, TimelineRendersSeeksOnAClickAndTipsAMarker) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  InstallTooltipBubbleTips();
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();

  RecordingWindow window;
  window.CreateNativeWindow(static_cast<int>(640 * s), static_cast<int>(120 * s),
                            appkit::kWindowStyleTitled | appkit::kWindowStyleClosable, false,
                            nullptr);
  window.SetTitle("Timeline");
  LWindow::CreatePaintControlView(&window, kTimelineControl, 20, 40, 601, 40,
                                  LPaintControlViewOptions{});
  VideoTimeline timeline;
  UserMoves moves;
  // The id has to match the one given to CreatePaintControlView above, since it is how the
  // timeline finds its view in the window.
  timeline.Attach(&window, kTimelineControl);
  timeline.listener = &moves;
  timeline.length = 600000;
  ASSERT_TRUE(timeline.SetSelection(60000, 210000));
  timeline.SetPosition(100000, false, false);
  timeline.AddMarker("Question", 150000, LGuiColorAlpha::FromBytes(40, 120, 40));
  timeline.AddMarker("Answer", 180000, LGuiColorAlpha::FromBytes(40, 40, 200));
  ASSERT_TRUE(window.ShowAsChild(nullptr, 2, true));
  ASSERT_TRUE(RunLoopUntil([&] { return !window.window->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(RunLoopUntil([&] { return presenter.HoldsFocus(); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";

  const gfx::Rect content =
      presenter.Screens().RootPixelsFromScreenRect(window.window->ContentRect());
  // The view's offset of 20, 40 is scaled but px and py are not, as they already are timeline
  // pixels: at scale 1 the click at 450, 5 lands 470, 45 from the content's corner.
  auto root = [&](int px, int py) {  // a timeline pixel on the root window
    return std::pair<int, int>{static_cast<int>(content.X() + 20 * s + px),
                               static_cast<int>(content.Y() + 40 * s + py)};
  };
  tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(shot.Empty());
  const int at = timeline.PositionToPixel(timeline.position);
  auto [lineX, lineY] = root(at, 3);
  EXPECT_EQ(tarvel::test::Rgb(237, 59, 31), shot.At(lineX, lineY)) << "the position line";
  // One pixel in from the handle's left edge, on the timeline's bottom row.
  auto [handleX, handleY] = root(timeline.handleRect[0] + 1, timeline.height - 1);
  EXPECT_EQ(tarvel::test::Rgb(237, 59, 31), shot.At(handleX, handleY)) << "the handle's foot";

  // Pointer over the later marker in the band: after the hover delay its tip shows.
  const int markerX = timeline.PositionToPixel(180000);
  auto [hoverX, hoverY] = root(markerX + 2, timeline.height - 4);
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", std::to_string(hoverX),
                           std::to_string(hoverY)})
                   .exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return timeline.tipShown; }));
  // Positions are in milliseconds, so the marker at 180000 reads as three minutes.
  EXPECT_STREQ("Answer: 0:03:00.0", timeline.tipText.text);
  // tipShown is only the program's own state; the server must have drawn the tip before the
  // picture is taken.
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the tip shown on the server";
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("timeline.png")})
                   .exitStatus);

  // A click above the band, away from the position and the markers, seeks there.
  auto [clickX, clickY] = root(450, 5);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(clickX, clickY));
  ASSERT_TRUE(RunLoopUntil([&] { return moves.changes > 0; }));
  EXPECT_EQ(timeline.PixelToPosition(450), timeline.position);
  // Detached while the window and its view still exist.
  timeline.Detach();
  window.Destroy();
}

}  // namespace
