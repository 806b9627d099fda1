/*
 * Checks a window manager by driving a live toolkit window: the tests provoke an event through the
 * native window, or call the manager directly, let the main run loop drain and then compare
 * recorded commands, call order, layout counts or native state. Most of them share a fixture whose
 * window is already shown, on a single screen at scale 1. Small subclasses and log structures
 * stand in for the window, toolbar, bubble tips and field editor maker, so that calls can be read
 * back in order. Screens, the application's active state, observers and installed hooks belong to
 * the whole process, so hooks and observers that point at a test's locals are taken out before it
 * ends.
 */
#include "gui/window/window_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/binding/association_keys.h"
#include "gui/combo/combo_box.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/commands/message_handlers.h"
#include "gui/controls/text_input.h"
#include "gui/keys/key_handler.h"
#include "gui/views/mouse_capture.h"
#include "gui/views/mouse_handler.h"
#include "gui/views/view_base.h"
#include "gui/window/native_window.h"
#include "gui/window/toolkit_services.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/os_version.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/fake_paint_control_for_testing.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/sizing_messages_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;
constexpr uint64_t kResizableDialogStyle =
    appkit::kWindowStyleTitled | appkit::kWindowStyleClosable | appkit::kWindowStyleResizable;

// Counts the layout passes and still runs the base layout, so a test can tell whether an event
// laid the window out again.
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
  // The screen is set before the window is made, so the window starts at scale 1. The run loop is
  // drained before the commands are cleared, which keeps anything sent while showing the window
  // out of a test's expectations.
  void SetUp() override {
    appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
    window_.CreateNativeWindow(400, 300, kResizableDialogStyle, false, nullptr);
    window_.Show(2, true);
    runloop::Main().RunUntilIdle();
    window_.commands.clear();
  }
  // Some tests change the screen scale, so the list of screens is put back to scale 1 after the
  // window has gone and its posted work has run.
  void TearDown() override {
    window_.Destroy();
    runloop::Main().RunUntilIdle();
    appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
  }
  appkit::Window& Native() { return *window_.window; }

  ArrangingWindow window_;
};

TEST_F(WindowManagerTest, TheCloseBoxAsksCanCancelAndClosesThroughTheWindowObject) {
  // A refused cancel must leave the window both alive and on the screen. The run loop is drained
  // before the check, so a close that was merely posted would also be noticed.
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

// Records the code of each key it is offered, and claims a key only if it is Escape and takeEscape
// is set.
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
  // The second case differs from the first only in the handler taking the key, the third only in
  // escapeCloses being off. Either change is enough to stop the command.
  const struct {
    bool escapeCloses;
    bool handlerTakes;
    bool cancelSent;
  } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  for (const auto& c : cases) {
    EscapeKeys keys;
    keys.takeEscape = c.handlerTakes;
    // A new handler is attached for each case, so `seen` starts empty and holds the keys of that
    // case alone.
    ASSERT_TRUE(keys.Attach(window_.GetView()));
    window_.manager->setEscapeCloses(c.escapeCloses);
    window_.allowCancel = false;  // keeps the window open after 'not!'
    window_.commands.clear();
    appkit::PostKeyStroke(&Native(), appkit::kKeyEscape);
    runloop::Main().RunUntilIdle();
    const std::vector<uint32_t> expected =
        c.cancelSent ? std::vector<uint32_t>{kCommandCancel} : std::vector<uint32_t>{};
    EXPECT_EQ(expected, window_.commands) << c.escapeCloses << c.handlerTakes;
    // The handler is offered Escape in all three cases, including the one where it leaves the key
    // alone and the cancel command goes out.
    ASSERT_FALSE(keys.seen.empty());
    EXPECT_EQ(kKeyEscape, keys.seen.front());
    // The handler lives for one pass of the loop, so it is detached before it is destroyed and
    // before the next one is attached.
    keys.Detach();
  }
}

