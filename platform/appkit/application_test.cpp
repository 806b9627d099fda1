/*
 * Drives the process-wide Application through real windows and the main run loop, and checks modal
 * runs, sessions, event dispatch, monitors and activation. A modal run blocks its caller, so a
 * test posts the work that will stop it first and then starts the run; the posted task executes
 * inside the nested loop. Recording views count the events that got through, which shows what was
 * dispatched and what was dropped. The application object outlives each test, so sessions are
 * ended and observers and monitors removed before a test returns.
 */
#include "platform/appkit/application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/appkit/event_injection.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/testing_views.h"

namespace appkit {
namespace {

// Owns the window and its view for the length of a test. Application lists windows as bare
// pointers, so this shared pointer has to outlive the runs made on the window.
struct Fixture {
  std::shared_ptr<Window> window;
  std::shared_ptr<RecordingView> view;
};

// The view starts at the content origin with the window's width and height, so a click at a small
// window position such as (10, 10) lands on it.
Fixture MakeWindow(const gfx::Rect& rect) {
  Fixture f;
  f.window = std::make_shared<Window>(rect, kWindowStyleTitled | kWindowStyleClosable);
  f.view = std::make_shared<RecordingView>(gfx::Rect(0, 0, rect.Width(), rect.Height()));
  f.window->ContentView()->AddSubview(f.view);
  f.window->OrderFront();
  return f;
}

class ApplicationModalTest : public ::testing::Test {
 protected:
  // The restore object is kept in a member, so the virtual clock stays in place for the whole test
  // body and the runs started there.
  void SetUp() override { virtualClock_ = runloop::Main().UseVirtualClockForTesting(); }
  Application& app_ = Application::Shared();
  ScopedRestore virtualClock_;
};

TEST_F(ApplicationModalTest, RunModalReturnsTheStopCode) {
  Fixture dialog = MakeWindow(gfx::Rect(0, 0, 200, 100));
  Window* seenModal = nullptr;
  // Has to be posted before the run starts: RunModalForWindow does not return until something
  // stops it, and the task then sees the modal window from inside the loop.
  runloop::Main().Post([&] {
    seenModal = app_.ModalWindow();
    app_.StopModalWithCode(42);
  });
  EXPECT_EQ(app_.RunModalForWindow(dialog.window.get()), 42);
  EXPECT_EQ(seenModal, dialog.window.get());
  EXPECT_EQ(app_.ModalWindow(), nullptr);
  // Ending the run does not order the window out or take its key status; the caller still has it
  // on screen.
  EXPECT_TRUE(dialog.window->IsKeyWindow());

  runloop::Main().Post([&] { app_.StopModal(); });
  EXPECT_EQ(app_.RunModalForWindow(dialog.window.get()), kModalResponseStop);
  runloop::Main().Post([&] { app_.AbortModal(); });
  EXPECT_EQ(app_.RunModalForWindow(dialog.window.get()), kModalResponseAbort);
  // Nothing is posted to stop this one, so a null window has to be answered before any loop is
  // entered; otherwise the test would hang here.
  EXPECT_EQ(app_.RunModalForWindow(nullptr), kModalResponseAbort);
}

// A window run modally or in a session opens with its focus ringed, whatever built it: the view
// its opening code chose (a file panel's list) keeps the focus and shows its ring, and a window
// whose code chose none opens on its field.
TEST_F(ApplicationModalTest, AModalWindowOpensWithItsFocusRinged) {
  // Four cases: a focus chosen beforehand or not, each shown once by a blocking run and once by a
  // session, since both must present the window alike.
  for (const bool chosen : {true, false}) {
    for (const bool session : {false, true}) {
      SCOPED_TRACE(std::string(chosen ? "a chosen focus" : "no chosen focus") +
                   (session ? ", a session" : ", a run"));
      Fixture dialog = MakeWindow(gfx::Rect(0, 0, 300, 100));
      // Shrunk to play the field: it ends at y = 30 and the list begins at y = 40, so the two do
      // not overlap.
      dialog.view->SetFrame(gfx::Rect(10, 10, 100, 20));
      dialog.view->acceptsFirstResponder = true;
      auto list = std::make_shared<RecordingView>(gfx::Rect(10, 40, 200, 50));
      // When no focus is chosen the list refuses it, which leaves the field as the view that the
      // opening focus should find.
      list->acceptsFirstResponder = chosen;
      dialog.window->ContentView()->AddSubview(list);
      View* expected = dialog.view.get();
      if (chosen) {
        ASSERT_TRUE(dialog.window->MakeFirstResponder(list.get()));
        expected = list.get();
      }
      Responder* focused = nullptr;
      bool ringed = false;
      // Samples the focus while the window is still modal. A session can call it directly because
      // BeginModalSession returns at once; a run needs it posted into its loop.
      auto look = [&] {
        focused = dialog.window->FirstResponder();
        ringed = dialog.window->IsFocusFromKeyboard();
      };
      if (session) {
        ModalSession running = app_.BeginModalSession(dialog.window.get());
        look();
        app_.EndModalSession(running);
      } else {
        runloop::Main().Post([&] {
          look();
          app_.StopModal();
        });
        (void)app_.RunModalForWindow(dialog.window.get());
      }
      EXPECT_EQ(expected, focused);
      EXPECT_TRUE(ringed) << "the opening focus shows its ring";
    }
  }
}

// A window that a modal run blocks loses its clicks; the keys typed into it (a window system may
// give it the keyboard) go to the modal window, as if that had the keyboard.
TEST_F(ApplicationModalTest, WhileModalOtherWindowsLoseClicksButTimersPostsAndPanelsRun) {
  Fixture main = MakeWindow(gfx::Rect(0, 0, 300, 300));
  Fixture dialog = MakeWindow(gfx::Rect(400, 0, 200, 100));
  // Gives the dialog a first responder that accepts keys, so a key redirected from the main window
  // has a view to arrive at.
  dialog.view->acceptsFirstResponder = true;
  dialog.window->MakeFirstResponder(dialog.view.get());
  auto panel = std::make_shared<Panel>(gfx::Rect(700, 0, 100, 100), kWindowStyleTitled);
  auto panelView = std::make_shared<RecordingView>(gfx::Rect(0, 0, 100, 100));
  panel->ContentView()->AddSubview(panelView);
  panel->SetWorksWhenModal(true);
  panel->OrderFront();
  // Gets neither SetWorksWhenModal nor its own OrderFront; being a child of the modal window is
  // what has to let its click through.
  auto child = std::make_shared<Panel>(gfx::Rect(700, 200, 100, 100), kWindowStyleTitled);
  auto childView = std::make_shared<RecordingView>(gfx::Rect(0, 0, 100, 100));
  child->ContentView()->AddSubview(childView);
  dialog.window->AddChildWindow(child.get());  // a panel whose parent is the modal window
  // The counterpart to the first panel: same class and style but without SetWorksWhenModal, so it
  // shows that being a panel is not enough to receive input.
  auto plainPanel = std::make_shared<Panel>(gfx::Rect(700, 400, 100, 100), kWindowStyleTitled);
  auto plainView = std::make_shared<RecordingView>(gfx::Rect(0, 0, 100, 100));
  plainPanel->ContentView()->AddSubview(plainView);
  plainPanel->OrderFront();

  bool timerFired = false, postRan = false;
  runloop::Main().AddTimer(50, [&](runloop::TimerId) { timerFired = true; });
  // The input is posted from inside the run, so it is queued and dispatched while the dialog is
  // already modal.
  runloop::Main().Post([&] {
    PostMouseClick(*main.window, {10, 10});
    PostMouseClick(*dialog.window, {10, 10});
    PostMouseClick(*panel, {10, 10});
    PostMouseClick(*child, {10, 10});
    PostMouseClick(*plainPanel, {10, 10});
    PostKeyStroke(main.window.get(), 0);
    runloop::Main().Post([&] { postRan = true; });
    // With the clock at t when this task runs, the 50 ms timer is due by t + 50. The delayed stop
    // below is counted from there, so it falls due at t + 100, which the second advance reaches.
    runloop::Main().AdvanceClockForTesting(50);
    // Checked once everything queued so far has been handled.
    runloop::Main().PostDelayed(50, [&] { app_.StopModalWithCode(1); });
    runloop::Main().AdvanceClockForTesting(50);
  });
  EXPECT_EQ(app_.RunModalForWindow(dialog.window.get()), 1);
  EXPECT_TRUE(timerFired);
  EXPECT_TRUE(postRan);
  // Covers the key stroke as well as the click: the key was addressed to this window but is
  // counted by the dialog's view instead.
  EXPECT_TRUE(main.view->received.empty());
  EXPECT_EQ(dialog.view->Count(EventType::kLeftMouseDown), 1);
  EXPECT_EQ(dialog.view->Count(EventType::kKeyDown), 1) << "the main window's key";
  EXPECT_EQ(panelView->Count(EventType::kLeftMouseDown), 1);
  EXPECT_EQ(childView->Count(EventType::kLeftMouseDown), 1);
  EXPECT_TRUE(plainView->received.empty());

  // After the run the main window gets its clicks again.
  PostMouseClick(*main.window, {10, 10});
  runloop::Main().RunUntilIdle();
  // Exactly one click arrives, so the one sent during the run was dropped and not held back for
  // later delivery.
  EXPECT_EQ(main.view->Count(EventType::kLeftMouseDown), 1);
}

TEST_F(ApplicationModalTest, NestedRunsUnwindInOrder) {
  Fixture outer = MakeWindow(gfx::Rect(0, 0, 200, 100));
  Fixture inner = MakeWindow(gfx::Rect(300, 0, 200, 100));
  std::vector<std::string> log;
  // This task stays on the stack during the inner run. The outer loop cannot go on until the inner
  // run has returned and the task finishes, which fixes the order of the log.
  runloop::Main().Post([&] {
    log.push_back("outer running");
    // Posted before the inner run begins, so the inner loop picks it up. The depth is 2 by then,
    // and the stop applies to the inner level.
    runloop::Main().Post([&] {
      log.push_back("inner running, depth " + std::to_string(app_.ModalDepth()));
      app_.StopModalWithCode(2);
    });
    int innerCode = app_.RunModalForWindow(inner.window.get());
    log.push_back("inner returned " + std::to_string(innerCode) + ", modal window is outer: " +
                  (app_.ModalWindow() == outer.window.get() ? "yes" : "no"));
    // The same call now ends the outer run, because the inner level has been removed and the outer
    // one is innermost again.
    app_.StopModalWithCode(1);
  });
  int outerCode = app_.RunModalForWindow(outer.window.get());
  log.push_back("outer returned " + std::to_string(outerCode));
  EXPECT_EQ(log, (std::vector<std::string>{"outer running", "inner running, depth 2",
                                           "inner returned 2, modal window is outer: yes",
                                           "outer returned 1"}));
  EXPECT_EQ(app_.ModalDepth(), 0);
}

TEST_F(ApplicationModalTest, ModalSessionsRunOnePassAtATime) {
  Fixture main = MakeWindow(gfx::Rect(0, 0, 300, 300));
  Fixture dialog = MakeWindow(gfx::Rect(400, 0, 200, 100));
  // Unlike a run, this returns at once with the window already modal; events are handled only when
  // the test asks for a pass.
  ModalSession session = app_.BeginModalSession(dialog.window.get());
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(app_.ModalWindow(), dialog.window.get());
  int posts = 0;
  runloop::Main().Post([&] { ++posts; });
  PostMouseClick(*main.window, {5, 5});
  PostMouseClick(*dialog.window, {5, 5});
  // One pass handles the posted task and both clicks, drops the main window's, and reports that
  // the session goes on because nobody has stopped it.
  EXPECT_EQ(app_.RunModalSession(session), kModalResponseContinue);
  EXPECT_EQ(posts, 1);
  EXPECT_TRUE(main.view->received.empty());
  EXPECT_EQ(dialog.view->Count(EventType::kLeftMouseDown), 1);
  // Called outside any loop, so the code is only recorded; the next RunModalSession returns 7. The
  // session stays the modal one until EndModalSession.
  app_.StopModalWithCode(7);
  EXPECT_EQ(app_.RunModalSession(session), 7);
  app_.EndModalSession(session);
  EXPECT_EQ(app_.ModalWindow(), nullptr);

  // A pass that ends its own session (a Cancel button ending a wait) answers stop.
  session = app_.BeginModalSession(dialog.window.get());
  // The handle becomes invalid in the middle of the pass, so RunModalSession cannot take a code
  // from the session afterwards and answers kModalResponseStop.
  runloop::Main().Post([&] { app_.EndModalSession(session); });
  EXPECT_EQ(app_.RunModalSession(session), kModalResponseStop);
  EXPECT_EQ(app_.ModalDepth(), 0);
}

TEST_F(ApplicationModalTest, TerminateEndsModalRunsAndRun) {
  Fixture dialog = MakeWindow(gfx::Rect(0, 0, 200, 100));
  int willTerminate = 0;
  ObserverId id =
      NotificationCenter::Default().AddObserver(kApplicationWillTerminateNotification, nullptr,
                                                [&](const Notification&) { ++willTerminate; });
  runloop::Main().Post([&] { app_.Terminate(); });
  EXPECT_EQ(app_.RunModalForWindow(dialog.window.get()), kModalResponseAbort);
  EXPECT_EQ(willTerminate, 1);
  EXPECT_TRUE(app_.IsTerminating());
  // Terminating is still set because Run has not been entered yet, so the new run is refused with
  // the abort code. No stopper is posted, so entering the loop would hang.
  EXPECT_EQ(app_.RunModalForWindow(dialog.window.get()), kModalResponseAbort);

  // A second Terminate is needed to get out of Run, and it posts the notification again, which
  // takes the count from 1 to 2.
  runloop::Main().Post([&] { app_.Terminate(); });
  app_.Run();  // returns once terminated, and then modal runs work again
  EXPECT_EQ(willTerminate, 2);
  EXPECT_FALSE(app_.IsTerminating());
  runloop::Main().Post([&] { app_.StopModalWithCode(3); });
  EXPECT_EQ(app_.RunModalForWindow(dialog.window.get()), 3);
  // The observer's lambda holds a reference to a local counter, so it must be gone before the test
  // returns.
  NotificationCenter::Default().RemoveObserver(id);
}

// Aborting the modal runs ends the outer ones too, each once the inner ones have returned, and
// a session under them; the application does not terminate.
TEST_F(ApplicationModalTest, AbortModalRunsEndsEveryLevel) {
  Fixture outer = MakeWindow(gfx::Rect(0, 0, 200, 100));
  Fixture inner = MakeWindow(gfx::Rect(300, 0, 200, 100));
  Fixture progress = MakeWindow(gfx::Rect(600, 0, 200, 100));
  ModalSession session = nullptr;
  int innerCode = 0;
  int sessionCode = 0;
  // Builds three levels: the outer run, a session on top of it and the inner run on top of that.
  // The abort is posted last and so executes in the innermost loop.
  runloop::Main().Post([&] {
    session = app_.BeginModalSession(progress.window.get());
    runloop::Main().Post([&] { app_.AbortModalRuns(); });
    innerCode = app_.RunModalForWindow(inner.window.get());
    // The session was aborted while the inner run was on top of it. Its handle stays usable to
    // report the code, and EndModalSession then releases it.
    sessionCode = app_.RunModalSession(session);
    app_.EndModalSession(session);
  });
  EXPECT_EQ(app_.RunModalForWindow(outer.window.get()), kModalResponseAbort);
  EXPECT_EQ(innerCode, kModalResponseAbort);
  EXPECT_EQ(sessionCode, kModalResponseAbort);
  EXPECT_EQ(app_.ModalDepth(), 0);
  EXPECT_FALSE(app_.IsTerminating());
  // Aborting leaves no lasting state, unlike Terminate: a new run starts and returns its own code.
  runloop::Main().Post([&] { app_.StopModalWithCode(5); });
  EXPECT_EQ(app_.RunModalForWindow(outer.window.get()), 5);
}

TEST(ApplicationTest, EventQueueMatchingMonitorsAndCurrentEvent) {
  Application& app = Application::Shared();
  // Placed away from the screen origin so that window and screen coordinates differ in the pointer
  // checks below.
  Fixture f = MakeWindow(gfx::Rect(100, 100, 200, 200));
  f.window->MakeKeyAndOrderFront();
  PostMouseMove(*f.window, {1, 1});
  PostKeyDown(f.window.get(), 0);
  PostMouseClick(*f.window, {5, 5});
  // One move, one key down, and a click that counts as two events, down and up. They stay queued
  // because the run loop has not had a pass yet.
  EXPECT_EQ(app.PendingEventCount(), 4u);
  // The search skips the mouse move at the front, since its type is not in the mask, and with
  // dequeue unset the key down stays where it is.
  std::optional<Event> key = app.NextEventMatchingMask(kKeyDownMask | kKeyUpMask, 0, false);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->Type(), EventType::kKeyDown);
  EXPECT_EQ(app.PendingEventCount(), 4u);  // not dequeued
  EXPECT_TRUE(app.NextEventMatchingMask(kLeftMouseDownMask, 0, true).has_value());
  EXPECT_EQ(app.PendingEventCount(), 3u);
  EXPECT_FALSE(app.NextEventMatchingMask(kScrollWheelMask, 0, true).has_value());
  // Of the three events left, the move goes; the key down and the left mouse up remain for the
  // monitor below, which therefore runs twice.
  app.DiscardEventsMatchingMask(kMouseMovedMask);
  EXPECT_EQ(app.PendingEventCount(), 2u);

