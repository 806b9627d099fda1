/*
 * Checks how windows are measured, saved, restored and identified, using made-up screens in place
 * of the real displays. Native frames are in points with y growing upward from the primary
 * screen's bottom, while the expected values are in desktop pixels with y growing downward from
 * its top, so most cases trace that conversion. A test sets its screens first, creates a window,
 * and destroys the window before it ends. Saved placements go to the settings registry, where the
 * tests use separate section names.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "gui/keys/key_handler.h"
#include "gui/placement/client_area.h"
#include "gui/placement/screen_queries.h"
#include "gui/placement/window_placement.h"
#include "gui/views/view_base.h"
#include "gui/window/toolkit_services.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/process_unique_string.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;
constexpr uint64_t kDialogStyle = appkit::kWindowStyleTitled | appkit::kWindowStyleClosable;
constexpr uint64_t kResizableStyle = kDialogStyle | appkit::kWindowStyleResizable;
// At the origin and 900 points high, so a top edge at native height t lies 900 - t points down the
// desktop.
const gfx::Rect kPrimary(0, 0, 1440, 900);

// A main window that records where its controls were arranged.
class MainWindow : public LClientAreaWindow {
 public:
  // Keeps the last rectangle only; index 3 of the record is the height, which the strip tests
  // compare.
  void ArrangeControls(int x, int y, int width, int height) override {
    arranged = {x, y, width, height};
  }
  std::vector<int> arranged;
};

// A notice bar whose answers are plain fields. As built it is configured and shown but has no
// owner view, so it counts as unbound until a test sets one.
class FakeInfoBar : public LInfoBarFields {
 public:
  bool IsConfiguredToShow() const override { return configured; }
  appkit::View* OwnerView() const override { return owner; }
  bool IsShown() const override { return shown; }
  int PendingNoticeCount() const override { return pending; }
  void LayOutAgain() override { ++layouts; }
  bool configured = true;
  appkit::View* owner = nullptr;
  bool shown = true;
  int pending = 0;
  // Counts the layout requests, so a test can tell that pending notices caused one.
  int layouts = 0;
};

class PlacementTest : public ::testing::Test {
 protected:
  void SetUp() override { appkit::Screen::SetScreens({{kPrimary, {}, 1.0}}); }
  void TearDown() override {
    // The screen list is global, so a test's own screens must not reach the next test.
    appkit::Screen::SetScreens({{kPrimary, {}, 1.0}});
    runloop::Main().RunUntilIdle();
  }
  // A window whose frame is `frame` (screen points).
  static void Make(RecordingWindow& window, uint64_t style, const gfx::Rect& frame) {
    // The creation size is a placeholder; SetFrame replaces it, and that frame includes the title
    // bar.
    window.CreateNativeWindow(100, 100, style, false, nullptr);
    window.window->SetFrame(frame);
  }
};

// At scale 2 the frame (100, 200, 400, 300) gives X 200, Width 800 and Height 600. Its top edge is
// at 200 + 300 = 500 points, hence Y (900 - 500) x 2 = 800.
TEST_F(PlacementTest, SavePlacementWritesTheFiveKeysInOrderInDesktopPixels) {
  appkit::Screen::SetScreens({{kPrimary, {}, 2.0}});
  RecordingWindow window;
  Make(window, kDialogStyle, gfx::Rect(100, 200, 400, 300));

  const auto values = PlacementValues(window, false);
  std::vector<std::string> names, texts;
  for (const auto& v : values) {
    names.push_back(v.name);
    texts.push_back(v.text);
  }
  EXPECT_EQ((std::vector<std::string>{"Maximized", "X", "Y", "Width", "Height"}), names);
  // y counts down from the primary's top: (900 - 500) points.
  EXPECT_EQ((std::vector<std::string>{"0", "200", "800", "800", "600"}), texts);

  SavePlacement(window, "Placement Test");
  for (const auto& v : values) {
    char stored[SettingsRegistry::kValueSize];
    EXPECT_TRUE(SettingsRegistry::GetUserString("Placement Test", v.name, "", stored)) << v.name;
    EXPECT_EQ(v.text, stored);
  }
  // The installed store is what LMacWindow::SavePlacement goes through.
  InstallPlacementStore();
  // A new width, so that 820 (410 x 2) can come from this save only and not from the 800 stored
  // above.
  window.window->SetFrame(gfx::Rect(100, 200, 410, 300));
  window.SavePlacement("Placement Test");
  EXPECT_EQ(820, SettingsRegistry::GetUserInt("Placement Test", "Width", 0));
  window.Destroy();
}

// Saving converts to pixels with y downward and restoring converts back; the two must cancel out
// exactly.
TEST_F(PlacementTest, SavingThenRestoringKeepsTheFrame) {
  for (const double scale : {1.0, 2.0}) {
    appkit::Screen::SetScreens({{kPrimary, {}, scale}});
    RecordingWindow window;
    Make(window, kResizableStyle, gfx::Rect(100, 200, 400, 300));
    const gfx::Rect before = window.window->Frame();
    // The second round would reveal an error that grows with each save and restore.
    for (int round = 0; round < 2; ++round) {
      SavePlacement(window, "Round Trip");
      // The defaults differ from the window's frame, so falling back on them would show as a
      // mismatch.
      window.RestorePlacement("Round Trip", 50, 50, 10, 10, false);
      EXPECT_EQ(before, window.window->Frame()) << "scale " << scale << " round " << round;
    }
    window.Destroy();
  }
}

// Being zoomed is not enough: a window without the resize style is saved with "0" even then.
TEST_F(PlacementTest, MaximizedNeedsAResizeBoxAndAZoomedWindow) {
  const struct {
    uint64_t style;
    bool zoom;
    const char* expected;
  } cases[] = {
      {kResizableStyle, true, "1"}, {kDialogStyle, true, "0"}, {kResizableStyle, false, "0"}};
  for (const auto& c : cases) {
    RecordingWindow window;
    Make(window, c.style, gfx::Rect(100, 200, 400, 300));
    if (c.zoom)
      window.window->Zoom();
    // Confirms that Zoom worked on the dialog style too, since the "0" expected there would
    // otherwise prove nothing.
    ASSERT_EQ(c.zoom, window.window->IsZoomed());
    EXPECT_EQ(c.expected, PlacementValues(window, false)[0].text) << c.style;
    window.Destroy();
  }
}

TEST_F(PlacementTest, ScreensLeftOfThePrimaryAndMirrors) {
  // Its native top is 100 + 800 = 900, level with the primary's, so on the desktop it runs from y
  // 0 to 800 and from x -1280 to 0.
  const gfx::Rect left(-1280, 100, 1280, 800);
  appkit::Screen::SetScreens({{kPrimary, {}, 1.0}, {left, {}, 1.0}});
  RecordingWindow window;
  Make(window, kDialogStyle, gfx::Rect(-1000, 300, 400, 300));
  int x = 0, y = 0;
  // The window's native top is 300 + 300 = 600, which gives y 300; x stays negative on a screen
  // left of the primary.
  GetWindowPosition(window, &x, &y);
  EXPECT_EQ(-1000, x);
  EXPECT_EQ(900 - 600, y);
  EXPECT_EQ((LScreenRect{-1280, 0, 0, 800}), GetScreenFrame(window.GetView()));
  // Index 0 is the union of the displays, 1 and up are the single displays, and an index outside
  // that range gives an empty rectangle.
  EXPECT_EQ((LScreenRect{-1280, 0, 1440, 900}), GetMonitorRect(0));
  EXPECT_EQ((LScreenRect{0, 0, 1440, 900}), GetMonitorRect(1));
  EXPECT_EQ((LScreenRect{-1280, 0, 0, 800}), GetMonitorRect(2));
  EXPECT_EQ(LScreenRect{}, GetMonitorRect(3));
  EXPECT_EQ(LScreenRect{}, GetMonitorRect(-1));
  window.Destroy();

  // A display that mirrors the primary is left out of the desktop.
  appkit::Screen::SetScreens({{kPrimary, {}, 1.0, 1, 0}, {left, {}, 1.0, 2, 1}});
  EXPECT_EQ((LScreenRect{0, 0, 1440, 900}), GetMonitorRect(0));

  // The visible frame, without the menu bar.
  appkit::Screen::SetScreens({{kPrimary, gfx::Rect(0, 0, 1440, 875), 1.0}});
  EXPECT_EQ((LScreenRect{0, 25, 1440, 900}), GetScreenRect(nullptr));

  // No display at all: zeros everywhere.
  appkit::Screen::SetScreens({});
  EXPECT_EQ(LScreenRect{}, GetScreenRect(nullptr));
  EXPECT_EQ(LScreenRect{}, GetScreenFrame(nullptr));
  EXPECT_EQ(LScreenRect{}, GetMonitorRect(0));
}

// The strip exists for a window's content view only; a view nested inside it gets 0 although it is
// in the same window.
TEST_F(PlacementTest, ToolbarHeightOnlyForTheContentViewOfAWindowShowingOne) {
  appkit::Screen::SetScreens({{kPrimary, {}, 2.0}});
  RecordingWindow window;
  Make(window, kDialogStyle, gfx::Rect(100, 100, 400, 300));
  auto inner = std::make_shared<appkit::View>(gfx::Rect(0, 0, 50, 50));
  window.GetView()->AddSubview(inner);
  EXPECT_EQ(0, GetToolbarHeight(window.GetView()));

  auto toolbar = std::make_shared<appkit::Toolbar>("main");
  window.window->SetToolbar(toolbar);
  EXPECT_EQ(static_cast<int>(appkit::kToolbarHeight * 2), GetToolbarHeight(window.GetView()));
  EXPECT_EQ(0, GetToolbarHeight(inner.get()));
  // The client size covers the whole content area, strip included.
  int w = 0, h = 0;
  GetClientSize(window, &w, &h);
  EXPECT_EQ(800, w);
  // The content view has become shorter by the toolbar, and GetClientSize adds the strip back, so
  // the height equals the full content height.
  EXPECT_EQ(static_cast<int>((300 - appkit::kTitleBarHeight) * 2), h);
  // A toolbar that is attached but hidden takes no space.
  toolbar->SetVisible(false);
  EXPECT_EQ(0, GetToolbarHeight(window.GetView()));
  window.Destroy();
}

// The window is created with 1000 x 700 pixels, which at scale 2 is a content view of 500 x 350
// points.
TEST_F(PlacementTest, ClientAreaMovesTheStatusStripToTheBottom) {
  appkit::Screen::SetScreens({{kPrimary, {}, 2.0}});
  MainWindow window;
  window.CreateNativeWindow(1000, 700, kResizableStyle, false, nullptr);
  auto strip = std::make_shared<appkit::View>(gfx::Rect(0, 0, 10, 10));
  // The strip is found by this tag; its initial frame does not matter because the relayout
  // replaces it.
  strip->SetTag(kStatusStripControlId);
  window.GetView()->AddSubview(strip);

  RelayoutMain(window);
  // The strip takes 30 x 2 = 60 pixels, leaving 700 - 60 = 640. In points it sits at y 640 / 2 =
  // 320, across the full 500.
  EXPECT_EQ((std::vector<int>{0, 0, 1000, 640}), window.arranged);
  EXPECT_EQ(gfx::Rect(0, 320, 500, 30), strip->Frame());
  // The main windows' placement leaves the strip out of the height.
  EXPECT_EQ(PlacementValues(window, false)[4].text,
            std::to_string(std::stoi(PlacementValues(window, true)[4].text) + 60));

  // A notice bar that should show but whose owner is not bound gives the strip's height back;
  // pending notices lay it out again.
  FakeInfoBar bar;
  SetInfoBarOfView(*window.GetView(), &bar);
  bar.pending = 1;
  RelayoutMain(window);
  // The owner is still null, so the 60 pixels are added back to 640.
  EXPECT_EQ(700, window.arranged[3]);
  EXPECT_EQ(1, bar.layouts);
  // The content view is bound to the window, so the bar now counts as present and the strip is
  // taken off again.
  bar.owner = window.GetView();
  RelayoutMain(window);
  EXPECT_EQ(640, window.arranged[3]);
  // The bar is a local that is destroyed before the window, so the view must not keep its pointer.
  SetInfoBarOfView(*window.GetView(), nullptr);
  window.Destroy();
}

// A page embedded in another window is measured by its view, and fractions are cut off, not
// rounded: 120.6 gives 120 and 80.9 gives 80.
TEST_F(PlacementTest, AnEmbeddedPageMeasuresItsOwnView) {
  RecordingWindow parent, page;
  Make(parent, kDialogStyle, gfx::Rect(100, 100, 400, 300));
  page.CreateEmbeddedView(nullptr, &parent, false, false);
  page.GetView()->SetFrame(gfx::Rect(10.7, 20, 120.6, 80.9));
  int w = 0, h = 0, x = 0, y = 0;
  GetWindowPixelSize(page, &w, &h);
  EXPECT_EQ(120, w);
  EXPECT_EQ(80, h);
  // Flipped content: the page's top is 20 points below the content's top.
  GetWindowPosition(page, &x, &y);
  // The parent's left edge plus the page's offset: 100 + 10.7 = 110.7, cut to 110.
  EXPECT_EQ(110, x);
  EXPECT_EQ(900 - 400 + static_cast<int>(appkit::kTitleBarHeight) + 20, y);
  parent.Destroy();
}

TEST_F(PlacementTest, UniqueIdsCarryTheProcessString) {
  LUniqueIdRecord a, b;
  MakeUniqueId(a, "Find");
  MakeUniqueId(b, "Replace");
  // Asked for in the parent before the fork, so a string merely remembered in memory would be
  // inherited by the child and fail the comparison below.
  const std::string unique = sys::ProcessUniqueString();
  EXPECT_EQ("Find", a.name);
  EXPECT_EQ("com.Orvanto.tarvel.Find_" + unique, a.uniqueId);
  EXPECT_EQ("com.Orvanto.tarvel.Replace_" + unique, b.uniqueId);
  EXPECT_EQ(unique, sys::ProcessUniqueString());

  // Another process has another string.
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LUniqueIdRecord other;
    MakeUniqueId(other, "Find");
    const ssize_t n = write(fds[1], other.uniqueId, std::strlen(other.uniqueId));
    // Leaves at once, so the child does not go on to run the rest of the tests; the exit code
    // tells the parent whether the write worked.
    _exit(n > 0 ? 0 : 1);
  }
  // Without this the parent would hold a writing end itself, and the read would wait forever if
  // the child ended without writing.
  close(fds[1]);
  // Zero-filled and read one byte short, because the child sends the text without its terminator.
  char buffer[300] = {};
  ASSERT_GT(read(fds[0], buffer, sizeof buffer - 1), 0);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(0, status);
  // 24 is the length of the part before the process string; that part must match, while the whole
  // identifier must differ.
  EXPECT_EQ(0, std::strncmp(buffer, "com.Orvanto.tarvel.Find_", 24));
  EXPECT_NE(std::string(a.uniqueId), buffer);

  // CreateModal's identifier goes through the installed store.
  InstallPlacementStore();
  RecordingWindow window;
  window.CreateNativeWindow(100, 100, kDialogStyle, false, nullptr);
  // A window carries no identifier until the store makes one for it.
  EXPECT_EQ(nullptr, UniqueIdOf(window));
  LWindowPlacementStore::Installed()->MakeUniqueId(window, "Export");
  ASSERT_NE(nullptr, UniqueIdOf(window));
  EXPECT_EQ("com.Orvanto.tarvel.Export_" + unique, UniqueIdOf(window)->uniqueId);
  window.Destroy();
}

TEST_F(PlacementTest, ViewLookupsAndKeyHandlers) {
  RecordingWindow window;
  window.CreateNativeWindow(100, 100, kDialogStyle, false, nullptr);
  // Belongs to no window, so the lookup has to give null, as it does for a null view.
  auto loose = std::make_shared<appkit::View>(gfx::Rect(0, 0, 5, 5));
  EXPECT_EQ(&window, GetFromView(window.GetView()));
  EXPECT_EQ(nullptr, GetFromView(loose.get()));
  EXPECT_EQ(nullptr, GetFromView(nullptr));

  LKeyHandler handler;
  // One call ties both directions: the handler knows the window, and the window's view knows the
  // handler.
  SetKeyHandler(&handler, &window);
  EXPECT_EQ(&window, handler.window());
  EXPECT_EQ(&handler, window.GetView()->keyHandler());
  // The handler is a local that the view refers to, so the tie is undone while both still exist.
  handler.Detach();
  window.Destroy();
}

}  // namespace