// The second argument of WindowDidChangeBackingProperties is the scale before the change. The
// window is at 2.0 here, so passing 2.0 means nothing changed, while passing 1.0 means the scale
// went from 1 to 2.
TEST_F(WindowManagerTest, OnlyAChangeOfTheWholeScaleRecomputesTheUnit) {
  auto control = std::make_shared<appkit::View>(gfx::Rect(10, 10, 50, 20));
  window_.GetView()->AddSubview(control);
  bool frameNotified = false;
  // Nothing in this test moves the control, so a frame notification from it can be put down to the
  // scale change.
  const appkit::ObserverId observer = appkit::NotificationCenter::Default().AddObserver(
      appkit::kViewFrameDidChangeNotification, control.get(),
      [&](const appkit::Notification&) { frameNotified = true; });
  // This real change of scale may itself cause a layout and notifications, which is why the
  // counters are reset below before the manager is called by hand.
  appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 2.0}});
  runloop::Main().RunUntilIdle();
  ASSERT_EQ(2.0, Native().BackingScaleFactor());
  // A marker rather than a real width: it survives if the unit is left alone, and is replaced by
  // twice charWidthPoints when the unit is recomputed at scale 2.
  window_.charWidthPixels = 1;
  window_.arrangeCount = 0;
  frameNotified = false;
  window_.manager->WindowDidChangeBackingProperties(Native(), 2.0);
  EXPECT_EQ(1, window_.charWidthPixels);
  EXPECT_EQ(0, window_.arrangeCount);
  EXPECT_FALSE(frameNotified);

  window_.manager->WindowDidChangeBackingProperties(Native(), 1.0);
  EXPECT_EQ(2 * window_.charWidthPoints, window_.charWidthPixels);
  EXPECT_EQ(1, window_.arrangeCount);
  EXPECT_TRUE(frameNotified);  // every view hears that its frame changed
  // The observer's block refers to a local variable, so it must not stay registered after the test
  // returns.
  appkit::NotificationCenter::Default().RemoveObserver(observer);
}

// The enabled flag decides for borderless and titled panels alike, and forceKey overrides a
// disabled state, as the last case shows. The ordinary window below is held to the same two rules.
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

// Turning auto-close on lifts the panel to the pop-up menu level and lets it work during a modal
// run. Turning it off does not simply bring back the earlier level: the panel started at the
// normal level and ends at the floating one.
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
  // The y axis points up, so a drag of the bottom edge changes the origin as well as the height.
  // From (100, 100, 400, 300) to (100, 50, 400, 350) the top stays at 400, and only the bottom has
  // moved.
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

// Sends each edge and corner through a real user resize, where ResizeEdgeTest checks the
// calculation alone. The edge numbers are the same in both tables.
TEST_F(WindowManagerTest, UserResizesByEdgeGiveTheSizingMessageItsEdge) {
  tarvel::test::SizingMessagesForTesting messages(&window_);
  const struct {
    double left, bottom, right, top;  // how far each edge moves, in points
    int edge;
  } cases[] = {
      {0, 0, 0, 20, 3},    {0, -20, 0, 0, 6},  {0, 0, 20, 0, 2},   {-20, 0, 0, 0, 1},
      {-20, -20, 0, 0, 7}, {0, -20, 20, 0, 8}, {-20, 0, 0, 20, 4}, {0, 0, 20, 20, 5},
  };
  // Each case starts from the frame the previous one left, so the window keeps growing: six of the
  // eight cases widen it by 20 points and six make it 20 points taller.
  for (const auto& c : cases) {
    const gfx::Rect f = Native().Frame();
    // Moving the left or bottom edge by a negative amount shifts the origin and enlarges the size.
    // With left = -20 and bottom = -20 the origin goes 20 down and 20 to the left, and width and
    // height each grow by 20, so the top right corner stays put.
    const gfx::Rect proposed(f.X() + c.left, f.Y() + c.bottom, f.Width() - c.left + c.right,
                             f.Height() - c.bottom + c.top);
    Native().UserResize(proposed);
    runloop::Main().RunUntilIdle();
    EXPECT_EQ(proposed, Native().Frame()) << c.edge;
    ASSERT_FALSE(messages.edges.empty());
    EXPECT_EQ(c.edge, messages.edges.back());
    // Points and pixels can be compared directly because the fixture's screen has scale 1.
    EXPECT_EQ(proposed.Width(), messages.pixels.Width());
  }
}

