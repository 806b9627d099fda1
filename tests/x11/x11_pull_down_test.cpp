/*
 * Drives a pull-down list with real pointer clicks on an X server and checks what the user sees
 * and what the window is told. The test shows a window with three items, waits until it is drawn
 * and focused, then registers a callback for the menu's opening and clicks the list. The callback
 * records the rows and clicks the third one; the chosen row comes back as a recorded command,
 * which ends the final wait.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/pulldown/pull_down_list.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/menu_view.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::ClickAtRootPixel;
using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

constexpr int kDeviceList = 30;

TEST(X11PullDownTest, AClickOpensTheListAndAClickOnARowChoosesIt) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();

  RecordingWindow window;
  window.onInit = [](RecordingWindow& w) {
    CreatePullDownList(&w, kDeviceList, 20, 20, 220, 22);
    for (const char* title : {"Built-in Microphone", "USB Headset", "Line In"})
      AddPullDownItem(&w, kDeviceList, title, 0);
    // Starts on the first item, so that choosing index 2 later is a real change and the check mark
    // has a known row.
    SelectPullDownItem(&w, kDeviceList, 0);
  };
  window.onCommand = [](RecordingWindow&, uint32_t) { return true; };  // recorded only
  window.CreateNativeWindow(static_cast<int>(300 * s), static_cast<int>(160 * s),
                            appkit::kWindowStyleTitled, false, nullptr);
  window.SetTitle("Pull-down");
  ASSERT_TRUE(window.ShowAsChild(nullptr, 2, true));
  ASSERT_TRUE(RunLoopUntil([&] { return !window.window->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(RunLoopUntil([&] { return presenter.HoldsFocus(); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";
  // Anything recorded during set-up would end the later wait for a command before the menu was
  // used.
  window.commands.clear();
  const gfx::Rect content =
      presenter.Screens().RootPixelsFromScreenRect(window.window->ContentRect());
  const gfx::Rect list = window.GetControlView(kDeviceList)->Frame();

  std::vector<std::string> offered;
  bool clicked = false;
  // Runs while the menu is open, so the rows and the screenshot must be taken before the click
  // that chooses a row.
  auto whenOpen = [&](appkit::MenuTracker& tracker) {
    const gfx::Rect menu =
        presenter.Screens().RootPixelsFromScreenRect(tracker.Windows()[0]->Frame());
    const std::string png = std::getenv("TARVEL_PULLDOWN_SCREENSHOT")
                                ? std::getenv("TARVEL_PULLDOWN_SCREENSHOT")
                                : tarvel::test::TempPath("pull-down.png");
    EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root", png}).exitStatus);
    const auto& rows = tracker.ViewOfLevel(0)->Layout().Rows();
    for (const auto& row : rows)
      offered.push_back(row.item->Title() + (row.item->State() ? "*" : ""));
    const gfx::Rect third = rows[2].rect;
    // The menu's corner is already in root pixels but the row's rectangle is in view units, so
    // only the latter is scaled: at scale 2, a row centre 50 units down lies 100 pixels below the
    // corner.
    clicked = ClickAtRootPixel(menu.X() + third.MidX() * s, menu.Y() + third.MidY() * s);
  };
  // Must be registered before the click that opens the menu.
  tarvel::test::WhenMenuOpens(whenOpen);
  ASSERT_TRUE(ClickAtRootPixel(content.X() + list.MidX() * s, content.Y() + list.MidY() * s));
  ASSERT_TRUE(RunLoopUntil([&] { return !window.commands.empty(); }));
  EXPECT_TRUE(clicked);
  // The menu offered the items (not the title item) with the selection's check mark.
  EXPECT_EQ(offered, (std::vector<std::string>{"Built-in Microphone*", "USB Headset", "Line In"}));
  EXPECT_EQ(window.commands, std::vector<uint32_t>{kDeviceList});
  EXPECT_EQ(GetPullDownSelection(&window, kDeviceList), 2);
  EXPECT_EQ(window.GetControlView(kDeviceList)->InspectionText(), "Line In");
  EXPECT_EQ(appkit::MenuTracker::Current(), nullptr);
  window.Destroy();
  // Lets work still queued after the destruction run while the local window object exists.
  runloop::Main().RunUntilIdle();
}

}  // namespace
