#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/commands/command_ids.h"
#include "gui/keys/key.h"
#include "gui/keys/key_handler.h"
#include "gui/views/mouse_handler.h"
#include "gui/views/view_base.h"
#include "gui/window/window_content_view.h"
#include "gui/window/window_manager.h"
#include "platform/appkit/window.h"
#include "platform/appkit/x11_presenter.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

class Clicks : public LMouseHandler {
 public:
  void OnLButtonDown(int32_t x, int32_t y) override { downs.push_back({x, y}); }
  std::vector<std::vector<int32_t>> downs;
};

class EscapeTaker : public LKeyHandler {
 public:
  bool OnKeyDown(const LKey& key) override {
    codes.push_back(key.code);
    return key.code == kKeyEscape;
  }
  std::vector<uint32_t> codes;
};

// The headless checks of the view base and the window manager once more with the server's own
// input: a click on a view's top-left pixel, and Escape taken by the content's key handler.
TEST(X11ViewEventsTest, ClickOnTheTopLeftPixelAndEscapeReachTheHandlers) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();

  RecordingWindow window;
  window.onCommand = [](RecordingWindow&, uint32_t) { return true; };  // recorded only
  window.CreateNativeWindow(static_cast<int>(300 * s), static_cast<int>(200 * s),
                            appkit::kWindowStyleTitled | appkit::kWindowStyleClosable, false,
                            nullptr);
  auto view = std::make_shared<LCocoaViewBase>(gfx::Rect(20, 30, 100, 50), &window);
  window.GetView()->AddSubview(view);
  Clicks clicks;
  clicks.Attach(view.get());
  EscapeTaker keys;
  ASSERT_TRUE(keys.Attach(window.GetView()));
  window.manager->setEscapeCloses(true);
  ASSERT_TRUE(window.ShowAsChild(nullptr, 2, true));
  ASSERT_TRUE(RunLoopUntil([&] { return !window.window->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(RunLoopUntil([&] { return presenter.HoldsFocus(); }));
  window.commands.clear();

  const gfx::Rect content =
      presenter.Screens().RootPixelsFromScreenRect(window.window->ContentRect());
  const std::string x = std::to_string(static_cast<int>(content.X() + 20 * s));
  const std::string y = std::to_string(static_cast<int>(content.Y() + 30 * s));
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", x, y}).exitStatus);
  ASSERT_EQ(0, RunProgram({"xdotool", "click", "1"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return !clicks.downs.empty(); }));
  EXPECT_EQ((std::vector<int32_t>{0, 0}), clicks.downs.front());

  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Escape"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return !keys.codes.empty(); }));
  EXPECT_EQ(kKeyEscape, keys.codes.front());
  tarvel::test::RunLoopFor(200);
  EXPECT_TRUE(window.commands.empty());  // no 'not!'
  keys.Detach();
  clicks.Detach();
  window.Destroy();
}

}  // namespace
