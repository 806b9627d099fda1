#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui/keys/key.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/menus/cocoa_menu_impl.h"
#include "gui/menus/menu_holder.h"
#include "platform/appkit/application.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/menu_layout.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/menu_view.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_menu_bar.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::ClickAtRootPixel;
using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

constexpr int kOpenCommand = 20, kClose = 21, kRecentOne = 22, kUndo = 30, kHelpCommand = 40;

// Makes `window` (`widthPt` by `heightPt`, titled `title`) the window of the menu strip, with
// `main` as the application's main menu; its commands are recorded only.
void MakeMenuWindow(RecordingWindow& window,
                    LMenu& main,
                    double widthPt,
                    double heightPt,
                    const char* title) {
  const double s = appkit::X11Presenter::Shared()->Screens().Scale();
  window.onCommand = [](RecordingWindow&, uint32_t) { return true; };
  window.CreateNativeWindow(static_cast<int>(widthPt * s), static_cast<int>(heightPt * s),
                            appkit::kWindowStyleTitled | appkit::kWindowStyleClosable, false,
                            nullptr);
  window.SetTitle(title);
  main.Create(&window, "");
  appkit::Application::Shared().SetMainMenu(main.menu);
  appkit::Application::Shared().SetMenuBarWindow(window.window.get());
}

