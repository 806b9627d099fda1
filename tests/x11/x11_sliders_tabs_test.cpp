/*
 * Drags the knob of a track bar and clicks a tab with xdotool, and checks the commands that the
 * dialog receives. BuildSlidersDialog gives the controls their command ids, and the dialog's
 * onCommand hook appends a report for each command to a list that the test compares afterwards.
 * Points in a view are turned into root pixels first, because xdotool works on the whole screen.
 * The list is cleared before each gesture, so that it holds only what that gesture caused.
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/byid/choice_operations.h"
#include "gui/byid/control_creation.h"
#include "gui/sliders/track_bar_impl.h"
#include "gui/sliders/volume_slider_impl.h"
#include "gui/tabs/tab_view_impl.h"
#include "gui/tooltip/tooltip_impl.h"
#include "gui/tooltip/tooltip_view.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// The ids run on from 20, so kVolume is 21 and kTabs is 22.
enum : int { kTrackBar = 20, kVolume, kTabs };
// Each event has its own number, so a report shows by its command alone whether it came from a
// press, a move, a release or a tab.
enum : uint32_t { kMoved = 701, kPressed = 702, kReleased = 703, kTabChanged = 704 };

void BuildSlidersDialog(RecordingWindow& dialog) {
  LMacWindow* w = &dialog;
  AddTrackBar(w, kTrackBar, LTrackBarFlags{true});
  dialog.GetControlView(kTrackBar)->SetFrame(gfx::Rect(20, 40, 214, 20));
  SetTrackBarRange(w, kTrackBar, 0, 100);
  SetTrackBarCommand(w, kTrackBar, kMoved);
  SetTrackBarThirdCommand(w, kTrackBar, kPressed);
  SetTrackBarReleaseCommand(w, kTrackBar, kReleased);
  AddVolumeSlider(w, kVolume);
  LVolumeSliderHolder holder;
  AttachVolumeSlider(&holder, w, kVolume);
  dialog.GetControlView(kVolume)->SetFrame(gfx::Rect(20, 90, 265, 30));
  SetTrackBarValue(w, kVolume, 60);
  CreateTabView(w, kTabs, 20, 130, 360, 110);
  // The null pointer ends the list of labels, as no count is passed.
  const char* labels[] = {"Playback", "Volume", "Shortcuts", nullptr};
  TabInsertTabs(w, kTabs, labels);
  TabSetSelectedCommand(w, kTabs, static_cast<int>(kTabChanged));
}

// What the dialog saw at one command.
struct SliderDialogReport {
  uint32_t command;
  // Read from the track bar at the moment of the command, whichever control sent it.
  int value;
  std::string bubble;  // the bubble's text while it shows
  bool operator==(const SliderDialogReport&) const = default;
};

TEST(X11SlidersTabsTest, ADragReportsPressValuesReleaseAndATabClickSelectsItsTab) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  // Pixels per point: sizes and positions in views are in points, while the native window and the
  // pointer use pixels.
  const double s = presenter.Screens().Scale();

  RecordingWindow dialog;
  dialog.onInit = BuildSlidersDialog;
  std::vector<SliderDialogReport> reports;
  // Stays -1 until the first kMoved, so only one picture is started. That move is at value 20; the
  // 0.8 seconds of sleep put the picture into the two-second pause at 50, with the button still
  // down.
  pid_t screenshot = -1;
  dialog.onCommand = [&](RecordingWindow& d, uint32_t command) {
    auto* slider = static_cast<LCocoaTrackBarImpl*>(d.GetControlView(kTrackBar));
    LCocoaTooltipImpl* bubble = slider->sliderCell().valueTooltip();
    reports.push_back({command, GetTrackBarValue(&d, kTrackBar),
                       bubble->IsVisible() ? bubble->tooltipView()->text() : std::string()});
    // The picture for the notes, taken while the knob is held (the loop must not run here).
    if (command == kMoved && screenshot < 0)
      screenshot = tarvel::test::StartProgram(
          {"sh", "-c", "sleep 0.8 && exec import -silent -window root \"$0\"",
           tarvel::test::ScreenshotPath("i47-sliders.png")});
    return true;
  };
  dialog.CreateNativeWindow(static_cast<int>(400 * s), static_cast<int>(260 * s),
                            appkit::kWindowStyleTitled | appkit::kWindowStyleClosable, false,
                            nullptr);
  dialog.SetTitle("Sliders and tabs");
  ASSERT_TRUE(dialog.ShowAsChild(nullptr, 2, true));
  ASSERT_TRUE(RunLoopUntil([&] { return !dialog.window->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(RunLoopUntil([&] { return presenter.HoldsFocus(); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the dialog shown on the server";
  // Drops whatever was reported while the dialog was being built and shown, since the drag is
  // compared as an exact list.
  reports.clear();

  const gfx::Rect content =
      presenter.Screens().RootPixelsFromScreenRect(dialog.window->ContentRect());
  appkit::View* contentView = dialog.window->ContentView();
  // The root pixel of a point of a view, as two arguments.
  auto root = [&](appkit::View* view, gfx::Point local) {
    gfx::Point p = view->ConvertPointToView(local, contentView);
    // Root pixels count downward from the top, so y is turned over when the content view counts
    // upward: in a view 260 high, y 210 becomes 50.
    if (!contentView->IsFlipped())
      p.y = contentView->Frame().Height() - p.y;
    return std::vector<std::string>{std::to_string(static_cast<int>(content.X() + p.x * s)),
                                    std::to_string(static_cast<int>(content.Y() + p.y * s))};
  };
  // The knob centre for a value of the 214-point track bar (travel 200, knob 14).
  appkit::View* slider = dialog.GetControlView(kTrackBar);
  // Half the knob is 7 points and each value takes 2, so 20 lies at x 47, 50 at 107 and 80 at 167,
  // while 100 ends at 207, 7 short of the full width.
  auto knob = [&](int value) { return root(slider, gfx::Point{7.0 + 2 * value, 10}); };

  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "1", "1"}).exitStatus);
  // One xdotool call carries the whole drag, its commands chained as arguments: move to 20, press,
  // move to 50, pause, move to 80, release.
  std::vector<std::string> gesture = {"xdotool", "mousemove", "--sync"};
  for (const std::vector<std::string>& part : {knob(20),
                                               {"mousedown", "1", "mousemove"},
                                               knob(50),
                                               {"sleep", "2", "mousemove"},
                                               knob(80),
                                               {"mouseup", "1"}})
    gesture.insert(gesture.end(), part.begin(), part.end());
  // Started without waiting for it, so that the loop below handles the press and the moves while
  // the button is still held.
  const pid_t dragging = tarvel::test::StartProgram(gesture);
  int status = 0;
  EXPECT_TRUE(RunLoopUntil([&] { return waitpid(dragging, &status, WNOHANG) == dragging; }));
  // xdotool may have ended before the dialog has handled its last events, so the release is
  // awaited separately.
  EXPECT_TRUE(
      RunLoopUntil([&] { return !reports.empty() && reports.back().command == kReleased; }));
  // The press is reported before the value changes, hence 0 although the pointer is at 20. The
  // bubble shows only during the moves, and a repeated move report would fail the comparison.
  EXPECT_EQ((std::vector<SliderDialogReport>{{kPressed, 0, ""},
                                             {kMoved, 20, "20"},
                                             {kMoved, 50, "50"},
                                             {kMoved, 80, "80"},
                                             {kReleased, 80, ""}}),
            reports);
  // Must hold before the wait below, because waitpid takes -1 to mean any child process.
  ASSERT_GT(screenshot, 0);
  EXPECT_TRUE(RunLoopUntil([&] { return waitpid(screenshot, &status, WNOHANG) == screenshot; }));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the screenshot";

  // A click on the third tab selects it and reports it, as headless.
  auto* tabs = static_cast<LCocoaTabViewImpl*>(dialog.GetControlView(kTabs));
  reports.clear();
  const gfx::Rect tab = tabs->TabRect(2);
  const std::vector<std::string> at = root(tabs, gfx::Point{tab.MidX(), tab.MidY()});
  ASSERT_EQ(0,
            RunProgram({"xdotool", "mousemove", "--sync", at[0], at[1], "click", "1"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return TabGetCurrent(&dialog, kTabs) == 2; }));
  // Exactly one report: the click must neither repeat the tab's command nor set off one of the
  // slider's.
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(kTabChanged, reports[0].command);
  // Closed here while `reports` still exists: it is declared after the dialog, so it is destroyed
  // first, and the command hook refers to it.
  dialog.Destroy();
}

}  // namespace
