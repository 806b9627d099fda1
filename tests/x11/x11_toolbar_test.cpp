/*
 * Puts a toolbar in a real X11 window and checks it both in the image the window model holds and
 * in screenshots of the server's screen. At full width nothing overflows; once the window is
 * narrowed, an item that no longer fits is chosen by real clicks through the chevron's menu. Order
 * matters: the icons are on disk before the toolbar is created, drawing and server are waited for
 * before pixels are compared, and the menu hook is set before the click.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gui/toolbar/cocoa_toolbar_impl.h"
#include "gui/toolbar/tool_bar.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/menu_layout.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/menu_view.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/toolbar_strip_view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/bundle.h"
#include "platform/testing/scoped_restore.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::ClickAtRootPixel;
using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::ScreenshotPath;
using tarvel::test::TempPath;
using Item = LToolBar::ToolBarItem;

// Icons drawn by ImageMagick into the resource folder of a program installed under the home.
void MakeToolbarIcons(const std::string& resources) {
  ASSERT_EQ(0, tarvel::test::RunTool({"mkdir", "-p", resources + "/png"}));
  // The numbers become file names such as 201.png, and 201 to 205 match the icon fields of the
  // test's item table.
  const std::pair<int, const char*> icons[] = {{201, "#2a7de1"}, {202, "#d9412b"},
                                               {203, "#2fa84f"}, {204, "#8a4fd1"},
                                               {205, "#e0a020"}, {302, "#3c8dbc"}};
  for (const auto& [id, colour] : icons)
    ASSERT_EQ(0, tarvel::test::RunTool({"convert", "-size", "32x32", "xc:none", "-fill", colour,
                                        "-draw", "roundrectangle 2,2 29,29 6,6",
                                        resources + "/png/" + std::to_string(id) + ".png"}));
}

TEST(X11ToolbarTest, ToolbarRendersAndOverflowsWhenNarrowed) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  const std::string prefix = TempPath("prefix");
  // MakeToolbarIcons writes to share/tarvel/resources beside this path's bin folder. The result is
  // held in a local for the whole test.
  ScopedRestore executable = sys::SetExecutablePathForTesting((prefix + "/bin/tarvel").c_str());
  MakeToolbarIcons(prefix + "/share/tarvel/resources");

  static constexpr Item kItems[] = {
      {.type = 0, .command = 100, .icon = 201, .name = "New", .label = "New", .tooltip = "New"},
      {.type = 0, .command = 101, .icon = 202, .name = "Open", .label = "Open"},
      {.type = 6},
      {.type = 3, .command = 102, .icon = 203, .name = "Record", .label = "Record"},
      {.type = 14, .command = 103, .icon = 204, .name = "Loop", .label = "Loop"},
      {.type = 9, .command = 104, .icon = 205, .name = "Send", .label = "Send to"},
  };
  RecordingWindow window;
  window.onCommand = [](RecordingWindow&, uint32_t) { return true; };  // recorded only
  // This size is in pixels, hence the scale factor, while SetContentSize further down takes
  // points: 720 * s here, a plain 330 there.
  window.CreateNativeWindow(
      static_cast<int>(720 * s), static_cast<int>(260 * s),
      appkit::kWindowStyleTitled | appkit::kWindowStyleClosable | appkit::kWindowStyleResizable,
      false, nullptr);
  window.SetTitle("Toolbar");
  LToolBar toolbar;
  std::snprintf(toolbar.settingsName, sizeof toolbar.settingsName, "X11Test");
  std::snprintf(toolbar.toolbarId, sizeof toolbar.toolbarId, "X11Bar");
  // The 6 has to follow the length of kItems. The help item is not in that table, yet it is
  // expected last among the overflow items.
  toolbar.CreateWithHelp(&window, kItems, 6, nullptr, 0);
  toolbar.SelectItem(103, true);
  toolbar.EnableItem(101, false);
  ASSERT_TRUE(window.ShowAsChild(nullptr, 2, true));
  appkit::Window& native = *window.window;
  ASSERT_TRUE(RunLoopUntil([&] { return !native.DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";

  auto check = [&](const char* name) {
    EXPECT_EQ(
        0, RunProgram({"import", "-silent", "-window", "root", ScreenshotPath(name)}).exitStatus);
    tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
    ASSERT_FALSE(shot.Empty());
    const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(native.ContentRect());
    const gfx::Image& model = native.DisplayedContent();
    // The first icon's middle: on the screen as the model drew it, and the icon's blue.
    const int x = static_cast<int>((6 + 67 / 2.0) * s), y = static_cast<int>((4 + 3 + 16) * s);
    // At scale 1 the point is x = 39 (6 + 33.5, cut down) and y = 23; at scale 2 it is 79 and 46.
    // The screenshot needs the content's root position added, the model's image does not.
    const gfx::Rgba8 p = model.PixelAt(x, y);
    EXPECT_EQ((std::vector<int>{p.r, p.g, p.b}),
              shot.At(static_cast<int>(content.X()) + x, static_cast<int>(content.Y()) + y));
    // Equal pixels alone would also pass on two blank pictures. The fill #2a7de1 has red 42 and
    // blue 225, a gap of 183.
    EXPECT_GT(p.b, p.r + 80);
  };
  EXPECT_TRUE(toolbar.impl->toolbar()->OverflowItems().empty());
  check("i43-toolbar.png");

  native.SetContentSize(gfx::Size{330, 260});
  ASSERT_TRUE(
      RunLoopUntil([&] { return native.DisplayedContent().Width() == static_cast<int>(330 * s); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the narrower window shown on the server";
  const std::vector<appkit::ToolbarItem*> overflow = toolbar.impl->toolbar()->OverflowItems();
  ASSERT_FALSE(overflow.empty());
  EXPECT_EQ("X11Bar_Help_1634233456", overflow.back()->ItemIdentifier());
  ASSERT_TRUE(RunLoopUntil([&] { return presenter.HoldsFocus(); }));

  // A click on the chevron opens the overflow menu; once it is drawn, a screenshot is taken and
  // "Send to" is chosen from it.
  bool chose = false;
  std::vector<std::string> titles;
  // Runs while the menu is open. Row rectangles are in the menu's own points, so they are scaled
  // and added to the panel's root position to give the pixel to click.
  auto whenOpen = [&](appkit::MenuTracker& tracker) {
    check("i43-toolbar-overflow.png");
    appkit::Panel& panel = *tracker.Windows()[0];
    const gfx::Rect menu = presenter.Screens().RootPixelsFromScreenRect(panel.Frame());
    const auto& rows = tracker.ViewOfLevel(0)->Layout().Rows();
    // The titles are collected in full before the click, which may close the menu. A row without
    // an item adds an empty string, so it would show up in the comparison below.
    for (const auto& row : rows)
      titles.push_back(row.item ? row.item->Title() : "");
    for (const auto& row : rows)
      if (row.item && row.item->Title() == "Send to")
        chose = ClickAtRootPixel(menu.X() + row.rect.MidX() * s, menu.Y() + row.rect.MidY() * s);
  };
  tarvel::test::WhenMenuOpens(whenOpen);
  // Emptied so that the wait below ends on the menu's command and not on an earlier one.
  window.commands.clear();
  const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(native.ContentRect());
  // The chevron's rectangle is added straight to the content's origin, which relies on the strip
  // starting at the content's top-left corner.
  const auto* strip =
      static_cast<const appkit::ToolbarStripView*>(toolbar.impl->toolbar()->StripView());
  ASSERT_TRUE(ClickAtRootPixel(content.X() + strip->ChevronRect().MidX() * s,
                               content.Y() + strip->ChevronRect().MidY() * s));
  ASSERT_TRUE(RunLoopUntil([&] { return !window.commands.empty(); }));
  EXPECT_TRUE(chose);
  // New, Open and Record therefore still fit on the strip at 330 points.
  EXPECT_EQ((std::vector<std::string>{"Loop", "Send to", "Help"}), titles);
  EXPECT_EQ(std::vector<uint32_t>{104}, window.commands);
  window.Destroy();
}

}  // namespace