  // A local monitor sees events before dispatch and may drop them; the current event is set
  // while an event is handled and cleared after.
  int seen = 0;
  const Event* current = nullptr;
  EventType currentType{};
  MonitorId monitor = app.AddLocalMonitor(kKeyDownMask | kLeftMouseUpMask, [&](Event& e) {
    ++seen;
    return e.Type() != EventType::kKeyDown;  // drop keys
  });
  // The view would accept the key, so a count of 0 shows that the monitor dropped it and not that
  // the view refused it.
  f.view->takesKeys = true;
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(f.view->Count(EventType::kKeyDown), 0);
  EXPECT_EQ(f.view->Count(EventType::kLeftMouseUp), 1);
  EXPECT_EQ(app.CurrentEvent(), nullptr);
  app.RemoveMonitor(monitor);

  MonitorId watcher = app.AddLocalMonitor(kRightMouseDownMask, [&](Event&) {
    current = app.CurrentEvent();
    return true;
  });
  app.RemoveMonitor(watcher);
  // Runs in the middle of dispatch, when the current event is set. The type is copied here because
  // the pointer must not be read once the event is done; returning false leaves the key unclaimed.
  f.view->keyEquivalent = [&](const Event&) {
    current = app.CurrentEvent();
    currentType = current ? current->Type() : EventType{};
    return false;
  };
  // SendEvent bypasses the queue, so the results can be checked at once without running the loop.
  app.SendEvent(Event::MouseEvent(EventType::kRightMouseDown, {50, 60}, kShiftModifier, 0,
                                  f.window.get(), 1, 1.0f));
  EXPECT_EQ(f.view->Count(EventType::kRightMouseDown), 1);
  EXPECT_EQ(app.CurrentModifierFlags(), kShiftModifier);
  // The window's origin (100, 100) plus the event's position (50, 60) gives the screen point (150,
  // 160); the window itself reports the position unshifted.
  EXPECT_EQ(app.MouseLocation(), (gfx::Point{150, 160}));
  EXPECT_EQ(f.window->MouseLocationOutsideOfEventStream(), (gfx::Point{50, 60}));
  app.SendEvent(MakeKeyEvent(EventType::kKeyDown, f.window.get(), 0, kCommandModifier));
  EXPECT_EQ(currentType, EventType::kKeyDown);

