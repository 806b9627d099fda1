#include "gui/window/window_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/commands/command_ids.h"
#include "gui/commands/message_handlers.h"
#include "gui/controls/text_input.h"
#include "gui/keys/key_handler.h"
#include "gui/window/native_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;
constexpr uint64_t kDialogStyle =
    appkit::kWindowStyleTitled | appkit::kWindowStyleClosable | appkit::kWindowStyleResizable;

class ArrangingWindow : public RecordingWindow {
 public:
  void ArrangeControls(int x, int y, int width, int height) override {
    ++arrangeCount;
    RecordingWindow::ArrangeControls(x, y, width, height);
  }
  int arrangeCount = 0;
};

class WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
    window_.CreateNativeWindow(400, 300, kDialogStyle, false, nullptr);
    window_.Show(2, true);
    runloop::Main().RunUntilIdle();
    window_.commands.clear();
  }
  void TearDown() override {
    window_.Destroy();
    runloop::Main().RunUntilIdle();
    appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
  }
  appkit::Window& Native() { return *window_.window; }

  ArrangingWindow window_;
};

TEST_F(WindowManagerTest, TheCloseBoxAsksCanCancelAndClosesThroughTheWindowObject) {
  window_.allowCancel = false;
  Native().PerformClose();
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(window_.IsAlive());
  EXPECT_TRUE(Native().IsVisible());

  window_.allowCancel = true;
  Native().PerformClose();
  runloop::Main().RunUntilIdle();
  EXPECT_FALSE(window_.IsAlive());
}

class EscapeKeys : public LKeyHandler {
 public:
  bool OnKeyDown(const LKey& key) override {
    seen.push_back(key.code);
    return takeEscape && key.code == kKeyEscape;
  }
  bool takeEscape = false;
  std::vector<uint32_t> seen;
};

TEST_F(WindowManagerTest, EscapeSendsCancelUnlessTheKeyHandlerTakesIt) {
  const struct {
    bool escapeCloses;
    bool handlerTakes;
    bool cancelSent;
  } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  for (const auto& c : cases) {
    EscapeKeys keys;
    keys.takeEscape = c.handlerTakes;
    ASSERT_TRUE(keys.Attach(window_.GetView()));
    window_.manager->setEscapeCloses(c.escapeCloses);
    window_.allowCancel = false;  // keeps the window open after 'not!'
    window_.commands.clear();
    appkit::PostKeyStroke(&Native(), appkit::kKeyEscape);
    runloop::Main().RunUntilIdle();
    const std::vector<uint32_t> expected =
        c.cancelSent ? std::vector<uint32_t>{kCommandCancel} : std::vector<uint32_t>{};
    EXPECT_EQ(expected, window_.commands) << c.escapeCloses << c.handlerTakes;
    ASSERT_FALSE(keys.seen.empty());
    EXPECT_EQ(kKeyEscape, keys.seen.front());
    keys.Detach();
  }
}

TEST_F(WindowManagerTest, OnlyAChangeOfTheWholeScaleRecomputesTheUnit) {
  appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 2.0}});
  runloop::Main().RunUntilIdle();
  ASSERT_EQ(2.0, Native().BackingScaleFactor());
  window_.charWidthPixels = 1;
  window_.arrangeCount = 0;
  window_.manager->WindowDidChangeBackingProperties(Native(), 2.0);
  EXPECT_EQ(1, window_.charWidthPixels);
  EXPECT_EQ(0, window_.arrangeCount);

  window_.manager->WindowDidChangeBackingProperties(Native(), 1.0);
  EXPECT_EQ(2 * window_.charWidthPoints, window_.charWidthPixels);
  EXPECT_EQ(1, window_.arrangeCount);
}

TEST(NativeWindowTest, ABorderlessPanelBecomesKeyExactlyWhenEnabled) {
  const struct {
    uint64_t style;
    bool enabled;
    bool forced;
    bool canBecomeKey;
  } cases[] = {
      {0, true, false, true},
      {0, false, false, false},
      {appkit::kWindowStyleTitled, false, false, false},
      {appkit::kWindowStyleTitled, true, false, true},
      {0, false, true, true},
  };
  for (const auto& c : cases) {
    LCocoaPanelImpl panel(gfx::Rect(0, 0, 100, 100), c.style);
    panel.setEnabled(c.enabled);
    panel.forceKey = c.forced;
    EXPECT_EQ(c.canBecomeKey, panel.CanBecomeKeyWindow()) << c.style << c.enabled << c.forced;
  }
  LCocoaWindowImpl window(gfx::Rect(0, 0, 100, 100), appkit::kWindowStyleTitled);
  window.setEnabled(false);
  EXPECT_FALSE(window.CanBecomeKeyWindow());
  window.forceKey = true;
  EXPECT_TRUE(window.CanBecomeKeyWindow());
}

