/*
 * Checks when a clipboard change made by another process reaches a recording listener. The test
 * shows a window and waits for focus, schedules the watch on its listener, then lets xclip take
 * over the clipboard selection. The pasteboard's change count must move while the listener still
 * counts 0; a click in the window brings the count to 1, and a second click must leave it there.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "gui/clipboard/cocoa_pasteboard.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/recording_clipboard_side_for_testing.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// Other programs' clicks never reach a monitor under X11: a copy made by xclip is reported at the
// next click in one of our windows, once.
TEST(X11ClipboardWatchTest, ACopyByXclipIsReportedAtTheNextClickInOurWindow) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();

  RecordingWindow window;
  window.CreateNativeWindow(static_cast<int>(300 * s), static_cast<int>(200 * s),
                            appkit::kWindowStyleTitled, false, nullptr);
  ASSERT_TRUE(window.ShowAsChild(nullptr, 2, true));
  ASSERT_TRUE(RunLoopUntil([&] { return !window.window->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(RunLoopUntil([&] { return presenter.HoldsFocus(); }));

  tarvel::test::RecordingClipboardSide side;
  LCocoaPasteBoard watch(&side);
  watch.scheduleEventMonitorHandle();

  const std::string path = tarvel::test::TempPath("copied.txt");
  std::ofstream(path) << "copied elsewhere";
  // Read before xclip starts: a count taken later could already include its copy, and the wait
  // below would then never see a difference.
  const int64_t before = appkit::Pasteboard::General().ChangeCount();
  // With `-quiet` xclip stays in the foreground, so this pid belongs to the process that owns the
  // selection until StopProgram ends it.
  pid_t xclip =
      tarvel::test::StartProgram({"xclip", "-quiet", "-i", "-selection", "clipboard", path});
  ASSERT_TRUE(RunLoopUntil([&] { return appkit::Pasteboard::General().ChangeCount() != before; }))
      << "XFixes reports the new owner";
  EXPECT_EQ(0, side.changes) << "not before a click";

  const gfx::Rect content =
      presenter.Screens().RootPixelsFromScreenRect(window.window->ContentRect());
  // The content rectangle is already in root pixels, so only the offset of 50 is scaled: at scale
  // 2 the click lands 100 pixels in.
  const std::string x = std::to_string(static_cast<int>(content.X() + 50 * s));
  const std::string y = std::to_string(static_cast<int>(content.Y() + 50 * s));
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", x, y}).exitStatus);
  ASSERT_EQ(0, RunProgram({"xdotool", "click", "1"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return side.changes > 0; }));
  // Nothing was copied since the first click, so a count of 2 would mean the same change was
  // reported twice.
  ASSERT_EQ(0, RunProgram({"xdotool", "click", "1"}).exitStatus);
  tarvel::test::RunLoopFor(200);  // a second report would come within this time
  EXPECT_EQ(1, side.changes) << "one change, one report";
  tarvel::test::StopProgram(xclip);
  window.Destroy();
}

}  // namespace