  // Global monitors see only events of other applications.
  std::vector<EventType> global;
  MonitorId g = app.AddGlobalMonitor(kLeftMouseDownMask | kRightMouseDownMask | kOtherMouseDownMask,
                                     [&](const Event& e) { global.push_back(e.Type()); });
  app.DispatchGlobalEvent(Event::MouseEvent(EventType::kOtherMouseDown, {}, 0, 0, nullptr, 1, 1));
  // Takes the global path but its type is outside the mask. The click below is the reverse case:
  // its mouse down matches the mask but goes to this application, so only the first event is
  // recorded.
  app.DispatchGlobalEvent(Event::MouseEvent(EventType::kMouseMoved, {}, 0, 0, nullptr, 0, 0));
  PostMouseClick(*f.window, {5, 5});
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(global, std::vector<EventType>{EventType::kOtherMouseDown});
  app.RemoveMonitor(g);
  EXPECT_EQ(app.DoubleClickIntervalMs(), kDoubleClickIntervalMs);
}

TEST(ApplicationTest, ActivationNotifiesAndPanelsHideWhileInactive) {
  Application& app = Application::Shared();
  std::vector<std::string> names;
  ObserverId id = NotificationCenter::Default().AddObserver(
      "", &app, [&](const Notification& n) { names.push_back(n.name); });
  auto panel = std::make_shared<Panel>(gfx::Rect(0, 0, 100, 100), kWindowStyleTitled);
  auto keeper = std::make_shared<Panel>(gfx::Rect(0, 0, 100, 100), kWindowStyleTitled);
  // Opts out of hiding on deactivation; the other panel keeps the default, so the two show both
  // behaviours under the same Deactivate call.
  keeper->SetHidesOnDeactivate(false);
  panel->OrderFront();
  keeper->OrderFront();
  // Activation belongs to the shared application, so an earlier test could have changed it;
  // starting inactive would make the expected notifications meaningless.
  ASSERT_TRUE(app.IsActive());
  app.Deactivate();
  EXPECT_FALSE(panel->IsVisible());
  EXPECT_TRUE(keeper->IsVisible());
  app.Activate();
  EXPECT_TRUE(panel->IsVisible());
  // Removed before Hide and Unhide below, so the expected list holds just the four activation
  // notifications, will before did in each direction.
  NotificationCenter::Default().RemoveObserver(id);
  EXPECT_EQ(names, (std::vector<std::string>{kApplicationWillResignActiveNotification,
                                             kApplicationDidResignActiveNotification,
                                             kApplicationWillBecomeActiveNotification,
                                             kApplicationDidBecomeActiveNotification}));

  // Hiding the application takes away even the panel that stayed through Deactivate, and its
  // occlusion state drops to 0 until Unhide brings it back.
  app.Hide();
  EXPECT_FALSE(keeper->IsVisible());
  EXPECT_EQ(keeper->OcclusionState(), 0u);
  app.Unhide();
  EXPECT_TRUE(keeper->IsVisible());
  EXPECT_EQ(keeper->OcclusionState(), kWindowOcclusionStateVisible);
}

}  // namespace
}  // namespace appkit
