/*
 * Checks that the main window's view settings lead to the right layout, titles and stored
 * positions. Each test builds a dialog through the fixture, writes settings as text or calls a
 * view method, then reads the result back from the window, the controls, the main menu and the
 * settings. Settings, menu and modal depth are reached through shared objects rather than through
 * the dialog, so a test first sets the values it depends on. Expected sizes are computed in pixels
 * from the dialog's character height and the window's backing scale, so they hold at other fonts
 * and scales.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/mainwindow/chrome/main_toolbar_tables.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_ids.h"
#include "gui/layout/control_geometry.h"
#include "gui/modal/modal_depth.h"
#include "gui/placement/screen_queries.h"
#include "platform/appkit/application.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window.h"
#include "tests/support/dictation_list_window_for_testing.h"

namespace {

using namespace tarvel::test;

std::string ViewsSetting(const char* section, const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(section, name, "<none>", value);
  return value;
}

// The title of the menu item that shows or hides the toolbar.
std::string ToggleToolbarItemTitle() {
  // Looks one level deep, in the submenus of the bar's items, and finds the item by its command
  // tag because its title is what changes. The two placeholder results tell a missing menu bar
  // from a missing item when a test fails.
  const appkit::Menu* bar = appkit::Application::Shared().MainMenu();
  if (!bar)
    return "<no menu>";
  for (const auto& item : bar->Items())
    if (const appkit::Menu* menu = item->GetSubmenu())
      if (const appkit::MenuItem* found = menu->ItemWithTag(kCommandToggleToolbar))
        return found->Title();
  return "<none>";
}

// The scripted answers are a shared object, so they are cleared on both sides of each test and
// none carries over to the next.
class MainDialogViewsTest : public ::testing::Test {
 protected:
  void SetUp() override { appkit::ScriptedAnswers::Get().Clear(); }
  void TearDown() override { appkit::ScriptedAnswers::Get().Clear(); }
  MainDialog& D() { return *w.dialog; }
  appkit::Window& Native() { return *w.dialog->window; }

  // Declared before the window, so the folders are set up first and torn down after it.
  StoreFoldersForTesting folders;
  DictationListWindow w;
};

TEST_F(MainDialogViewsTest, VideoPanelFollowsShowVideoAndTheSelectedRecord) {
  w.AddRecord(1, {{"name", "audio"}});
  w.AddRecord(2, {{"name", "video"}, {"mediatype", "1"}});
  const std::string unloaded = w.AddRecord(3, {{"name", "unloaded"}, {"mediatype", "1"}});
  // Overwrites the flag after the record is made: the media type still says video, so loadcomplete
  // alone must keep the panel hidden.
  IniFile::WriteString(unloaded.c_str(), "file", "loadcomplete", "false");
  D().RefreshDictationList(-1);
  struct Case {
    const char* showVideo;
    // With "0" and "1" the selection has no say. The other values must follow the selected record,
    // and "5" must give the same answers as "2".
    const char* record;  // null: nothing selected
    bool shown;
  } cases[] = {
      {"0", nullptr, true}, {"0", "audio", true},  {"1", "video", false},    {"1", nullptr, false},
      {"2", "video", true}, {"2", "audio", false}, {"2", "unloaded", false}, {"2", nullptr, false},
      {"5", "video", true}, {"5", "audio", false}, {"", "video", true},      {"", "audio", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "showvideo \"" << c.showVideo << "\" " << (c.record ? c.record : "none"));
    SettingsRegistry::SetUserString("Settings", "showvideo", c.showVideo);
    if (c.record)
      w.SelectRows({w.RowNamed(c.record)});
    else
      w.SelectRows({});
    EXPECT_EQ(c.shown, D().IsVideoShown());
  }
}

TEST_F(MainDialogViewsTest, MiniViewAndBackRestoresTheStandardPlacementAndTitles) {
  // Keeps the video panel out of the mini layout, on which the height formula and the zero
  // videoHeight below depend.
  SettingsRegistry::SetUserString("Settings", "showvideo", "1");
  D().SetWindowFrame(40, 60, 1000, 640);
  int x0 = 0, y0 = 0, w0 = 0, h0 = 0;
  GetWindowPosition(D(), &x0, &y0);
  GetWindowPixelSize(D(), &w0, &h0);
  ASSERT_EQ("Hide Toolbar", ToggleToolbarItemTitle());

  // Passing false saves the standard placement before the window shrinks, so the stored width is
  // still w0. ShowStandardView later restores from that entry.
  D().ShowMiniView(false);
  EXPECT_TRUE(D().miniView);
  EXPECT_EQ(std::to_string(w0), ViewsSetting("WindowStandard", "Width"));
  EXPECT_EQ("Show Toolbar", ToggleToolbarItemTitle());
  EXPECT_FALSE(Native().StyleMask() & appkit::kWindowStyleResizable);
  EXPECT_TRUE(GetControlView(&D(), 800)->IsHidden()) << "status bar";
  EXPECT_TRUE(GetControlView(&D(), 1000)->IsHidden()) << "list";
  EXPECT_FALSE(GetControlView(&D(), 1066)->IsHidden()) << "mini panel";
  // The small toolbar's buttons go with their strip: none stays over the mini view's controls.
  const LToolBar::ToolBarItem* small = SmallToolbarTable();
  for (int i = 0; i < kSmallToolbarItemCount; ++i) {
    // Entries with command 0 have no control to look up; ShowSmallToolbar skips them too.
    if (small[i].command == 0)
      continue;
    ASSERT_NE(nullptr, GetControlView(&D(), small[i].command)) << small[i].command;
    EXPECT_TRUE(GetControlView(&D(), small[i].command)->IsHidden()) << small[i].command;
  }
  // The mini view's size: without video, the toolbar strip + 12 + two rows of round(1.29 uh)
  // with their gaps + the button row + 12.
  MainDialog::MiniLayout m;
  D().MeasureMiniLayout(&m);
  const double uh = D().charHeightPixels;
  // Adding 0.5 before the cast rounds to the nearest pixel. With uh = 16, row is 21 (20.64) and
  // buttons is 32, so the expected height is the toolbar plus 122.
  const int row = static_cast<int>(1.29 * uh + 0.5), buttons = static_cast<int>(2 * uh + 0.5);
  EXPECT_EQ(D().GetToolbarHeight() + 12 + 2 * row + 24 + buttons + 12, m.height);
  EXPECT_EQ(static_cast<int>(330 * D().BackingScale()), m.width);
  EXPECT_EQ(0, m.videoHeight);
  const double s = D().BackingScale();
  // The content rect is in points, the layout in pixels. Rounding matters because dividing by the
  // scale and multiplying back may land just under the whole number.
  EXPECT_EQ(m.width, static_cast<int>(Native().ContentRect().Width() * s + 0.5));
  EXPECT_EQ(m.height, static_cast<int>(Native().ContentRect().Height() * s + 0.5));

  D().ShowStandardView();
  EXPECT_FALSE(D().miniView);
  int x1 = 0, y1 = 0, w1 = 0, h1 = 0;
  GetWindowPosition(D(), &x1, &y1);
  GetWindowPixelSize(D(), &w1, &h1);
  EXPECT_EQ(x0, x1);
  EXPECT_EQ(y0, y1);
  EXPECT_EQ(w0, w1);
  EXPECT_EQ(h0, h1);
  EXPECT_EQ("Hide Toolbar", ToggleToolbarItemTitle());
  EXPECT_TRUE(Native().StyleMask() & appkit::kWindowStyleResizable);
  EXPECT_EQ("Tarvel Transcription", Native().Title());
  EXPECT_FALSE(GetControlView(&D(), 1000)->IsHidden());
  EXPECT_TRUE(GetControlView(&D(), 1066)->IsHidden());
  for (int i = 0; i < kSmallToolbarItemCount; ++i) {
    if (small[i].command != 0) {
      EXPECT_FALSE(GetControlView(&D(), small[i].command)->IsHidden()) << small[i].command;
    }
  }
  // The mini view took no modal count, so none is given back: the next modal run still
  // disables the menus.
  EXPECT_EQ(0, ModalDepth());
  ASSERT_TRUE(IncreaseModalDepth());
  EXPECT_FALSE(appkit::Application::Shared().MainMenu()->Items()[0]->IsEnabled());
  // Pairs with the increase above, so the shared depth is back at 0 for later tests.
  DecreaseModalDepth();
}

TEST_F(MainDialogViewsTest, TheMiniControlSettingSwitchesViewsAndKeepsTheMiniPosition) {
  // Written directly, since ToggleMiniControl turns the mini view on only when exactly one record
  // is selected.
  SettingsRegistry::SetUserString("Settings", "control", "1");
  D().ApplyViewSettings(true);
  ASSERT_TRUE(D().miniView);
  int x = 0, y = 0;
  GetWindowPosition(D(), &x, &y);
  EXPECT_EQ(std::to_string(x), ViewsSetting("MainWindow", "MiniWindowPositionX"));
  EXPECT_EQ(std::to_string(y), ViewsSetting("MainWindow", "MiniWindowPositionY"));

  // Without saving, the mini window goes where the settings say.
  SettingsRegistry::SetUserString("MainWindow", "MiniWindowPositionX", "300");
  SettingsRegistry::SetUserString("MainWindow", "MiniWindowPositionY", "250");
  // With true, the window's current position would overwrite the 300 and 250 just written.
  D().ApplyViewSettings(false);
  GetWindowPosition(D(), &x, &y);
  EXPECT_EQ(300, x);
  EXPECT_EQ(250, y);

  SettingsRegistry::SetUserString("Settings", "control", "0");
  // On leaving, the position is stored again from the window before the standard placement is
  // restored, so 300 survives.
  D().ApplyViewSettings(false);
  EXPECT_FALSE(D().miniView);
  EXPECT_EQ("300", ViewsSetting("MainWindow", "MiniWindowPositionX")) << "kept when leaving";
  EXPECT_EQ("Hide Toolbar", ToggleToolbarItemTitle());
}

TEST_F(MainDialogViewsTest, TheNoticeBarTakesItsStripAboveTheListUntilItIsHidden) {
  const int toolbar = D().GetToolbarHeight();
  int x = 0, y = 0, width = 0, height = 0;
  GetControlRect(&D(), 1001, &x, &y, &width, &height);
  ASSERT_EQ(toolbar, y);
  D().infoBar.Show("A note", "Open", 17, nullptr, -1, nullptr, -1, 0, 0);
  // The bar is 2.375 character heights, rounded: a height of 20 gives 47.5 and so 48 pixels.
  const int strip = static_cast<int>(2.375 * D().charHeightPixels + 0.5);
  GetControlRect(&D(), kInfoBarControlId, &x, &y, &width, &height);
  EXPECT_EQ(0, x);
  EXPECT_EQ(toolbar, y);
  EXPECT_EQ(strip, height);
  // No refit is called here, so showing the bar must itself have moved the controls below it.
  GetControlRect(&D(), 1001, &x, &y, &width, &height);
  EXPECT_EQ(toolbar + strip, y) << "the small toolbar below the bar";

  D().OnCommand(kCommandHideInfoBar, 0);  // the close cross's command
  EXPECT_FALSE(D().infoBar.shown);
  EXPECT_TRUE(GetControlView(&D(), kInfoBarControlId)->IsHidden());
  GetControlRect(&D(), 1001, &x, &y, &width, &height);
  EXPECT_EQ(toolbar, y);
}

}  // namespace