TEST(NativeWindowTest, AutoCloseRaisesThePanelAndRestoresItsLevel) {
  LCocoaPanelImpl panel(gfx::Rect(0, 0, 100, 100), 0);
  panel.SetLevel(appkit::kNormalWindowLevel);
  panel.setAutoCloseOnFocusLost(true);
  EXPECT_EQ(appkit::kPopUpMenuWindowLevel, panel.Level());
  EXPECT_TRUE(panel.WorksWhenModal());
  panel.setAutoCloseOnFocusLost(false);
  EXPECT_EQ(appkit::kFloatingWindowLevel, panel.Level());  // the remembered level was below 1
}

TEST(ResizeEdgeTest, EveryEdgeAndCorner) {
  const gfx::Rect before(100, 100, 400, 300);  // origin bottom left
  const struct {
    gfx::Rect after;
    int edge;
  } cases[] = {
      {{100, 100, 400, 350}, 3},  // top
      {{100, 50, 400, 350}, 6},   // bottom
      {{100, 100, 450, 300}, 2},  // right
      {{50, 100, 450, 300}, 1},   // left
      {{50, 50, 450, 350}, 7},    // bottom left
      {{100, 50, 450, 350}, 8},   // bottom right
      {{50, 100, 450, 350}, 4},   // top left
      {{100, 100, 450, 350}, 5},  // top right
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.edge, ResizeEdge(before, c.after)) << c.edge;
}

struct SizingMessages : LInterWinMessageHandler {
  void HandleMessage(uint32_t eventId, uint64_t data1, uint64_t data2) override {
    if (eventId != kSizingMessage)
      return;
    edges.push_back(static_cast<int>(data1));
    pixels = *reinterpret_cast<gfx::Rect*>(data2);
  }
  static constexpr uint32_t kSizingMessage = 4711;
  std::vector<int> edges;
  gfx::Rect pixels;
};

TEST_F(WindowManagerTest, UserResizesByEdgeGiveTheSizingMessageItsEdge) {
  LCommandHandlerList::Install();
  SizingMessages messages;
  messages.Register(&window_, 1);
  LResizable resizable(&window_, 100, 100);
  resizable.sizingMessageId = SizingMessages::kSizingMessage;
  window_.SetResizableHandler(&resizable);
  const struct {
    double left, bottom, right, top;  // how far each edge moves, in points
    int edge;
  } cases[] = {
      {0, 0, 0, 20, 3},    {0, -20, 0, 0, 6},  {0, 0, 20, 0, 2},   {-20, 0, 0, 0, 1},
      {-20, -20, 0, 0, 7}, {0, -20, 20, 0, 8}, {-20, 0, 0, 20, 4}, {0, 0, 20, 20, 5},
  };
  for (const auto& c : cases) {
    const gfx::Rect f = Native().Frame();
    const gfx::Rect proposed(f.X() + c.left, f.Y() + c.bottom, f.Width() - c.left + c.right,
                             f.Height() - c.bottom + c.top);
    Native().UserResize(proposed);
    runloop::Main().RunUntilIdle();
    EXPECT_EQ(proposed, Native().Frame()) << c.edge;
    ASSERT_FALSE(messages.edges.empty());
    EXPECT_EQ(c.edge, messages.edges.back());
    EXPECT_EQ(proposed.Width(), messages.pixels.Width());
  }
  window_.SetResizableHandler(nullptr);
  LCommandHandlerList::Shared().ClearForTesting();
}

TEST_F(WindowManagerTest, ATextInputGetsTheSameFieldEditorEachTime) {
  auto input = std::make_shared<LCocoaTextInputImpl>(gfx::Rect(10, 10, 100, 20), &window_);
  window_.GetView()->AddSubview(input);
  appkit::View* editor = window_.manager->WindowWillReturnFieldEditor(Native(), input.get());
  ASSERT_NE(nullptr, editor);
  EXPECT_EQ(editor, window_.manager->WindowWillReturnFieldEditor(Native(), input.get()));
  auto other = std::make_shared<LCocoaTextInputImpl>(gfx::Rect(10, 40, 100, 20), &window_);
  window_.GetView()->AddSubview(other);
  EXPECT_NE(editor, window_.manager->WindowWillReturnFieldEditor(Native(), other.get()));
  EXPECT_EQ(nullptr, window_.manager->WindowWillReturnFieldEditor(Native(), window_.GetView()));
  EXPECT_EQ(nullptr, window_.manager->WindowWillReturnFieldEditor(Native(), nullptr));
}

}  // namespace
