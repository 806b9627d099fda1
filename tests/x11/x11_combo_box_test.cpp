/*
 * Drives an editable combo box by real key strokes and clicks on an X server. One window goes
 * through two stages: typed text is completed to a whole item, then the drop-down list is opened
 * by its arrow and a row is clicked. The second stage relies on a task that polls from the run
 * loop until the list is up, because the click on the row must happen while the list is open. The
 * recorded command, the selection index and the text then have to agree on the row.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gui/byid/choice_operations.h"
#include "gui/byid/control_creation.h"
#include "gui/combo/combo_box.h"
#include "gui/combo/combo_box_manager.h"
#include "platform/appkit/combo_box_list.h"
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

constexpr int kColourCombo = 40;
constexpr uint32_t kColourChosen = 41;
// Rows are counted from 0 in this order, so Indigo is row 5 and Violet row 6. Violet is the only
// name that starts with "Vi", which makes the completion below unambiguous.
const char* const kColours[] = {"Red",    "Orange", "Yellow", "Green", "Blue",  "Indigo",
                                "Violet", "Black",  "White",  "Grey",  "Brown", nullptr};

TEST(X11ComboBoxTest, TypingCompletesAClickOnTheArrowOpensTheListAndAClickChoosesARow) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();

  RecordingWindow window;
  window.onInit = [](RecordingWindow& w) {
    CreateComboBox(&w, kColourCombo, 20, 20, 220);
    AddComboItems(&w, kColourCombo, kColours);
    AsComboBoxImpl(w.GetControlView(kColourCombo))
        ->manager()
        ->setSelectionChangeCommand(kColourChosen);
  };
  window.onCommand = [](RecordingWindow&, uint32_t) { return true; };  // recorded only
  window.CreateNativeWindow(static_cast<int>(300 * s), static_cast<int>(120 * s),
                            appkit::kWindowStyleTitled, false, nullptr);
  window.SetTitle("Combo box");
  ASSERT_TRUE(window.ShowAsChild(nullptr, 2, true));
  ASSERT_TRUE(RunLoopUntil([&] { return !window.window->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(RunLoopUntil([&] { return presenter.HoldsFocus(); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";
  const gfx::Rect content =
      presenter.Screens().RootPixelsFromScreenRect(window.window->ContentRect());
  // This frame is in the view's own units, not pixels, so its coordinates are multiplied by the
  // scale before they are added to the content origin.
  const gfx::Rect box = window.GetControlView(kColourCombo)->Frame();

  // Typing into the field completes to the first colour that starts with the text.
  ASSERT_TRUE(ClickAtRootPixel(content.X() + (box.X() + 30) * s, content.Y() + box.MidY() * s));
  ASSERT_TRUE(RunLoopUntil(
      [&] { return window.window->FirstResponder() == window.GetControlView(kColourCombo); }));
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", "Vi"}).exitStatus);
  char text[260] = "";
  ASSERT_TRUE(RunLoopUntil([&] {
    ComboGetText(&window, kColourCombo, text);
    return std::string(text) == "Violet";
  })) << text;

  // The arrow opens the list (it scrolls: eleven rows, eight shown); a click chooses a row.
  window.commands.clear();
  int shownRows = 0;
  bool clicked = false;
  // The function posts itself again until the list is there, so it captures itself by reference
  // and has to stay a local of the test body, which outlives the polling.
  std::function<void()> whenOpen = [&] {
    appkit::ComboBoxList* list = appkit::ComboBoxList::Current();
    // A list whose panel has no X window yet counts as not open, since a click could not reach it.
    if (!list || presenter.XWindowOf(*list->GetWindow()) == 0) {
      runloop::Main().PostDelayed(50, whenOpen);
      return;
    }
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the open list shown on the server";
    const std::string png = std::getenv("TARVEL_COMBO_SCREENSHOT")
                                ? std::getenv("TARVEL_COMBO_SCREENSHOT")
                                : tarvel::test::TempPath("combo-box.png");
    EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root", png}).exitStatus);
    appkit::Panel& panel = *list->GetWindow();
    // The division is cut to a whole number, so a panel edge thinner than one row does not add to
    // the count.
    shownRows = static_cast<int>(panel.Frame().Height() / list->ListView()->RowHeight());
    const gfx::Point row = panel.ConvertPointToScreen(list->WindowPointOfRow(5));
    const gfx::Rect pixel = presenter.Screens().RootPixelsFromScreenRect(gfx::Rect(row, {0, 0}));
    clicked = ClickAtRootPixel(pixel.X(), pixel.Y());
  };
  // The poll is queued before the click, so that it still runs if handling the click does not
  // return until the list closes.
  runloop::Main().PostDelayed(50, whenOpen);
  ASSERT_TRUE(ClickAtRootPixel(content.X() + (box.MaxX() - 8) * s, content.Y() + box.MidY() * s));
  // The commands were cleared after the typing, so whatever ends this wait was sent during the
  // list stage.
  ASSERT_TRUE(RunLoopUntil([&] { return !window.commands.empty(); }));
  EXPECT_TRUE(clicked);
  EXPECT_EQ(shownRows, appkit::ComboBoxList::kVisibleRows);
  EXPECT_EQ(window.commands, std::vector<uint32_t>{kColourChosen});
  // The typed text had left Violet, row 6, in the field; index 5 and "Indigo" together show that
  // the click replaced it.
  EXPECT_EQ(ComboGetSelection(&window, kColourCombo), 5u);
  ComboGetText(&window, kColourCombo, text);
  EXPECT_STREQ(text, "Indigo");
  ASSERT_TRUE(RunLoopUntil([&] { return appkit::ComboBoxList::Current() == nullptr; }));
  window.Destroy();
  runloop::Main().RunUntilIdle();
}

}  // namespace
