/*
 * Checks how the static window queries answer for two kinds of window: a page embedded in a tab
 * view, which has no native window of its own, and an ordinary top-level window. Visibility of the
 * page is tried against tab selection and the hidden flag, and enabled state against the key
 * window, the view's own flag and the application's activity. The fixture supplies the host
 * window, already shown and made key, and each test changes one condition at a time.
 */
#include <gtest/gtest.h>

#include <memory>

#include "gui/tabs/tab_view_impl.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

class WindowStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(300, 200, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(2, true);
    window_.window->MakeKeyAndOrderFront();
  }
  void TearDown() override {
    window_.Destroy();
    runloop::Main().RunUntilIdle();
  }
  RecordingWindow window_;
};

TEST_F(WindowStateTest, APageOnAnUnselectedTabIsNotVisible) {
  auto tabs = std::make_shared<LCocoaTabViewImpl>(gfx::Rect(0, 0, 200, 100), 50, &window_);
  window_.GetView()->AddSubview(tabs);
  RecordingWindow page;
  std::shared_ptr<LCocoaWindowContentView> pageView =
      page.CreateEmbeddedView(nullptr, &window_, false, false);
  tabs->addTab("First", std::make_shared<appkit::View>(gfx::Rect(0, 0, 200, 100)));
  tabs->addTab("Second", pageView);
  tabs->selectTab(0);
  // Hidden state and tab selection are separate conditions. Clearing the flag leaves the selection
  // as the only reason for a negative answer; the last check reverses this, with the tab selected
  // and the view hidden.
  pageView->SetHidden(false);  // not hidden, yet on the unselected tab
  EXPECT_FALSE(LWindow::IsVisible(&page));
  tabs->selectTab(1);
  EXPECT_TRUE(LWindow::IsVisible(&page));
  pageView->SetHidden(true);
  EXPECT_FALSE(LWindow::IsVisible(&page));
  page.Destroy();
}

TEST_F(WindowStateTest, AWindowIsEnabledAsTheKeyWindowWhileTheApplicationIsActive) {
  appkit::Application& app = appkit::Application::Shared();
  // The active state is shared by the whole process, so it is remembered here and activation is
  // restored at the end.
  const bool wasActive = app.IsActive();
  app.Activate();
  EXPECT_TRUE(LWindow::IsVisible(&window_));
  EXPECT_TRUE(LWindow::IsEnabled(&window_));
  // The window is still key, so the disabled content view alone makes the answer false.
  window_.GetView()->SetEnabled(false);
  EXPECT_FALSE(LWindow::IsEnabled(&window_));
  window_.GetView()->SetEnabled(true);

  RecordingWindow other;
  other.CreateNativeWindow(100, 100, appkit::kWindowStyleTitled, false, nullptr);
  other.Show(2, true);
  other.window->MakeKeyAndOrderFront();
  EXPECT_FALSE(LWindow::IsEnabled(&window_)) << "not the key window";

  // While the application is inactive: enabled only without child windows.
  app.Deactivate();
  // The other window still took the key state earlier, but that no longer counts while the
  // application is inactive.
  EXPECT_TRUE(LWindow::IsEnabled(&window_));
  auto child = std::make_shared<appkit::Panel>(gfx::Rect(0, 0, 20, 20), 0);
  window_.window->AddChildWindow(child.get());
  EXPECT_FALSE(LWindow::IsEnabled(&window_));
  window_.window->RemoveChildWindow(child.get());
  other.Destroy();
  if (wasActive)
    app.Activate();
}

}  // namespace
