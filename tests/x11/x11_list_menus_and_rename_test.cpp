#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/commands/message_handlers.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_header.h"
#include "gui/listview/list_view_manager.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/menu_layout.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/menu_view.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::ClickAtRootPixel;
using tarvel::test::DictationListWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// Moves the pointer to a root pixel (not where it is: a move there would never end) and clicks
// the right button.
bool RightClickAtRootPixel(double x, double y) {
  return RunProgram({"xdotool", "mousemove", "--sync", std::to_string(static_cast<int>(x)),
                     std::to_string(static_cast<int>(y))})
                 .exitStatus == 0 &&
         RunProgram({"xdotool", "click", "3"}).exitStatus == 0;
}

// Once the next pop-up menu is open: a screenshot of the screen to `shot`, then a click on the
// item with `tag`. `clicked` tells whether the click was made.
void ClickItemOnceOpen(int64_t tag, const std::string& shot, bool* clicked) {
  tarvel::test::WhenMenuOpens([tag, shot, clicked](appkit::MenuTracker& tracker) {
    appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
    EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root", shot}).exitStatus);
    const double s = presenter.Screens().Scale();
    const gfx::Rect menu =
        presenter.Screens().RootPixelsFromScreenRect(tracker.Windows()[0]->Frame());
    for (const appkit::MenuLayout::Row& row : tracker.ViewOfLevel(0)->Layout().Rows()) {
      if (row.item && !row.item->IsSeparatorItem() && row.item->Tag() == tag) {
        *clicked = ClickAtRootPixel(menu.X() + row.rect.MidX() * s, menu.Y() + row.rect.MidY() * s);
        return;
      }
    }
    ADD_FAILURE() << "no item " << tag << " in the menu";
    tracker.Cancel();
  });
}

// A right-click on a row opens its context menu; "Rename" there, typing and Return rename the
// dictation. A right-click on the list's header opens the column menu; "Date" there hides the
// date column.
TEST(X11ListMenusTest, RightClicksOpenTheRowAndColumnMenusAndTheirItemsAct) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const double s = appkit::X11Presenter::Shared()->Screens().Scale();
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  DictationListWindow w;
  MainDialog& dialog = *w.dialog;
  LWindow::SetFrameFullScreenAware(&dialog, static_cast<int>(720 * s), static_cast<int>(400 * s),
                                   false);
  std::vector<std::string> paths;
  for (int i = 1; i <= 3; ++i)
    paths.push_back(w.AddRecord(i, {{"name", "Letter " + std::to_string(i)},
                                    {"sendername", "Sender " + std::to_string(i)},
                                    {"loadfiledate", "1765000000"}}));
  SettingsRegistry::SetUserString("MainDialogLV100", "HideCols", "");
  ListSetSelectionCommand(&dialog, kDictationListId, 305);
  dialog.RefreshDictationList(0);
  dialog.ShowColumnsBySettings();
  ASSERT_TRUE(RunLoopUntil([&] { return !dialog.window->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";

  LCocoaListViewImpl* list = GetListViewOfControl(&dialog, kDictationListId);
  ASSERT_NE(list, nullptr);
  const int second = w.RowNamed("Letter 2");
  const gfx::Rect rowRect = list->RectOfRow(second);
  const gfx::Point rowAt = tarvel::test::RootPixelOfViewPoint(
      dialog.window.get(), list, gfx::Point{rowRect.X() + 60, rowRect.MidY()});
  ASSERT_TRUE(ClickAtRootPixel(rowAt.x, rowAt.y));
  ASSERT_TRUE(
      RunLoopUntil([&] { return dialog.selectedDictation == DictationOfRow(&dialog, second); }));

  // Renames: a name of nothing but blanks keeps the name the dictation had.
  const struct {
    const char* typed;
    const char* name;
  } renames[] = {{"New", "New"}, {"   ", "New"}};
  for (const auto& rename : renames) {
    SCOPED_TRACE(std::string("typed \"") + rename.typed + "\"");
    bool clicked = false;
    ClickItemOnceOpen(1030, tarvel::test::ScreenshotPath("req-context-menu.png"), &clicked);
    ASSERT_TRUE(RightClickAtRootPixel(rowAt.x + 20, rowAt.y));
    ASSERT_TRUE(RunLoopUntil([&] { return clicked; }));
    ASSERT_TRUE(RunLoopUntil([] { return appkit::MenuTracker::Current() == nullptr; }));
    ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp())
        << "the chosen item handled: the edit starts";
    ASSERT_EQ(0, RunProgram({"xdotool", "key", "--delay", "20", "ctrl+a"}).exitStatus);
    ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "20", rename.typed}).exitStatus);
    ASSERT_EQ(0, RunProgram({"xdotool", "key", "--delay", "20", "Return"}).exitStatus);
    ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the keys handled: the edit ended";
    // The cell shows the typed text while the edit still runs: the record, written when Return
    // ends the edit, is what tells that the rename was made.
    char stored[IniFile::kValueSize] = {};
    EXPECT_TRUE(RunLoopUntil([&] {
      IniFile::GetString(paths[1].c_str(), "file", "name", "", stored);
      return std::string(stored) == rename.name;
    })) << "the record names \""
        << stored << "\"";
    EXPECT_EQ(rename.name, w.Cell(second, kNameColumn));
  }

  // The header's column menu: "Date" hides column 2.
  LCocoaListViewHeader* header = w.Manager()->header();
  ASSERT_NE(header, nullptr);
  ASSERT_FALSE(ListIsColumnHidden(&dialog, kDictationListId, kLoadDateColumn));
  // The small toolbar's buttons that this test's small window lays over the header go.
  const gfx::Point headerPoint =
      header->ConvertPointToView(gfx::Point{40, header->Bounds().MidY()}, nullptr);
  for (appkit::View* hit = dialog.window->ContentView()->HitTest(headerPoint);
       hit && hit != header && hit->Superview() == dialog.window->ContentView();
       hit = dialog.window->ContentView()->HitTest(headerPoint))
    hit->SetHidden(true);
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp())
      << "the window without the hidden buttons shown on the server";
  const gfx::Point headerAt = tarvel::test::RootPixelOfViewPoint(
      dialog.window.get(), header, gfx::Point{40, header->Bounds().MidY()});
  bool clicked = false;
  ClickItemOnceOpen(1125, tarvel::test::ScreenshotPath("req-header-menu.png"), &clicked);
  ASSERT_TRUE(RightClickAtRootPixel(headerAt.x, headerAt.y));
  ASSERT_TRUE(RunLoopUntil([&] { return clicked; }));
  ASSERT_TRUE(
      RunLoopUntil([&] { return ListIsColumnHidden(&dialog, kDictationListId, kLoadDateColumn); }));
  EXPECT_EQ(4, SettingsRegistry::GetUserInt("MainDialogLV100", "HideCols", 0) & 4);
}

}  // namespace
