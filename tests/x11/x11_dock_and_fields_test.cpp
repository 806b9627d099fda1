/*
 * Drives the main window on a real X server, once through the toolbar's Dock menu and once through
 * the clipboard. Both tests skip when the X11 back end cannot start, and otherwise install the
 * command handlers and store folders before they build the window. The Dock test clicks at root
 * pixels worked out from the window's own layout; a callback that runs while the menu is open
 * records what it sees in locals, which the test checks once the command has run. The clipboard
 * test sends the command directly and reads the result with a separate program.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/seams/dock_interfaces.h"
#include "gui/commands/message_handlers.h"
#include "gui/toolbar/cocoa_toolbar_impl.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/menu_layout.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/menu_view.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::ClickAtRootPixel;
using tarvel::test::DictationListWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

int g_x11DockOptionsRuns = 0;
// Stands in for the options dialog, so the run count is the only sign that the menu command
// arrived.
bool X11DockOptionsDouble(LWindow*) {
  ++g_x11DockOptionsRuns;
  return false;
}

// A click on the main toolbar's Dock button opens its menu right below the button; choosing
// "Audio File Transfer Method..." runs the dock options dialog.
TEST(X11DockAndFieldsTest, DockMenuOpensAtTheDockButton) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  DockOptionsDialog::Install(&X11DockOptionsDouble);
  DictationListWindow w;
  MainDialog& dialog = *w.dialog;
  LWindow::SetFrameFullScreenAware(&dialog, static_cast<int>(1100 * s), static_cast<int>(500 * s),
                                   false);
  appkit::Window& native = *dialog.window;
  // The click goes through the server, so the window must be drawn, focused and known to the
  // server first.
  ASSERT_TRUE(RunLoopUntil([&] { return !native.DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(RunLoopUntil([&] { return presenter.HoldsFocus(); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";
  ASSERT_NE(dialog.largeToolbar.impl, nullptr);
  const gfx::Rect button = dialog.largeToolbar.impl->getDropDownItemBounds(1014);
  ASSERT_FALSE(button.IsEmpty());
  const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(native.ContentRect());

  gfx::Rect menu;
  std::vector<std::string> titles;
  bool chose = false;
  // Captures locals by reference, so the test has to stay in scope until the menu has closed.
  auto whenOpen = [&](appkit::MenuTracker& tracker) {
    EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                             tarvel::test::ScreenshotPath("cmdB-dock-menu.png")})
                     .exitStatus);
    menu = presenter.Screens().RootPixelsFromScreenRect(tracker.Windows()[0]->Frame());
    for (const auto& row : tracker.ViewOfLevel(0)->Layout().Rows()) {
      if (!row.item || row.item->IsSeparatorItem())
        continue;
      titles.push_back(row.item->Title());
      // Stays false if the title is missing or the click fails. Row positions are scaled and added
      // to the menu's root origin: origin 100, middle 30 and scale 2 give 160.
      if (row.item->Title() == "Audio File Transfer Method...")
        chose = ClickAtRootPixel(menu.X() + row.rect.MidX() * s, menu.Y() + row.rect.MidY() * s);
    }
  };
  // Registered before the click, so that the callback is in place when the menu opens.
  tarvel::test::WhenMenuOpens(whenOpen);
  ASSERT_TRUE(ClickAtRootPixel(content.X() + button.MidX() * s, content.Y() + button.MidY() * s));
  ASSERT_TRUE(RunLoopUntil([&] { return g_x11DockOptionsRuns == 1; }));
  EXPECT_TRUE(chose);
  EXPECT_EQ((std::vector<std::string>{"Audio Cable Method...", "Audio File Transfer Method..."}),
            titles);
  // The menu's top left corner is the button's bottom left corner.
  EXPECT_LE(std::abs(menu.X() - (content.X() + button.X() * s)), 2 * s);
  // The tolerance is two units of the layout, so 4 pixels at scale 2.
  EXPECT_LE(std::abs(menu.Y() - (content.Y() + button.MaxY() * s)), 2 * s);
  EXPECT_EQ(nullptr, appkit::MenuTracker::Current());
  DockOptionsDialog::Install(nullptr);
}

// Copy Sender Details puts the selected dictation's sender on the shared clipboard, where
// another program reads it.
TEST(X11DockAndFieldsTest, CopySenderDetailsReachesOtherPrograms) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  DictationListWindow w;
  MainDialog& dialog = *w.dialog;
  w.AddRecord(1, {{"name", "Letter"},
                  {"sendername", "Ann Lee"},
                  {"company", "Lee & Co"},
                  {"phone", "555 0100"},
                  {"address1", "1 Main Street"}});
  dialog.RefreshDictationList(-1);
  w.SelectRows({0});
  ASSERT_NE(dialog.selectedDictation, nullptr);
  dialog.OnCommand(1111, 0);
  // An X selection is served by its owner on request, so xclip can read the text only once this
  // process owns it.
  ASSERT_TRUE(
      RunLoopUntil([] { return appkit::X11Presenter::Shared()->Clipboard().OwnsSelection(); }));
  const tarvel::test::ProgramResult read = RunProgram({"xclip", "-o", "-selection", "clipboard"});
  EXPECT_EQ(0, read.exitStatus);
  // The phone line alone carries a label, and the dictation's own name, "Letter", is left out.
  EXPECT_EQ("Ann Lee\nLee & Co\n[phone] 555 0100\n1 Main Street", read.output);
}

}  // namespace
