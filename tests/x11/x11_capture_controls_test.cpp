/*
 * Checks mouse capture, date entry and control drawing with real input on an X server. Each test
 * first brings up a RecordingWindow through ShowAndWait, because clicks and keys need a window
 * that is drawn, focused and known to the server. Input then comes from xdotool or
 * ClickAtRootPixel at positions in root pixels, and each test waits on the run loop for its effect
 * before checking counts, commands or pixels.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/byid/control_creation.h"
#include "gui/commandlink/command_link_button.h"
#include "gui/commands/command_delivery.h"
#include "gui/datetime/date_time.h"
#include "gui/progress/progress_operations.h"
#include "gui/views/mouse_capture.h"
#include "gui/views/mouse_handler.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/testing_views.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

constexpr uint32_t kDateReport = 4100;
enum : int { kLinkId = 10, kHyperlinkId, kPickerId, kBarId };

// Shows the window and waits until the server shows it and gives it the focus.
void ShowAndWait(RecordingWindow& window, const char* title, double width, double height) {
  // Sizes are given in points and the native window is made in pixels: 300 by 200 at a scale of 2
  // asks for 600 by 400.
  const double s = appkit::X11Presenter::Shared()->Screens().Scale();
  window.onCommand = [](RecordingWindow&, uint32_t) { return true; };  // recorded only
  window.CreateNativeWindow(static_cast<int>(width * s), static_cast<int>(height * s),
                            appkit::kWindowStyleTitled | appkit::kWindowStyleClosable, false,
                            nullptr);
  window.SetTitle(title);
  ASSERT_TRUE(window.ShowAsChild(nullptr, 2, true));
  ASSERT_TRUE(RunLoopUntil([&] { return !window.window->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(RunLoopUntil([&] { return appkit::X11Presenter::Shared()->HoldsFocus(); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";
}

// The root pixel of a point of the view (points from its top-left corner).
gfx::Point RootPixel(LMacWindow& window, appkit::View* view, gfx::Point inView) {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  const gfx::Rect content =
      presenter.Screens().RootPixelsFromScreenRect(window.GetView()->GetWindow()->ContentRect());
  // y is not turned over here, so the result holds for a window view that counts y downwards from
  // its top. At a scale of 1.5, with the content at (100, 50), the point (20, 30) of that view
  // gives root pixel (130, 95).
  const gfx::Point p = view->ConvertPointToView(inView, window.GetView());
  return gfx::Point{content.X() + p.x * s, content.Y() + p.y * s};
}

TEST(X11CaptureTest, AClickIntoAnotherClientsWindowReachesTheCapturedViewUntilReleased) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  RecordingWindow window;
  ShowAndWait(window, "Capture", 300, 200);
  auto captured = std::make_shared<appkit::RecordingView>(gfx::Rect(20, 20, 100, 60));
  window.GetView()->AddSubview(captured);

  // Another client's window far from ours.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, other);
  // Covers x 1200 to 1500 and y 600 to 800, so both clicks below, at (1350, 700) and (1360, 710),
  // fall inside it. Its own connection makes it a different client to the server.
  const ::Window foreign = XCreateSimpleWindow(other, DefaultRootWindow(other), 1200, 600, 300, 200,
                                               0, 0, WhitePixel(other, DefaultScreen(other)));
  XSelectInput(other, foreign, ButtonPressMask);
  XMapRaised(other, foreign);
  XFlush(other);
  // Mapping is asynchronous, and a click sent before the window is viewable would not reach it.
  ASSERT_TRUE(RunLoopUntil([&] {
    XWindowAttributes a{};
    return XGetWindowAttributes(other, foreign, &a) && a.map_state == IsViewable;
  }));
  // Takes a matching press out of the queue without blocking, so each press is reported once.
  auto foreignPressed = [&] {
    XEvent event;
    return XCheckWindowEvent(other, foreign, ButtonPressMask, &event) == True;
  };

  LMouseHandler handler;
  (void)LCocoaMouseCaptureImpl::sharedMouseCapture().setCapture(&handler, captured.get());
  // A click sent before the server has the grab would go to the foreign window.
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the pointer grabbed for the capture";
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(1350, 700));
  ASSERT_TRUE(
      RunLoopUntil([&] { return captured->Count(appkit::EventType::kLeftMouseDown) == 1; }));
  tarvel::test::RunLoopFor(200);  // a release of ours would come within this time
  EXPECT_EQ(0, captured->Count(appkit::EventType::kLeftMouseUp)) << "its release is the other's";
  // Checked while the capture still holds, so a press that leaked to the other client shows here
  // and is not mistaken for the second click.
  EXPECT_FALSE(foreignPressed());

  // Released with the capture: the other client gets its clicks again, our view nothing.
  LCocoaMouseCaptureImpl::sharedMouseCapture().releaseCapture();
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the grab given up";
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(1360, 710));
  EXPECT_TRUE(RunLoopUntil(foreignPressed));
  // Still 1, from the captured click: the second one added nothing.
  EXPECT_EQ(1, captured->Count(appkit::EventType::kLeftMouseDown));
  XDestroyWindow(other, foreign);
  XCloseDisplay(other);
  window.Destroy();
}

TEST(X11DatePickerTest, ADayTypedWithXdotoolReportsAsHeadless) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  RecordingWindow dialog;
  ShowAndWait(dialog, "Date", 320, 100);
  auto picker = std::make_shared<LCocoaDateTimeImpl>(gfx::Rect(20, 30, 220, 24), &dialog);
  picker->setID(kPickerId);
  SetCommandId(*picker, kDateReport, &kDateKey);
  dialog.GetView()->AddSubview(picker);
  picker->setDateTime(appkit::DateOfLocalComponents(appkit::DateComponents{2020, 5, 1, 8, 0, 0}));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the picker shown on the server";

  // A click on the day part both makes the picker first responder and chooses the part that the
  // typed digits go to.
  const gfx::Rect day = picker->ElementRect(appkit::DatePicker::kDay);
  const gfx::Point at = RootPixel(dialog, picker.get(), gfx::Point{day.MidX(), day.MidY()});
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(at.x, at.y));
  ASSERT_TRUE(RunLoopUntil([&] { return dialog.window->FirstResponder() == picker.get(); }));
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", "15"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return picker->Components().day == 15; }));
  // The day can read 15 before the last command has been recorded, so the count waits until the
  // keys are fully handled.
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "every typed key handled";
  int reports = 0;
  for (uint32_t c : dialog.commands)
    reports += c == kDateReport;
  EXPECT_EQ(4, reports) << "two changes, each from the validation and from the action";
  dialog.Destroy();
}

TEST(X11ControlsTest, ADialogWithAHoveredCommandLinkAHyperlinkADatePickerAndAProgressBar) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  RecordingWindow dialog;
  ShowAndWait(dialog, "Controls", 460, 260);

  CreateCommandLinkButton(&dialog, kLinkId, "&Open the recording",
                          "Opens the file you recorded last and starts playing it.");
  auto* link = static_cast<LCocoaCommandLinkButton*>(dialog.GetControlView(kLinkId));
  ASSERT_NE(nullptr, link);
  int w = 0, h = 0;
  link->cmdLinkBtn()->GetPreferredSize(&w, &h);
  // The preferred size is in pixels and frames are in points. If h is 90 at a scale of 1.5, the
  // link is 60 points high and ends at y = 76; the hyperlink then starts at 84, the picker at 116
  // and the bar at 156.
  link->SetFrame(gfx::Rect(16, 16, w / s, h / s));
  CreateHyperlink(&dialog, kHyperlinkId, "Visit the help pages", "https://example.com/help", 0, 16,
                  static_cast<int>(24 + h / s), 200, 20);
  auto picker = std::make_shared<LCocoaDateTimeImpl>(gfx::Rect(16, 56 + h / s, 220, 24), &dialog);
  picker->setDateTime(
      appkit::DateOfLocalComponents(appkit::DateComponents{2026, 12, 13, 14, 5, 0}));
  dialog.GetView()->AddSubview(picker);
  CreateProgressBar(&dialog, kBarId, 16, static_cast<int>(96 + h / s), 300);
  ProgressSetValue(&dialog, kBarId, 0.5);

  // The pointer over the command link highlights it (its tracking area starts out assuming the
  // pointer inside: it comes from below the link).
  for (double y : {h / s + 20, h / s / 2}) {
    // The first y lies 20 points below the link and the second at half its height, so the pointer
    // crosses the link's edge from outside.
    const gfx::Point p = RootPixel(dialog, link, gfx::Point{w / s - 20, y});
    ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", std::to_string(int(p.x)),
                             std::to_string(int(p.y))})
                     .exitStatus);
    // Waiting after each move keeps the two apart, so the entry is seen as a change.
    ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the move handled";
  }
  ASSERT_TRUE(RunLoopUntil([&] { return link->cmdLinkBtn()->mouseInside; }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the highlight shown on the server";

  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("i51-controls.png")})
                   .exitStatus);
  tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(shot.Empty());
  // Inside the highlight, away from the texts: the hover grey.
  const gfx::Point grey = RootPixel(dialog, link, gfx::Point{w / s - 8, h / s - 6});
  // The sample lies 8 points from the link's right edge and 6 from its bottom, and the colour must
  // match exactly.
  EXPECT_EQ(tarvel::test::Rgb(225, 225, 225),
            shot.At(static_cast<int>(grey.x), static_cast<int>(grey.y)));
  dialog.Destroy();
}

}  // namespace