TEST_F(WindowManagerTest, ARectangleTheSizingMessageMovesOffTheScreensIsPutBackOnThem) {
  tarvel::test::SizingMessagesForTesting messages(&window_);
  // The shift is larger than the 1920 points of the only screen, so the answered rectangle lies
  // wholly off it.
  messages.shiftX = 5000;
  const gfx::Rect f = Native().Frame();
  Native().UserResize(gfx::Rect(f.X(), f.Y(), f.Width() + 20, f.Height()));
  runloop::Main().RunUntilIdle();
  ASSERT_NE(nullptr, Native().GetScreen());
  const gfx::Rect visible = Native().GetScreen()->VisibleFrame();
  // The window is pushed back just far enough for its right edge to meet that of the visible
  // frame. It keeps the width the user dragged, so it is moved and not shrunk.
  EXPECT_EQ(Native().Frame().MaxX(), visible.MaxX());
  EXPECT_EQ(Native().Frame().Width(), f.Width() + 20);
}

// Editors are kept per client: asking again for one input gives the same object, and a second
// input gets an editor of its own. The content view and a null client get none.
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

// Pressing the title bar's zoom and miniaturise buttons of a window whose resize handler has
// commands for them sends the commands instead; without a command the system does it.
TEST_F(WindowManagerTest, ZoomAndMiniaturizeBecomeCommandsWhenTheHandlerHasThem) {
  // Arbitrary distinct values, so that a recorded command shows which of the three settings it
  // came from.
  constexpr uint32_t kZoom = 601, kUnzoom = 602, kMini = 603;
  LResizable resizable(&window_, 100, 100);
  window_.SetResizableHandler(&resizable);
  // Zero means no command. In the first and last cases the state the window is in has no command,
  // so the system toggles the zoom; in the middle two the command is sent and the zoom state stays
  // as it was. The last case shows that a zoom command has no say over a window that is already
  // zoomed.
  const struct {
    bool startZoomed;
    uint32_t zoom, unzoom;
    uint32_t sent;
    bool zoomedAfter;
  } cases[] = {
      {false, 0, 0, 0, true},
      {false, kZoom, kUnzoom, kZoom, false},
      {true, kZoom, kUnzoom, kUnzoom, true},
      {true, kZoom, 0, 0, false},
  };
  for (const auto& c : cases) {
    // The commands are cleared before the starting state is set up, because with a command in
    // place Zoom() would send it and leave the window as it was. After the first case, for
    // instance, the window is zoomed and has to be put back for the second.
    resizable.zoomCommand = resizable.unzoomCommand = 0;
    if (Native().IsZoomed() != c.startZoomed)
      Native().Zoom();
    ASSERT_EQ(c.startZoomed, Native().IsZoomed());
    resizable.zoomCommand = c.zoom;
    resizable.unzoomCommand = c.unzoom;
    window_.commands.clear();
    Native().Zoom();
    EXPECT_EQ(c.zoomedAfter, Native().IsZoomed()) << c.startZoomed << c.zoom << c.unzoom;
    EXPECT_EQ(c.sent ? std::vector<uint32_t>{c.sent} : std::vector<uint32_t>{}, window_.commands);
  }
  // Unlike zooming, miniaturising goes ahead with or without a command; a command is sent in
  // addition.
  for (const uint32_t command : {0u, kMini}) {
    resizable.miniaturizeCommand = command;
    window_.commands.clear();
    Native().Miniaturize();
    EXPECT_TRUE(Native().IsMiniaturized());
    EXPECT_EQ(command ? std::vector<uint32_t>{command} : std::vector<uint32_t>{}, window_.commands);
    // Brings the window back, so the next round starts from a window that is not miniaturised.
    Native().Deminiaturize();
  }
  // The handler is a local of this test and must be unhooked before it goes, since the fixture
  // destroys the window later.
  window_.SetResizableHandler(nullptr);
}

