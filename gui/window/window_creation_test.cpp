/*
 * Checks window creation and placement against native windows and the main screen's visible frame.
 * The tests cover reuse of a living template window, centring over an owner, a modal run sized in
 * dialog units and the pane arithmetic. A modal call does not return until the window closes, so
 * that test posts its measurements and the closing command beforehand.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;
constexpr uint64_t kCreationTestStyle = appkit::kWindowStyleTitled | appkit::kWindowStyleClosable;

class WindowCreationTest : public ::testing::Test {
 protected:
  // Work still queued by a test runs here, before the next test starts.
  void TearDown() override { runloop::Main().RunUntilIdle(); }
  gfx::Rect Visible() const { return appkit::Screen::Main()->VisibleFrame(); }
};

TEST_F(WindowCreationTest, CreatingATemplateWindowThatIsAliveOnlyBringsItIntoView) {
  // The init lambda captures nothing, so its counter is static; the reset keeps a repeated run
  // from starting with the old count.
  static int initCalls;
  initCalls = 0;
  LDialogGenData data;
  data.Set(
      "Template", 200, 100, [](LWindow*, intptr_t, intptr_t, intptr_t) { ++initCalls; }, 1);
  RecordingWindow window;
  window.CreateFromTemplate(nullptr, data);
  ASSERT_TRUE(window.window);
  EXPECT_TRUE(window.window->StyleMask() & appkit::kWindowStyleClosable);
  window.Show(2, true);
  // Hiding leaves the window alive, so the second creation takes the early path, and the
  // visibility check below can pass only if that path shows the window.
  window.ShowWindow(false);
  ASSERT_FALSE(window.window->IsVisible());
  const appkit::Window* first = window.window.get();

  window.CreateFromTemplate(nullptr, data);
  EXPECT_EQ(initCalls, 1);
  EXPECT_EQ(window.window.get(), first);
  EXPECT_TRUE(window.window->IsVisible());
  window.Destroy();
}

TEST_F(WindowCreationTest, FittingCentresOverTheOwnerInsideTheVisibleFrame) {
  const gfx::Rect visible = Visible();
  struct Case {
    const char* name;
    bool withOwner;
    // The owner is 300 wide, so an offset of -150 puts its centre on the visible frame's left
    // edge, and half of a window centred over it would fall outside. At 50 short of the right edge
    // its centre lies 100 beyond that edge.
    double ownerX, ownerY;  // from the visible frame's bottom-left corner
  } cases[] = {
      {"no owner", false, 0, 0},
      {"owner in the middle", true, 300, 200},
      {"owner at the bottom-left corner", true, -150, -150},
      {"owner past the top-right corner", true, visible.Width() - 50, visible.Height() - 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWindow owner, window;
    owner.CreateNativeWindow(300, 200, kCreationTestStyle, false, nullptr);
    window.CreateNativeWindow(200, 100, kCreationTestStyle, false, nullptr);
    owner.window->SetFrame(gfx::Rect(visible.X() + c.ownerX, visible.Y() + c.ownerY, 300, 200));
    if (c.withOwner)
      window.SetOwnerWindow(&owner);
    window.FitToVisibleFrame();
    const gfx::Rect frame = window.window->Frame();
    const gfx::Rect parent = owner.window->Frame();
    EXPECT_GE(frame.MinX(), visible.MinX());
    EXPECT_GE(frame.MinY(), visible.MinY());
    EXPECT_LE(frame.MaxX(), visible.MaxX());
    EXPECT_LE(frame.MaxY(), visible.MaxY());
    if (!c.withOwner) {
      EXPECT_EQ(window.placedBy, kCentredOnScreen);
      // A tolerance of 1 absorbs halved sizes and the alignment of the frame to whole pixels.
      EXPECT_NEAR(frame.MidX(), visible.MidX(), 1);
    } else {
      EXPECT_EQ(window.placedBy, kCentredOverParent);
      // Only the horizontal extent is tested because only the horizontal centres are compared. An
      // owner partly outside may have its window moved off centre, so for it the containment
      // checks above must do.
      const bool ownerInside = c.ownerX >= 0 && c.ownerX + 300 <= visible.Width();
      if (ownerInside) {
        EXPECT_NEAR(frame.MidX(), parent.MidX(), 1);
      }
    }
    window.Destroy();
    owner.Destroy();
  }
}

TEST_F(WindowCreationTest, ADialogUnitWindowIsSizedInCharactersAndRunsModally) {
  RecordingWindow window;
  int width = 0, height = 0;
  uint64_t style = 0;
  // Runs inside the modal loop. The values are copied out because the native window is gone once
  // the call below returns.
  runloop::Main().Post([&] {
    window.GetClientSizePixels(&width, &height);
    style = window.window->StyleMask();
    SendCommandToWindow(&window, kCommandOk);
  });
  EXPECT_TRUE(window.DoModalWithDialogUnits(nullptr, 40, 10));
  EXPECT_EQ(width, std::lround(40 * window.charWidthPixels));
  EXPECT_EQ(height, std::lround(10 * window.charHeightPixels));
  EXPECT_EQ(style, kCreationTestStyle);
}

TEST_F(WindowCreationTest, FourPanesAreAListPaneAndThreeTurnTakingPanesRightOfIt) {
  struct Case {
    // First row: 24 x 7 = 168 for the list, a gap of 2 x 7 = 14 puts the others at 182, and 700 -
    // 182 = 518 is left for them.
    float charWidth;
    int x, y, width, height;
    LPaneRect left, right;
  } cases[] = {
      {7, 0, 0, 700, 400, {0, 0, 168, 400}, {182, 0, 518, 400}},
      {14, 0, 0, 1400, 800, {0, 0, 336, 800}, {364, 0, 1036, 800}},  // scale 2
      // 24 x 8.5 = 204 and 2 x 8.5 = 17; the rectangle's origin carries over.
      {8.5f, 10, 30, 600, 300, {10, 30, 204, 300}, {231, 30, 379, 300}},
      // Each measure rounds half up on its own: 172.8 -> 173, 14.4 -> 14.
      {7.2f, 0, 0, 500, 200, {0, 0, 173, 200}, {187, 0, 313, 200}},
      {7, 0, 0, 150, 100, {0, 0, 168, 100}, {182, 0, 0, 100}},  // no room on the right
  };
  for (const Case& c : cases) {
    RecordingWindow window;
    // No native window is needed: the panes depend on the character width and the rectangle alone.
    window.charWidthPixels = c.charWidth;
    const std::array<LPaneRect, 4> panes = window.LayoutFourPanes(c.x, c.y, c.width, c.height);
    EXPECT_EQ(c.left, panes[0]) << c.charWidth << " " << c.width;
    for (int i = 1; i < 4; ++i)
      EXPECT_EQ(c.right, panes[i]) << c.charWidth << " " << c.width << " pane " << i;
  }
}

}  // namespace
