#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "platform/appkit/application.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/menu_layout.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/menu_view.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/bundle.h"
#include "platform/testing/scoped_restore.h"
#include "platform/x11/x11_menu_bar.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::ClickAtRootPixel;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

constexpr int kMainToolbarIconId = 201;

// The main window with a large toolbar made in its set-up, as the window's own set-up makes it.
class ToolbarSetUpMainDialog : public MainDialog {
 public:
  void OnInit() override {
    static constexpr LToolBar::ToolBarItem kItems[] = {
        {.command = 1021, .icon = kMainToolbarIconId, .name = "Sync", .label = "Sync"}};
    CreateLargeToolBar(kItems, 1, nullptr, 0);
    MainDialog::OnInit();
  }
};

// Whether a pixel of the content's top strip (the toolbar's place) has the toolbar icon's blue.
bool ToolbarIconOnScreen(const tarvel::test::Screenshot& shot, const gfx::Rect& content, double s) {
  for (int y = 0; y < static_cast<int>(60 * s); ++y)
    for (int x = 0; x < static_cast<int>(200 * s); ++x) {
      const std::vector<int> p =
          shot.At(static_cast<int>(content.X()) + x, static_cast<int>(content.Y()) + y);
      if (p == tarvel::test::Rgb(0x2a, 0x7d, 0xe1))
        return true;
    }
  return false;
}

// Whether the content's bottom rows (the status strip's place) are drawn apart from the middle of
// the content (the window's background).
bool StatusStripOnScreen(const tarvel::test::Screenshot& shot, const gfx::Rect& content) {
  const int x = static_cast<int>(content.MidX());
  return shot.At(x, static_cast<int>(content.Y() + content.Height()) - 4) !=
         shot.At(x, static_cast<int>(content.MidY()));
}

// The main window on the screen with its menu strip, large toolbar and status bar; the Window
// menu's "Hide Toolbar", chosen with the pointer, takes the toolbar off the screen.
TEST(X11MainWindowTest, WindowMenusHideToolbarTakesTheToolbarOffTheScreen) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  // The toolbar's icon, drawn into the resource folder of a program installed under the home.
  const std::string prefix = tarvel::test::TempPath("prefix");
  ScopedRestore executable = sys::SetExecutablePathForTesting((prefix + "/bin/tarvel").c_str());
  const std::string png = prefix + "/share/tarvel/resources/png";
  ASSERT_EQ(0, tarvel::test::RunTool({"mkdir", "-p", png}));
  ASSERT_EQ(0, tarvel::test::RunTool({"convert", "-size", "32x32", "xc:#2a7de1",
                                      png + "/" + std::to_string(kMainToolbarIconId) + ".png"}));

  auto dialog = std::make_unique<ToolbarSetUpMainDialog>();
  dialog->CreateNativeWindow();
  appkit::Window& native = *dialog->window;
  ASSERT_TRUE(RunLoopUntil([&] { return !native.DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(RunLoopUntil([&] { return presenter.HoldsFocus(); }))
      << tarvel::test::KeyboardFocusReport();
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the main window shown on the server";
  ASSERT_EQ(&native, appkit::Application::Shared().MainWindow());
  ASSERT_TRUE(native.GetToolbar() && native.GetToolbar()->IsVisible());
  ASSERT_NE(nullptr, dialog->statusBar.view);

  const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(native.ContentRect());
  const double barTop = content.Y() - appkit::X11MenuBar::kHeightPt * s;
  const appkit::Menu& bar = *appkit::Application::Shared().MainMenu();
  const int windowIndex = bar.IndexOfItemWithTitle("Window");
  ASSERT_GE(windowIndex, 0);

  // Before: the menu strip as drawn, the toolbar and the status bar.
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("i52-before.png")})
                   .exitStatus);
  tarvel::test::Screenshot before = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(before.Empty());
  const double windowLeft = appkit::X11MenuBar::ItemLeft(native, windowIndex);
  const gfx::Image strip = appkit::X11MenuBar::Draw(native, s);
  const int titleX = static_cast<int>((windowLeft + 12) * s);
  const gfx::Rgba8 title = strip.PixelAt(titleX, static_cast<int>(11 * s));
  EXPECT_EQ(tarvel::test::Rgb(title.r, title.g, title.b),
            before.At(static_cast<int>(content.X()) + titleX, static_cast<int>(barTop + 11 * s)))
      << "menu strip";
  EXPECT_TRUE(StatusStripOnScreen(before, content)) << "status bar";
  EXPECT_TRUE(ToolbarIconOnScreen(before, content, s));

  // A click on "Window" opens the menu; once it is drawn, "Hide Toolbar" is clicked.
  std::vector<std::string> titles;
  bool clicked = false;
  auto whenOpen = [&](appkit::MenuTracker& tracker) {
    const gfx::Rect menu =
        presenter.Screens().RootPixelsFromScreenRect(tracker.Windows()[0]->Frame());
    for (const auto& row : tracker.ViewOfLevel(0)->Layout().Rows()) {
      if (!row.item || row.item->IsSeparatorItem())
        continue;
      titles.push_back(row.item->Title());
      if (row.item->Title() == "Hide Toolbar")
        clicked = ClickAtRootPixel(menu.X() + row.rect.MidX() * s, menu.Y() + row.rect.MidY() * s);
    }
  };
  tarvel::test::WhenMenuOpens(whenOpen);
  ASSERT_TRUE(ClickAtRootPixel(content.X() + (windowLeft + 12) * s, barTop + 11 * s));
  ASSERT_TRUE(RunLoopUntil([&] { return !native.GetToolbar()->IsVisible(); }));
  EXPECT_TRUE(clicked);
  EXPECT_EQ((std::vector<std::string>{"Maximize", "Minimize", "Minimize All", "Bring All to Front",
                                      "Arrange in Front", "Hide Toolbar"}),
            titles);
  EXPECT_EQ(nullptr, appkit::MenuTracker::Current());
  const appkit::Menu& windowMenu = *bar.ItemWithTitle("Window")->GetSubmenu();
  EXPECT_EQ("Show Toolbar",
            windowMenu.ItemAtIndex(windowMenu.IndexOfItemWithTag(kCommandToggleToolbar))->Title());

  // After: the toolbar is off the screen.
  ASSERT_TRUE(RunLoopUntil(
      [&] { return !ToolbarIconOnScreen(tarvel::test::TakeScreenshot(), content, s); }));
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("i52-after.png")})
                   .exitStatus);
  EXPECT_TRUE(
      StatusStripOnScreen(tarvel::test::TakeScreenshot(),
                          presenter.Screens().RootPixelsFromScreenRect(native.ContentRect())))
      << "status bar";

  dialog.reset();
  appkit::Application::Shared().SetHelpMenu(nullptr);
  appkit::Application::Shared().SetMainMenu(nullptr);
  runloop::Main().RunUntilIdle();
}

}  // namespace