// Shows the window with the keyboard, drawn on the server, and forgets its commands so far.
void ShowMenuWindow(RecordingWindow& window) {
  ASSERT_TRUE(window.ShowAsChild(nullptr, 2, true));
  ASSERT_TRUE(RunLoopUntil([&] { return !window.window->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(RunLoopUntil([] { return appkit::X11Presenter::Shared()->HoldsFocus(); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";
  window.commands.clear();
}

TEST(X11MenusTest, MenuBarOpensADrawnMenuAndAClickOnAnItemSendsItsCommand) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();

  RecordingWindow window;
  LMenu main;
  MakeMenuWindow(window, main, 420, 240, "Menus");
  const LKeyToCommandMap keys[] = {{{'O' | kKeyCommandBit}, kOpenCommand},
                                   {{'W' | kKeyCommandBit | kKeyShiftBit}, kClose}};
  const LMenuTableRow rows[] = {{-1, "&File", 0},       {kOpenCommand, "Open...", 0},
                                {-1, "Open Recent", 0}, {kRecentOne, "One", 0},
                                {-1, nullptr, 0},       {0, nullptr, 0},
                                {kClose, "Close", 0},   {-1, nullptr, 0},
                                {-1, "Edit", 0},        {kUndo, "Undo", 0},
                                {-1, nullptr, 0}};
  main.BuildFromTable(&window, rows, std::size(rows), keys, std::size(keys));
  appkit::Menu* file = LCocoaMenuImpl::getSubmenuWithTitle(main.menu.get(), "File");
  LCocoaMenuImpl::checkItem(file, kOpenCommand, true);

  ASSERT_NO_FATAL_FAILURE(ShowMenuWindow(window));

  appkit::Window& model = *window.window;
  ASSERT_EQ(appkit::Application::Shared().MainWindow(), &model);
  const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(model.ContentRect());
  const double barTop = content.Y() - appkit::X11MenuBar::kHeightPt * s;

  // Once the menu is open (inside its tracking), a screenshot is taken and "Close" is clicked.
  tarvel::test::Screenshot shot;
  gfx::Image drawnMenu;
  gfx::Rect menuPixels;
  std::vector<gfx::Point> clicks;
  bool clicked = false;
  auto whenOpen = [&](appkit::MenuTracker& tracker) {
    appkit::Panel& panel = *tracker.Windows()[0];
    menuPixels = presenter.Screens().RootPixelsFromScreenRect(panel.Frame());
    drawnMenu = panel.RenderContent();
    const std::string png = std::getenv("TARVEL_MENUS_SCREENSHOT")
                                ? std::getenv("TARVEL_MENUS_SCREENSHOT")
                                : tarvel::test::TempPath("menus.png");
    EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root", png}).exitStatus);
    shot = tarvel::test::TakeScreenshot();
    const auto& rows = tracker.ViewOfLevel(0)->Layout().Rows();
    const gfx::Rect close = rows[rows.size() - 1].rect;
    clicked =
        ClickAtRootPixel(menuPixels.X() + close.MidX() * s, menuPixels.Y() + close.MidY() * s);
  };
  tarvel::test::WhenMenuOpens(whenOpen);
  const double fileLeft = appkit::X11MenuBar::ItemLeft(model, 0);
  ASSERT_TRUE(ClickAtRootPixel(content.X() + (fileLeft + 12) * s, barTop + 8 * s));
  ASSERT_TRUE(RunLoopUntil([&] { return !window.commands.empty(); }));
  EXPECT_TRUE(clicked);
  EXPECT_EQ(window.commands, std::vector<uint32_t>{kClose});
  EXPECT_EQ(appkit::MenuTracker::Current(), nullptr);

  // The menu opened right below the "File" title, drawn as the model drew it: its border, the
  // check mark of "Open..." in the state column, and the strip's separator line above the content.
  ASSERT_FALSE(shot.Empty());
  EXPECT_NEAR(menuPixels.X(), content.X() + fileLeft * s, 1);
  EXPECT_NEAR(menuPixels.Y(), content.Y(), 1);
  // The border and the separator between "Open Recent" and "Close" as the model drew them.
  ASSERT_FALSE(drawnMenu.IsEmpty());
  const appkit::MenuLayout layout(*file);
  for (const gfx::Point p : {gfx::Point{0, menuPixels.Height() / 2},
                             gfx::Point{40 * s, layout.Rows()[2].rect.MidY() * s}}) {
    const gfx::Rgba8 drawn = drawnMenu.PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_EQ(
        (std::vector<int>{drawn.r, drawn.g, drawn.b}),
        shot.At(static_cast<int>(menuPixels.X() + p.x), static_cast<int>(menuPixels.Y() + p.y)))
        << p.x << "," << p.y;
  }
  bool mark = false;
  const double openTop = menuPixels.Y() + appkit::kMenuPaddingPt * s;
  for (int x = 2; x < appkit::kMenuStateColumnPt * s; ++x)
    for (int y = 0; y < appkit::kMenuItemHeightPt * s; ++y)
      mark = mark ||
             shot.At(static_cast<int>(menuPixels.X() + x), static_cast<int>(openTop + y))[0] < 128;
  EXPECT_TRUE(mark) << "check mark";
  const gfx::Image bar = appkit::X11MenuBar::Draw(model, s);
  for (const gfx::Point p : {gfx::Point{300 * s, appkit::X11MenuBar::kHeightPt * s - 1},
                             gfx::Point{(fileLeft + 12) * s, 8 * s}}) {
    const gfx::Rgba8 drawn = bar.PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_EQ((std::vector<int>{drawn.r, drawn.g, drawn.b}),
              shot.At(static_cast<int>(content.X() + p.x), static_cast<int>(barTop + p.y)));
  }

  appkit::Application::Shared().SetMainMenu(nullptr);
  window.Destroy();
}

// A window too narrow for its menu strip: the titles that do not fit give way to a "»" button at
// the strip's end, whose menu holds them, each with its own menu; an item of such a menu, reached
// by the mouse alone, sends its command to the window as from its own title.
TEST(X11MenusTest, TitlesTheStripHasNoRoomForOpenFromItsOverflowButton) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();

  RecordingWindow window;
  LMenu main;
  MakeMenuWindow(window, main, 150, 160, "Narrow");
  const LMenuTableRow rows[] = {
      {-1, "File", 0},     {kOpenCommand, "Open...", 0}, {-1, nullptr, 0},
      {-1, "Edit", 0},     {kUndo, "Undo", 0},           {-1, nullptr, 0},
      {-1, "Bookmark", 0}, {kRecentOne, "One", 0},       {-1, nullptr, 0},
      {-1, "Settings", 0}, {kClose, "Playback...", 0},   {-1, nullptr, 0},
      {-1, "Help", 0},     {kHelpCommand, "Help", 0},    {-1, nullptr, 0}};
  main.BuildFromTable(&window, rows, std::size(rows), nullptr, 0);
  ASSERT_NO_FATAL_FAILURE(ShowMenuWindow(window));

  appkit::Window& model = *window.window;
  const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(model.ContentRect());
  const double barTop = content.Y() - appkit::X11MenuBar::kHeightPt * s;

  // The "»" button, drawn at the strip's right end, opens the menu of the titles that gave way;
  // a click on "Settings" there opens its menu, and a click on its item sends the item's command.
  std::vector<std::string> overflowTitles;
  bool clicked = false;
  tarvel::test::WhenMenuOpens([&](appkit::MenuTracker& tracker) {
    const gfx::Rect shown =
        presenter.Screens().RootPixelsFromScreenRect(tracker.Windows()[0]->Frame());
    const auto& titles = tracker.ViewOfLevel(0)->Layout().Rows();
    const appkit::MenuLayout::Row* settings = nullptr;
    for (const appkit::MenuLayout::Row& row : titles) {
      overflowTitles.push_back(row.item->Title());
      if (row.item->Title() == "Settings")
        settings = &row;
    }
    if (!settings) {
      tracker.Cancel();
      return;
    }
    ASSERT_TRUE(ClickAtRootPixel(shown.X() + settings->rect.MidX() * s,
                                 shown.Y() + settings->rect.MidY() * s));
    ASSERT_TRUE(RunLoopUntil([&] {
      return tracker.Windows().size() == 2 && presenter.XWindowOf(*tracker.Windows()[1]) != 0;
    })) << "a click on \"Settings\" opens no menu";
    ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the Settings menu drawn";
    const gfx::Rect sub =
        presenter.Screens().RootPixelsFromScreenRect(tracker.Windows()[1]->Frame());
    const gfx::Rect item = tracker.ViewOfLevel(1)->Layout().Rows()[0].rect;
    EXPECT_EQ("Playback...", tracker.ViewOfLevel(1)->Layout().Rows()[0].item->Title());
    clicked = ClickAtRootPixel(sub.X() + item.MidX() * s, sub.Y() + item.MidY() * s);
  });
  ASSERT_TRUE(ClickAtRootPixel(content.X() + content.Width() - 6 * s, barTop + 11 * s));
  ASSERT_TRUE(RunLoopUntil([&] {
    return !overflowTitles.empty() && !appkit::MenuTracker::Current();
  })) << "the strip's right end opens no menu";
  EXPECT_EQ((std::vector<std::string>{"Bookmark", "Settings", "Help"}), overflowTitles);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(window.commands, std::vector<uint32_t>{kClose});

  // The "»" button is drawn at the strip's end.
  const tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  bool mark = false;
  for (int x = static_cast<int>(content.Width() - 22 * s); x < content.Width(); ++x)
    for (int y = 4; y < appkit::X11MenuBar::kHeightPt * s - 4; ++y)
      mark =
          mark || shot.At(static_cast<int>(content.X()) + x, static_cast<int>(barTop) + y)[0] < 128;
  EXPECT_TRUE(mark) << "no \"»\" drawn at the strip's end";

  appkit::Application::Shared().SetMainMenu(nullptr);
  window.Destroy();
}

}  // namespace