TEST_F(WindowManagerTest, ApplicationActivationSendsTheStoredCommands) {
  constexpr uint32_t kActive = 701, kInactive = 702;
  appkit::Application& app = appkit::Application::Shared();
  // Makes sure the application is active before the commands are stored, so that the Deactivate
  // and Activate below are both real changes and give exactly one command each.
  app.Activate();
  window_.manager->handleAppActivation(kActive);
  window_.manager->handleAppDeactivation(kInactive);
  app.Deactivate();
  app.Activate();
  EXPECT_EQ((std::vector<uint32_t>{kInactive, kActive}), window_.commands);

  // Zero removes the activation command and leaves the deactivation command as it was.
  window_.manager->handleAppActivation(0);  // none
  window_.commands.clear();
  app.Deactivate();
  app.Activate();
  EXPECT_EQ((std::vector<uint32_t>{kInactive}), window_.commands);

  // Once the native window is gone, so are the observers.
  window_.Destroy();
  // Destroying may leave posted work behind, so it is run before the commands are cleared and the
  // application is toggled once more.
  runloop::Main().RunUntilIdle();
  window_.commands.clear();
  app.Deactivate();
  app.Activate();
  EXPECT_TRUE(window_.commands.empty());
}

// Records the key-change calls in the order they come.
class KeyChangeWindow : public RecordingWindow {
 public:
  // None of these overrides calls the base class, so the log is the sole record here and
  // RecordingWindow's own command list is not used.
  void UpdateUI() override { log.push_back("UpdateUI"); }
  void OnActivate() override { log.push_back("activate"); }
  void OnDeactivate() override { log.push_back("deactivate"); }
  void OnCommand(uint32_t command, uint64_t) override {
    log.push_back("command " + std::to_string(command));
  }
  std::vector<std::string> log;
};

// Writes into a log owned by someone else, so the hiding of the tip takes its place in the same
// sequence as the window's own calls. The pointer must be set before the hook is installed.
struct BubbleTipLog : LBubbleTips {
  void HideBubbleTip(LMacWindow&) override { log->push_back("tip hidden"); }
  std::vector<std::string>* log;
};

// Logs validation in place of doing it, into the same shared log, which shows where it falls among
// the window's calls.
class ValidatingToolbar : public appkit::Toolbar {
 public:
  ValidatingToolbar(std::vector<std::string>* log) : appkit::Toolbar("test"), log_(log) {}
  void ValidateVisibleItems() override { log_->push_back("toolbar validated"); }

 private:
  std::vector<std::string>* log_;
};

// Presents itself as the view of a paint control and accepts the focus, so that key changes of its
// window are passed on to the control it was given. It does not own the control.
class PaintControlView : public LCocoaViewBase {
 public:
  PaintControlView(LMacWindow* window, LPaintControlEvents* control)
      : LCocoaViewBase(gfx::Rect(10, 10, 10, 10), window), control_(control) {}
  bool AcceptsFirstResponder() override { return true; }
  bool IsPaintControlView() const override { return true; }
  LPaintControlEvents* PaintControl() const override { return control_; }

 private:
  LPaintControlEvents* control_;
};

