/*
 * Follows window objects through creation, showing, hiding, modal runs, destruction and reuse.
 * Closing a native window and releasing it are separate steps, the release coming on a later pass
 * of the run loop, so the tests hold weak pointers and run the loop before they expect them to
 * expire. Full-screen changes also need the loop to run. Child windows are destroyed before their
 * parents.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <memory>

#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/os_version.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;
constexpr uint64_t kTitledClosableStyle = appkit::kWindowStyleTitled | appkit::kWindowStyleClosable;

// Counts its own deletion through a pointer, so the counter must still exist when the helper dies.
// The test declares the counter after the window, which means Destroy has to empty the list before
// the scope ends.
struct CountedHelper : LWindowDeleteChildSafeListItemBase {
  explicit CountedHelper(int* deleted) : deleted(deleted) {}
  ~CountedHelper() override { ++*deleted; }
  int* deleted;
};

class WindowLifecycleTest : public ::testing::Test {
 protected:
  void TearDown() override { runloop::Main().RunUntilIdle(); }
};

TEST_F(WindowLifecycleTest, DestroyDeletesHelpersPostsTheNotificationAndAllowsANewWindow) {
  RecordingWindow window;
  window.CreateNativeWindow(100, 80, kTitledClosableStyle, false, nullptr);
  EXPECT_TRUE(window.created);
  int deleted = 0;
  window.AddChild(new CountedHelper(&deleted));
  window.AddChild(new CountedHelper(&deleted));
  const void* notified = nullptr;
  appkit::ObserverId observer = appkit::NotificationCenter::Default().AddObserver(
      "LMacWindowDestroyNotification", nullptr,
      [&](const appkit::Notification& n) { notified = n.object; });
  // Taken before Destroy, after which GetView is null; the address is only compared with the
  // notification's object.
  const void* view = window.GetView();
  // A weak pointer watches the native window without prolonging its life, which a shared one would
  // do.
  std::weak_ptr<appkit::Window> native = window.window;
  window.Destroy();
  // The callback writes to a local variable, so it is removed before that variable goes out of
  // scope.
  appkit::NotificationCenter::Default().RemoveObserver(observer);
  EXPECT_EQ(2, deleted);
  EXPECT_EQ(view, notified);
  EXPECT_EQ(1, window.destroyCount);
  EXPECT_EQ(nullptr, window.window);
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(native.expired());  // released on the next pass

  window.Destroy();  // again: nothing left to tear down
  EXPECT_EQ(1, window.destroyCount);

  // The same object gets a second native window, which shows that Destroy left no closing state
  // behind to block it.
  window.CreateNativeWindow(100, 80, kTitledClosableStyle, false, nullptr);
  window.Show(2, true);
  EXPECT_TRUE(window.window->IsVisible());
  window.Destroy();
}

TEST_F(WindowLifecycleTest, DeletingAShownWindowObjectDestroysItsNativeWindowFirst) {
  std::weak_ptr<appkit::Window> native;
  {
    // The inner scope ends without a call to Destroy, so the closing has to come from the
    // destructor.
    LWindow window;
    window.CreateNativeWindow(100, 80, kTitledClosableStyle, false, nullptr);
    window.Show(2, true);
    native = window.window;
    ASSERT_TRUE(native.lock()->IsVisible());
  }
  ASSERT_FALSE(native.expired());  // released on the next pass, closed already
  EXPECT_TRUE(native.lock()->IsClosed());
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(native.expired());
}

TEST_F(WindowLifecycleTest, HidingAFullScreenWindowLeavesFullScreenFirstAndWaitsForIt) {
  RecordingWindow window;
  window.CreateNativeWindow(200, 100, kTitledClosableStyle | appkit::kWindowStyleResizable, false,
                            nullptr);
  window.Show(2, true);
  window.window->ToggleFullScreen();
  // The transition completes only when the loop runs, so the full-screen state can be asserted
  // only after this.
  runloop::Main().RunUntilIdle();
  ASSERT_TRUE(window.window->IsInFullScreen());
  window.ShowWindow(false);
  EXPECT_TRUE(window.window->IsVisible());  // the hide waits for the transition
  runloop::Main().RunUntilIdle();
  EXPECT_FALSE(window.window->IsInFullScreen());
  EXPECT_FALSE(window.window->IsVisible());
  window.Destroy();
}

TEST_F(WindowLifecycleTest, OcclusionCountsOnlyOnceTheWindowWasSeenVisible) {
  RecordingWindow window;
  window.CreateNativeWindow(200, 100, kTitledClosableStyle, false, nullptr);
  // The same report is made twice with opposite results: before the window has been seen it does
  // not count, and after the occlusion has been lifted once it does.
  window.window->SetOccluded(true);
  window.Show(2, true);
  EXPECT_TRUE(LMacWindow::IsVisible(window.GetView()));  // never seen visible yet
  window.window->SetOccluded(false);
  EXPECT_TRUE(LMacWindow::IsVisible(window.GetView()));
  window.window->SetOccluded(true);
  EXPECT_FALSE(LMacWindow::IsVisible(window.GetView()));
  window.window->Miniaturize();
  // With occlusion lifted again, being miniaturised is what makes the window count as not visible.
  window.window->SetOccluded(false);
  EXPECT_FALSE(LMacWindow::IsVisible(window.GetView()));
  window.Destroy();
}

TEST_F(WindowLifecycleTest, CreateModelessMakesAResizableChildOnceAndCreateModalRunsAtOnce) {
  RecordingWindow parent;
  parent.CreateNativeWindow(600, 400, kTitledClosableStyle, false, nullptr);
  parent.Show(2, true);
  RecordingWindow tool;
  tool.CreateModeless(parent.GetView(), "ToolWindow", 40, 10, 20, 5);
  // Sizes are in dialog units, measured from the system font.
  const float cw = tool.charWidthPixels, ch = tool.charHeightPixels;
  // A character width of zero or nearly so would make the size comparisons below pass without
  // proving much.
  ASSERT_GT(cw, 4);
  // Rounds the product once, halves upwards for these positive sizes: 5 units of 15.5 pixels are
  // 77.5 and give 78.
  auto px = [](int units, float unit) { return static_cast<int>(std::lround(units * unit)); };
  ASSERT_NE(nullptr, tool.window);
  EXPECT_EQ(kResizableDialogStyle, tool.window->StyleMask());
  EXPECT_EQ(parent.window.get(), tool.window->ParentWindow());
  int w = 0, h = 0;
  tool.GetClientSizePixels(&w, &h);
  EXPECT_EQ(px(40, cw), w);
  EXPECT_EQ(px(10, ch), h);
  tool.GetMinSize(&w, &h);
  EXPECT_EQ(px(20, cw), w);
  EXPECT_EQ(px(5, ch) + static_cast<int>(appkit::kTitleBarHeight),
            h);  // frame size, title bar included
  appkit::Window* first = tool.window.get();
  // Hidden first, so that the second call has something to do; the unchanged pointer then proves
  // that no new native window was made.
  tool.ShowWindow(false);
  tool.CreateModeless(parent.GetView(), "ToolWindow", 40, 10, 20, 5);  // only shown again
  EXPECT_EQ(first, tool.window.get());
  EXPECT_TRUE(tool.window->IsVisible());

  RecordingWindow modal;
  int heightInside = 0;
  // Posted before CreateModal because that call returns only when the window closes. The height is
  // read inside the run, while there is still a native window to measure.
  runloop::Main().Post([&] {
    int ww = 0;
    modal.GetClientSizePixels(&ww, &heightInside);
    EXPECT_TRUE(modal.runningModal);
    SendCommandToWindow(&modal, kCommandOk);
  });
  modal.CreateModal(parent.GetView(), "ModalWindow", 30, 5, 10, 2);
  EXPECT_EQ(px(15, modal.charHeightPixels), heightInside);  // (5 + 10) character heights
  // The modal run destroys its native window before it returns, although the window object itself
  // lives on.
  EXPECT_EQ(nullptr, modal.window);
  tool.Destroy();
  parent.Destroy();
}

TEST_F(WindowLifecycleTest, NewerSystemsAvoidChildWindowOrdering) {
  RecordingWindow parent, child;
  parent.CreateNativeWindow(300, 200, kTitledClosableStyle, false, nullptr);
  parent.Show(2, true);
  child.CreateNativeWindow(100, 80, kTitledClosableStyle, false, parent.GetView());
  {
    // The pretended version applies to ShowAsChild alone; the previous one is back before the
    // windows are checked and destroyed.
    const ScopedRestore newer = sys::SetOsVersionForTesting(27, 0, 0);
    child.ShowAsChild(&parent, 1, true);
  }
  // The native windows are not linked, yet the child still knows its owner, so code that needs the
  // owner must ask the window object and not the native parent.
  EXPECT_EQ(nullptr, child.window->ParentWindow());
  EXPECT_EQ(&parent, child.OwnerWindow());
  child.Destroy();
  parent.Destroy();
}

}  // namespace
