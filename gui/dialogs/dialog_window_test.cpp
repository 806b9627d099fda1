/*
 * Checks which code a dialog ends with and which area it gives its controls on a resize, using a
 * subclass that records both calls.
 */
#include "gui/dialogs/dialog_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/commands/command_ids.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace {

class RecordingDialog : public LDialogWindow {
 public:
  void EndDialog(int code) override {
    codes.push_back(code);
    LDialogWindow::EndDialog(code);
  }
  // Keeps only the last arrangement and does not call the base, so no control is moved.
  void ArrangeControls(int x, int y, int width, int height) override {
    arranged = {x, y, width, height};
  }
  std::vector<int> codes;
  std::vector<int> arranged;
};

TEST(DialogWindowTest, CloseEndsWithOkOnceTheNativeWindowWasMade) {
  RecordingDialog never;
  never.Close();
  EXPECT_EQ(std::vector<int>{static_cast<int>(kCommandCancel)}, never.codes);

  RecordingDialog made;
  made.CreateNativeWindow(200, 100, appkit::kWindowStyleTitled, false, nullptr);
  made.Close();
  EXPECT_EQ(std::vector<int>{static_cast<int>(kCommandOk)}, made.codes);
  runloop::Main().RunUntilIdle();
}

TEST(DialogWindowTest, ResizeArrangesBelowTheToolbarWithoutTheStrips) {
  appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 2.0}});
  RecordingDialog dialog;
  dialog.minWidth = 300;
  dialog.minHeight = 200;
  dialog.CreateNativeWindow(800, 600, appkit::kWindowStyleTitled, false, nullptr);
  dialog.window->SetToolbar(std::make_shared<appkit::Toolbar>("dialog"));
  // The strip is found by its tag; its own 10 by 10 frame plays no part in the height taken off.
  auto strip = std::make_shared<appkit::View>(gfx::Rect(0, 0, 10, 10));
  strip->SetTag(kStatusStripControlId);
  dialog.GetView()->AddSubview(strip);

  // At scale 2 the toolbar and the status strip take 60 pixels each, so the controls start at y =
  // 60 and get 480 of the 600.
  dialog.ResizeTo(800, 600);
  EXPECT_EQ((std::vector<int>{0, 60, 800, 600 - 60 - 60}), dialog.arranged);
  uint32_t w = 0, h = 0;
  dialog.GetMinimumSize(&w, &h);
  EXPECT_EQ(300u, w);
  EXPECT_EQ(200u, h);
  dialog.Destroy();
  // The screen list outlives the test, so scale 1 is put back for the tests after it.
  appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
  runloop::Main().RunUntilIdle();
}

}  // namespace