// Follows one loss and one gain of the key state through everyone who hears of it, then repeats
// both with the commands and the shown state taken away. The exact order of the log is part of
// what is checked.
TEST(WindowManagerKeyTest, KeyChangesReachTheTipTheWindowTheToolbarTheCommandAndThePaintControl) {
  appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
  KeyChangeWindow window;
  window.CreateNativeWindow(400, 300, kResizableDialogStyle, false, nullptr);
  window.Show(2, true);
  runloop::Main().RunUntilIdle();
  // The window, the tips and the toolbar all write to this one log; the paint control keeps its
  // own, which is not cleared between the steps.
  std::vector<std::string>& log = window.log;
  BubbleTipLog tips;
  tips.log = &log;
  LBubbleTips::Install(&tips);
  window.window->SetToolbar(std::make_shared<ValidatingToolbar>(&log));
  tarvel::test::FakePaintControl control;
  auto paintView = std::make_shared<PaintControlView>(&window, &control);
  window.GetView()->AddSubview(paintView);
  // The paint control hears of the focus through the first responder, so its view has to hold that
  // place before the key state changes.
  ASSERT_TRUE(window.window->MakeFirstResponder(paintView.get()));
  window.manager->setDidBecomeKeyCommand(77);
  window.manager->setDidResignKeyCommand(78);
  LMouseHandler capturing;
  // The capture is held by a view of this window, so that losing the key state can be seen to
  // release it.
  LCocoaMouseCaptureImpl::sharedMouseCapture().setCapture(&capturing, paintView.get());

  auto other =
      std::make_shared<appkit::Window>(gfx::Rect(0, 0, 100, 100), appkit::kWindowStyleTitled);
  log.clear();
  // Making another window key is what takes the key state from the window under test.
  other->MakeKeyAndOrderFront();
  // On losing the key state the window is told before the toolbar is validated; on gaining it,
  // below, the toolbar comes first. In both directions the stored command comes late and is
  // followed by a second UpdateUI.
  EXPECT_EQ((std::vector<std::string>{"tip hidden", "UpdateUI", "deactivate", "toolbar validated",
                                      "command 78", "UpdateUI"}),
            log);
  EXPECT_EQ((std::vector<std::string>{"focus lost"}), control.log);
  EXPECT_EQ(nullptr, LCocoaMouseCaptureImpl::sharedMouseCapture().getCapture());

  log.clear();
  window.window->MakeKeyAndOrderFront();
  EXPECT_EQ((std::vector<std::string>{"tip hidden", "UpdateUI", "toolbar validated", "activate",
                                      "command 77", "UpdateUI"}),
            log);
  EXPECT_EQ((std::vector<std::string>{"focus lost", "focus gained"}), control.log);

  // Not yet shown, or miniaturised: no UpdateUI of its own.
  window.manager->setDidBecomeKeyCommand(0);
  // With both commands at zero, the command entry and the UpdateUI after it disappear from the log
  // as well.
  window.manager->setDidResignKeyCommand(0);
  // The manager is called directly from here on, because the flag is changed by hand and no real
  // change of key window takes place.
  window.shown = false;
  log.clear();
  window.manager->WindowDidBecomeKey(*window.window);
  EXPECT_EQ((std::vector<std::string>{"tip hidden", "toolbar validated", "activate"}), log);
  window.shown = true;
  window.window->Miniaturize();
  // Cleared after miniaturising, so that calls caused by the miniaturising itself are not counted.
  log.clear();
  window.manager->WindowDidResignKey(*window.window);
  EXPECT_EQ((std::vector<std::string>{"tip hidden", "deactivate", "toolbar validated"}), log);

  // The tips object is a local, so the hook is taken out before it goes out of scope.
  LBubbleTips::Install(nullptr);
  other->Close();
  window.Destroy();
  runloop::Main().RunUntilIdle();
}

TEST(WindowManagerCloseTest, AClosedPanelStopsFloatingLosesItsContentAndOnNewerSystemsMovesAway) {
  appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
  // One version on each side of the limit: from 26 on, a closed panel is also moved away and
  // ignores the mouse.
  for (const uint8_t major : {14, 26}) {
    // Holds the pretended version for this pass of the loop and puts the earlier one back at its
    // end.
    ScopedRestore version = sys::SetOsVersionForTesting(major, 0, 0);
    RecordingWindow owner, panel;
    owner.CreateNativeWindow(400, 300, kResizableDialogStyle, false, nullptr);
    owner.Show(2, true);
    panel.CreateNativeWindow(200, 100, kResizableDialogStyle, true, nullptr);
    ASSERT_TRUE(panel.ShowAsChild(&owner, 1, true));
    runloop::Main().RunUntilIdle();
    // These references keep the native window and its content view alive past Destroy, so their
    // final state can still be read.
    std::shared_ptr<appkit::Window> native = panel.window;
    std::shared_ptr<appkit::View> content = native->ContentView()->shared_from_this();
    const gfx::Rect frame = native->Frame();
    ASSERT_TRUE(static_cast<LCocoaPanelImpl*>(native.get())->IsFloatingPanel());

    panel.Destroy();
    EXPECT_TRUE(native->IsClosed());
    EXPECT_FALSE(static_cast<LCocoaPanelImpl*>(native.get())->IsFloatingPanel());
    // The content view outlives the panel here, yet no longer belongs to any window.
    EXPECT_EQ(nullptr, content->GetWindow());
    EXPECT_EQ(major >= 26, native->IgnoresMouseEvents()) << int(major);
    const gfx::Point farAway{-10000, -10000};
    // On version 14 the origin must be the one saved before closing. On 26 it must be (-10000,
    // -10000), far outside the 1920 by 1080 screen.
    EXPECT_EQ(major >= 26 ? farAway : frame.origin, native->Frame().origin);
    owner.Destroy();
    runloop::Main().RunUntilIdle();
  }
}

// A window object that goes while its window is in full screen (or leaving it): the native window
// is unlinked from its parent and children at once and closes when it has left full screen.
TEST_F(WindowManagerTest, AFullScreenWindowClosesOnceItHasLeftFullScreen) {
  for (const bool alreadyLeaving : {false, true}) {
    // The first pass destroys the fixture's window, so the second needs a new one.
    if (!window_.IsAlive()) {
      window_.CreateNativeWindow(400, 300, kResizableDialogStyle, false, nullptr);
      window_.Show(2, true);
    }
    auto parent =
        std::make_shared<appkit::Window>(gfx::Rect(0, 0, 300, 300), appkit::kWindowStyleTitled);
    auto child =
        std::make_shared<appkit::Window>(gfx::Rect(0, 0, 100, 100), appkit::kWindowStyleTitled);
    parent->AddChildWindow(&Native());
    Native().AddChildWindow(child.get());
    Native().ToggleFullScreen();
    // Entering full screen takes effect while the run loop runs, so it is drained before the state
    // is checked.
    runloop::Main().RunUntilIdle();
    ASSERT_TRUE(Native().IsInFullScreen());
    // The run loop is deliberately not drained after this, so that Destroy arrives while the
    // window is still on its way out.
    if (alreadyLeaving)
      Native().ToggleFullScreen();
    std::shared_ptr<appkit::Window> native = window_.window;

    window_.Destroy();
    // In both cases the window is still open but toggling right after Destroy, whereas the links
    // to parent and child have already gone.
    EXPECT_FALSE(native->IsClosed()) << alreadyLeaving;
    EXPECT_TRUE(native->IsTogglingFullScreen());
    EXPECT_EQ(nullptr, native->ParentWindow());
    EXPECT_EQ(nullptr, child->ParentWindow());
    runloop::Main().RunUntilIdle();
    EXPECT_TRUE(native->IsClosed()) << alreadyLeaving;
    EXPECT_FALSE(native->IsInFullScreen());
    parent->Close();
    child->Close();
  }
}

TEST_F(WindowManagerTest, EnteringFullScreenLaysTheWindowOutAgain) {
  // A frame that full screen does not change: no resize lays the window out.
  Native().SetFrame(appkit::Screen::Primary()->Frame());
  runloop::Main().RunUntilIdle();
  // Read after the run loop has drained, so a layout caused by the new frame is not taken for one
  // caused by full screen.
  const int before = window_.arrangeCount;
  Native().ToggleFullScreen();
  runloop::Main().RunUntilIdle();
  ASSERT_TRUE(Native().IsInFullScreen());
  EXPECT_GT(window_.arrangeCount, before);
}

TEST_F(WindowManagerTest, UncoveringRedrawsTheSubviewsOnNewerSystems) {
  auto control = std::make_shared<appkit::View>(gfx::Rect(10, 10, 50, 20));
  window_.GetView()->AddSubview(control);
  // Versions 14 and 10 lie on either side of the limit at 11. The content view itself is marked
  // for redrawing on both; its subviews only from 11 on.
  for (const uint8_t major : {14, 10}) {
    ScopedRestore version = sys::SetOsVersionForTesting(major, 0, 0);
    Native().SetOccluded(true);
    // Drawing while covered clears the marks, so those found afterwards come from the uncovering.
    Native().Display();
    ASSERT_FALSE(control->NeedsDisplay());
    Native().SetOccluded(false);
    EXPECT_TRUE(window_.GetView()->NeedsDisplay());
    EXPECT_EQ(major >= 11, control->NeedsDisplay()) << int(major);
  }
}

// The tree is root with children a and b, where a holds a1 and a1 holds a2. The expected order a,
// a1, a2, b goes down each branch before the next; going level by level would put b second. The
// root itself is not notified.
TEST(WindowManagerNotifyTest, SubviewsHearTheNotificationEachBeforeItsOwnSubviews) {
  auto root = std::make_shared<appkit::View>();
  auto a = std::make_shared<appkit::View>(), a1 = std::make_shared<appkit::View>();
  auto a2 = std::make_shared<appkit::View>(), b = std::make_shared<appkit::View>();
  root->AddSubview(a);
  a->AddSubview(a1);
  a1->AddSubview(a2);
  root->AddSubview(b);
  std::vector<const void*> heard;
  // No sender is named, so the observer hears this notification from any view, and the object it
  // carries tells which one.
  const appkit::ObserverId observer = appkit::NotificationCenter::Default().AddObserver(
      "test notification", nullptr,
      [&](const appkit::Notification& n) { heard.push_back(n.object); });
  LMacWindowManager::notifySubviewsOfView(root.get(), "test notification");
  appkit::NotificationCenter::Default().RemoveObserver(observer);
  EXPECT_EQ((std::vector<const void*>{a.get(), a1.get(), a2.get(), b.get()}), heard);
}

// Records the field editors asked for.
struct FieldEditorLog : LFieldEditorMaker {
  std::shared_ptr<appkit::FieldEditor> MakeFieldEditor(appkit::View& client,
                                                       LMacWindow* window,
                                                       bool readFromPasteboardDisabled) override {
    // Notes the arguments before handing out a new plain editor, so the size of the list is the
    // number of editors asked for.
    made.push_back({&client, window, readFromPasteboardDisabled});
    return std::make_shared<appkit::FieldEditor>();
  }
  struct Made {
    appkit::View* client;
    LMacWindow* window;
    bool pasteDisabled;
  };
  std::vector<Made> made;
};

TEST_F(WindowManagerTest, EachKindOfClientGetsItsFieldEditorOnceWithThePasteGuardWhereAsked) {
  FieldEditorLog maker;
  LFieldEditorMaker::Install(&maker);
  // A plain view base gets no editor, as the last case shows. Carrying a command under the paste
  // key is what earns this one an editor, with reading from the pasteboard turned off.
  auto pasteView = std::make_shared<LCocoaViewBase>(gfx::Rect(0, 0, 50, 20), &window_);
  SetCommandId(*pasteView, 801, &kPasteCommandKey);
  auto pasteInput = std::make_shared<LCocoaTextInputImpl>(gfx::Rect(0, 30, 50, 20), &window_);
  SetCommandId(*pasteInput, 801, &kPasteCommandKey);
  auto combo = std::make_shared<LCocoaComboBoxImpl>(gfx::Rect(0, 60, 50, 20), &window_);
  auto input = std::make_shared<LCocoaTextInputImpl>(gfx::Rect(0, 90, 50, 20), &window_);
  auto plain = std::make_shared<LCocoaViewBase>(gfx::Rect(0, 120, 50, 20), &window_);
  const struct {
    appkit::View* client;
    bool getsOne;
    bool pasteDisabled;
  } cases[] = {
      {pasteView.get(), true, true}, {pasteInput.get(), true, true}, {combo.get(), true, false},
      {input.get(), true, false},    {plain.get(), false, false},
  };
  for (const auto& c : cases) {
    window_.GetView()->AddSubview(c.client->shared_from_this());
    // The list is emptied for each case, so a count of one after two requests proves that the
    // second answer came from the stored editor.
    maker.made.clear();
    appkit::View* editor = window_.manager->WindowWillReturnFieldEditor(Native(), c.client);
    EXPECT_EQ(editor, window_.manager->WindowWillReturnFieldEditor(Native(), c.client));
    EXPECT_EQ(c.getsOne, editor != nullptr) << c.client->ClassName();
    if (!c.getsOne) {
      EXPECT_TRUE(maker.made.empty());
      continue;
    }
    ASSERT_EQ(1u, maker.made.size()) << c.client->ClassName();  // made once, then given again
    EXPECT_EQ(c.client, maker.made[0].client);
    EXPECT_EQ(&window_, maker.made[0].window);
    EXPECT_EQ(c.pasteDisabled, maker.made[0].pasteDisabled) << c.client->ClassName();
  }
  EXPECT_EQ(window_.manager->WindowWillReturnFieldEditor(Native(), combo.get()),
            combo->fieldEditor());  // the combo box is handed its editor
  // The maker is a local, so it is uninstalled before it is destroyed.
  LFieldEditorMaker::Install(nullptr);
}

}  // namespace
