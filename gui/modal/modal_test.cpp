/*
 * Exercises modal sessions, progress windows and helper dialogs against the real run loop and
 * application object, with events, notifications and alerts supplied by the tests. The fixtures
 * build a parent window and a one-item main menu, whose enabled state shows whether the modal lock
 * is on. Since a modal call blocks the test body, checks and key presses made during it run from a
 * hook in the operation or from blocks posted to the loop beforehand. Results are kept in locals
 * and compared after the call returns, when the progress window is gone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "core/threads/progress_task.h"
#include "core/threads/progress_thread.h"
#include "core/threads/signal_object.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/progress_bar.h"
#include "gui/controls/text_input.h"
#include "gui/controls/text_static.h"
#include "gui/modal/modal_depth.h"
#include "gui/modal/modal_helper_dialog.h"
#include "gui/modal/modal_session.h"
#include "gui/modal/progress_session.h"
#include "gui/modal/progress_task_host.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window.h"
#include "platform/result/operation_result.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

class ModalTest : public ::testing::Test {
 protected:
  // The menu is needed as well as the window: without a main menu IncreaseModalDepth returns false
  // and the count would stay at 0.
  void SetUp() override {
    auto menu = std::make_shared<appkit::Menu>();
    item_ = std::make_shared<appkit::MenuItem>("File", nullptr, "");
    menu->AddItem(item_);
    appkit::Application::Shared().SetMainMenu(menu);
    window_.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(0, true);
    runloop::Main().RunUntilIdle();
  }
  // The menu, the loop and the scripted answers are process-wide, so each is put back here to keep
  // one test's state out of the next.
  void TearDown() override {
    window_.Destroy();
    appkit::Application::Shared().SetMainMenu(nullptr);
    runloop::Main().ResetForTesting();
    appkit::ScriptedAnswers::Get().Clear();
  }

  // Kept by the fixture so that tests can read the lock after the menu has taken the item.
  std::shared_ptr<appkit::MenuItem> item_;
  RecordingWindow window_;
};

TEST_F(ModalTest, SessionsOfOneWindowShareOneApplicationSessionAndTheMenuLock) {
  appkit::Application& app = appkit::Application::Shared();
  {
    LModalSession first(&window_);
    LModalSession second(&window_);
    first.Begin();
    // The second Begin finds the first one's session on the view and joins it. The application's
    // depth stays 1, while the program's own count goes to 2.
    second.Begin();
    EXPECT_NE(nullptr, first.SessionForTesting());
    EXPECT_EQ(first.SessionForTesting(), second.SessionForTesting());
    EXPECT_EQ(1, app.ModalDepth());
    EXPECT_EQ(window_.window.get(), app.ModalWindow());
    EXPECT_EQ(&window_, second.GetParent());
    EXPECT_FALSE(item_->IsEnabled());
    EXPECT_FALSE(first.Poll());

    // Lowers the program's count from 2 to 1, so the menu stays disabled. The second object's
    // destructor brings it to 0 and enables the item.
    first.End();
    EXPECT_TRUE(first.Poll());
    EXPECT_EQ(1, app.ModalDepth());  // the second still holds it
    EXPECT_FALSE(item_->IsEnabled());
  }  // the second ends with its object
  EXPECT_EQ(0, app.ModalDepth());
  EXPECT_TRUE(item_->IsEnabled());
  EXPECT_EQ(0, ModalDepth());

  // A window without a native window ends at once.
  RecordingWindow unborn;
  // Begin returns before it creates a session or raises the count, so there is nothing for the
  // destructor to undo.
  LModalSession none(&unborn);
  none.Begin();
  EXPECT_TRUE(none.IsDone());
  EXPECT_EQ(0, app.ModalDepth());
}

TEST_F(ModalTest, WaitsReportReadyDoneOrTimeOutOnTheLoopsClock) {
  // Under the virtual clock time moves only when a test advances it, so the time-outs below take
  // no real time and are exact.
  ScopedRestore clock = runloop::Main().UseVirtualClockForTesting(1000);
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  LModalSession session(&window_);
  session.Begin();

  // Time-outs: the clock moves on a posted block while the session runs.
  auto advanceSoon = [](int ms) {
    runloop::Main().Post([ms] { runloop::Main().AdvanceClockForTesting(ms); });
  };
  // The block runs inside the wait, after its start time is taken: the clock goes from 1000 to
  // 1250, elapsed is 250, and 250 >= 250 ends the wait as a time-out.
  advanceSoon(250);
  EXPECT_FALSE(session.WaitFor(250));
  advanceSoon(250);
  EXPECT_EQ(kWaitTimedOut, session.WaitForFd(fds[0], 250));
  LPollSet set;
  ASSERT_TRUE(set.Add(fds[0]));
  advanceSoon(250);
  EXPECT_EQ(kWaitTimedOut, session.WaitForFds(&set, 250));
  // A time-out is not a cancel: the session can go on being used for further waits.
  EXPECT_FALSE(session.IsDone());

  // A readable descriptor answers after one pass, without waiting.
  ASSERT_EQ(1, write(fds[1], "x", 1));
  // The byte is never read, so the descriptor stays readable for this wait, the endless one after
  // it and the cancelled one further down.
  EXPECT_EQ(kWaitReady, session.WaitForFd(fds[0], 250));
  EXPECT_EQ(kWaitReady, session.WaitFds(&set, kWaitForever));

  // Done while waiting: the waits say so, also for a readable descriptor.
  runloop::Main().Post([&] { session.SetDone(); });
  EXPECT_TRUE(session.WaitFor(kWaitForever));
  // The descriptor is still readable here, which shows that a done session takes precedence over
  // ready data.
  EXPECT_EQ(kWaitCancelled, session.WaitForFd(fds[0], 250));
  EXPECT_TRUE(session.IsCancelled());
  session.End();
  close(fds[0]);
  close(fds[1]);
}

// A quit aborts every modal run: a wait on the main thread under a session ends as a cancel.
TEST_F(ModalTest, AnAbortOfTheModalRunsCancelsASessionsWait) {
  LModalSession session(&window_);
  session.Begin();
  // After the abort, RunModalSession answers something other than continue, and Poll turns that
  // into done.
  runloop::Main().Post([] { appkit::Application::Shared().AbortModalRuns(); });
  // True tells the abort from a time-out: had the 5000 ms run out first, WaitFor would have
  // returned false.
  EXPECT_TRUE(session.WaitFor(5000));
  EXPECT_TRUE(session.IsCancelled());
  session.End();
  EXPECT_EQ(0, appkit::Application::Shared().ModalDepth());
}

// An operation on the main thread that reports, then waits until cancelled.
class PumpingTask : public LProgressTask {
 public:
  PumpingTask() : LProgressTask("Importing") { SetOperationThread(OperationThread::kMain); }
  int Operation() override {
    ++runs;
    SetStatusText("Reading", 0);
    SetStatusText("file 2 of 5", 1);
    SetProgress(0.4);
    // The hook runs after the reports and before the wait, on the main thread with the window up,
    // so a test can inspect the window from it.
    if (duringOperation)
      duringOperation();
    // Leaves only when Sleep reports a cancel, so a test that runs this operation has to cancel it
    // or RunModal would not return.
    while (!Sleep(50)) {
    }
    return kResultCancelled;
  }
  std::function<void()> duringOperation;
  int runs = 0;
};

class ProgressTaskTest : public ModalTest {
 protected:
  void SetUp() override {
    ModalTest::SetUp();
    InstallProgressTaskHost();
  }
  // The host is taken out before the base class tears down the window and the loop.
  void TearDown() override {
    LProgressTask::SetHost(nullptr);
    ModalTest::TearDown();
  }
};

TEST_F(ProgressTaskTest, TheWindowShowsReportsAndEscapeCancelsThroughTheNextPoll) {
  PumpingTask task;
  task.SetExtraLine(true);
  std::string line0, line1;
  double bar = -1;
  int clientW = 0, clientH = 0;
  // The starting values are the opposite of what is expected, so a hook that never ran, or stopped
  // at a failed assertion, fails the checks after RunModal.
  bool cancelEnabledBefore = false, cancelEnabledAfter = true, doneAfterEscape = false;
  LProgressWindow* shown = nullptr;
  task.duringOperation = [&] {
    appkit::Window* native = appkit::Application::Shared().ModalWindow();
    // A fatal assertion inside a lambda leaves only the lambda; the operation then goes on to its
    // wait.
    ASSERT_NE(nullptr, native);
    shown = static_cast<LProgressWindow*>(WindowOfView(native->ContentView()));
    ASSERT_NE(nullptr, shown);
    line0 = AsStaticText(shown->GetControlView(kProgressLine0Id))->StringValue();
    line1 = AsStaticText(shown->GetControlView(kProgressLine1Id))->StringValue();
    bar = static_cast<LCocoaProgressBarImpl*>(shown->GetControlView(kProgressBarId))->doubleValue();
    shown->GetClientSizePixels(&clientW, &clientH);
    for (int id : {kProgressIconId, kProgressExtraLineId, kProgressAppLabelId,
                   static_cast<int>(kCommandCancel)})
      EXPECT_NE(nullptr, shown->GetControlView(id)) << id;
    EXPECT_EQ(window_.window.get(), native->ParentWindow());
    EXPECT_EQ("Importing", native->Title());
    EXPECT_FALSE(native->StyleMask() & appkit::kWindowStyleClosable);
    appkit::View* cancel = shown->GetControlView(static_cast<int>(kCommandCancel));
    cancelEnabledBefore = cancel->IsEnabled();
    // The event is handled within this call, so the button's state can be read on the next line
    // without running the loop.
    appkit::Application::Shared().SendEvent(
        appkit::MakeKeyEvent(appkit::EventType::kKeyDown, native, appkit::kKeyEscape, 0));
    cancelEnabledAfter = cancel->IsEnabled();
    doneAfterEscape = task.IsCancelled();
  };
  EXPECT_EQ(kResultCancelled, task.RunModal(&window_));
  EXPECT_EQ(1, task.runs);
  EXPECT_EQ("Reading", line0);
  EXPECT_EQ("file 2 of 5", line1);
  // The bar counts in percent: the reported 0.4 is shown as 40.
  EXPECT_DOUBLE_EQ(40, bar);
  EXPECT_TRUE(cancelEnabledBefore);
  EXPECT_FALSE(cancelEnabledAfter);
  EXPECT_TRUE(doneAfterEscape);
  // 55 x 8 by 7.5 x 17 + 0.59 x 17 + 1.23 x 17, each rounded half up.
  const double cw = window_.charWidthPixels, ch = window_.charHeightPixels;
  // With cells of 8 by 17 this is 440 wide and 128 + 10 + 21 = 159 high. Rounding the parts
  // separately matters: their unrounded sum, 158.44, would give 158.
  EXPECT_EQ(static_cast<int>(55 * cw + 0.5), clientW);
  EXPECT_EQ(static_cast<int>(7.5 * ch + 0.5) + static_cast<int>(0.59 * ch + 0.5) +
                static_cast<int>(1.23 * ch + 0.5),
            clientH);
  EXPECT_EQ(nullptr, appkit::Application::Shared().ModalWindow());
  // RunModal must leave nothing behind: no modal window, no child attached to the parent, and the
  // menu enabled again.
  EXPECT_TRUE(window_.window->ChildWindows().empty());
  EXPECT_TRUE(item_->IsEnabled());
}

// An operation that reports, asks the user once, then waits on a descriptor that never becomes
// readable, as a send to a server that does not answer does.
class SilentPeerTask : public LProgressTask {
 public:
  // The pipe is checked with a non-fatal expectation because a fatal one contains a return
  // statement, which a constructor does not allow.
  SilentPeerTask() : LProgressTask("Sending Email") { EXPECT_EQ(0, pipe(pipe_)); }
  ~SilentPeerTask() override {
    close(pipe_[0]);
    close(pipe_[1]);
  }
  int Operation() override {
    onMainThread = runloop::IsMainThread();
    SetStatusText("Connecting", 0);
    SetProgress(0.25);
    ErrorPrintf("Slow %s", "server");
    // Set after the reports and the message box have been made, so a test that sees it knows those
    // calls have returned.
    waiting.Set();
    // Nothing is written and the write end stays open until the destructor, since closing it would
    // make the read end readable. The only success for the test is therefore a cancelled wait.
    return WaitFd(LPipePair{pipe_[0], -1}) == kWaitCancelled ? kResultCancelled : kResultFailed;
  }
  // Starts as true so that the test's check for false fails if the operation never ran. It is read
  // after RunModal has returned.
  bool onMainThread = true;
  LSignalObject waiting;

 private:
  int pipe_[2] = {-1, -1};
};

// The operation runs on a worker: the window goes on drawing and taking keys while it waits, its
// reports and message box arrive on the main thread, and Escape ends its wait.
TEST_F(ProgressTaskTest, AnOperationOnAWorkerLeavesTheWindowLiveAndEscapeEndsItsWait) {
  SilentPeerTask task;
  std::string line0;
  double bar = -1;
  bool windowCancelledBeforeEscape = true, waitingWhenEscaped = false;
  runloop::Loop& loop = runloop::Main();
  // The main thread looks every 10 ms, while the window is up, until the operation waits on its
  // worker; then it reads the window and presses Escape.
  int looks = 0;
  // The function posts itself again by reference, so it and the locals it captures must stay alive
  // until RunModal returns.
  std::function<void()> look = [&] {
    // The bound of 30000 looks at 10 ms each gives up after about 300 seconds rather than posting
    // for ever.
    if (!task.waiting.IsSet() && ++looks < 30000) {
      loop.PostDelayed(10, look);
      return;
    }
    ASSERT_TRUE(task.waiting.IsSet()) << "the operation never reached its wait";
    // Reports from the worker are delivered on the main thread, so the loop is drained before the
    // window is read.
    loop.RunUntilIdle();
    appkit::Window* native = appkit::Application::Shared().ModalWindow();
    ASSERT_NE(nullptr, native);
    LWindow* shown = static_cast<LWindow*>(WindowOfView(native->ContentView()));
    line0 = AsStaticText(shown->GetControlView(kProgressLine0Id))->StringValue();
    bar = static_cast<LCocoaProgressBarImpl*>(shown->GetControlView(kProgressBarId))->doubleValue();
    // A disabled Cancel button is taken as the sign that the window has been cancelled, so this
    // must still be false before Escape.
    windowCancelledBeforeEscape =
        !shown->GetControlView(static_cast<int>(kCommandCancel))->IsEnabled();
    waitingWhenEscaped = task.waiting.IsSet();
    appkit::Application::Shared().SendEvent(
        appkit::MakeKeyEvent(appkit::EventType::kKeyDown, native, appkit::kKeyEscape, 0));
  };
  // Posted ahead of RunModal, whose modal loop then runs it.
  loop.PostDelayed(10, look);
  EXPECT_EQ(kResultCancelled, task.RunModal(&window_));
  EXPECT_FALSE(task.onMainThread);
  EXPECT_EQ("Connecting", line0);
  EXPECT_DOUBLE_EQ(25, bar);
  EXPECT_FALSE(windowCancelledBeforeEscape);
  EXPECT_TRUE(waitingWhenEscaped);
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ("Slow server", alerts[0].informativeText);
  EXPECT_EQ(nullptr, appkit::Application::Shared().ModalWindow());
  EXPECT_TRUE(item_->IsEnabled());
}

// A worker that reports through the core's progress thread, which posts to the main thread.
class ReportingWorker : public LProgressThread {
 public:
  // Stops the worker here rather than leaving it to the base class, because Run belongs to this
  // class and must not be running once this part is destroyed.
  ~ReportingWorker() override { StopAndWait(); }
  void Run() override {
    SetStatusText("Downloading codec", 0);
    SetProgress(0.75);
  }
};

TEST_F(ProgressTaskTest, AWorkersReportsAndErrorsReachTheShownWindowAndClosingItCancels) {
  PumpingTask task;
  // Shows the window without starting the operation, so the test itself plays the part of the
  // main-thread work. That is why runs is still 0 at the end.
  ASSERT_TRUE(task.ShowWindow(&window_));
  LWindow* shown = static_cast<LWindow*>(
      WindowOfView(appkit::Application::Shared().ModalWindow()->ContentView()));
  // Declared after the task, so it is destroyed first and its thread has stopped before its target
  // goes.
  ReportingWorker worker;
  // Set before Start, so the thread does not begin reporting without a target.
  worker.target = &task;
  worker.Start();
  auto line = [&] { return AsStaticText(shown->GetControlView(kProgressLine0Id))->StringValue(); };
  auto bar = [&] {
    return static_cast<LCocoaProgressBarImpl*>(shown->GetControlView(kProgressBarId))
        ->doubleValue();
  };
  // Each Sleep pumps the main loop, which lets the posted reports arrive. The wait stops as soon
  // as both show, or after 1000 passes of up to 10 ms, about 10 seconds.
  for (int pass = 0; pass < 1000 && (line() != "Downloading codec" || bar() != 75); ++pass)
    EXPECT_FALSE(task.Sleep(10));
  EXPECT_EQ("Downloading codec", line());
  EXPECT_DOUBLE_EQ(75, bar());
  // The extra line was not asked for with SetExtraLine, so its control does not exist.
  EXPECT_EQ(nullptr, shown->GetControlView(kProgressExtraLineId));

  task.ErrorPrintf("Could not reach %s", "the server");
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ("Importing", alerts[0].messageText);
  EXPECT_EQ("Could not reach the server", alerts[0].informativeText);
  EXPECT_EQ(std::vector<std::string>{"Continue"}, alerts[0].buttons);
  EXPECT_EQ(2u, alerts[0].style);

  // Closing the window cancels: Cancel greys and the next poll reports done.
  EXPECT_FALSE(task.IsCancelled());
  shown->Close();
  EXPECT_FALSE(shown->GetControlView(static_cast<int>(kCommandCancel))->IsEnabled());
  EXPECT_TRUE(task.IsCancelled());
  EXPECT_TRUE(shown->IsAlive());  // it goes only when the task detaches it

  task.DetachWindow();
  EXPECT_EQ(nullptr, appkit::Application::Shared().ModalWindow());
  EXPECT_EQ(0, task.runs);
}

TEST_F(ProgressTaskTest, AParentThatRefusesModalRunsGetsNoWindowAndAFailure) {
  // Clearing this flag makes the parent refuse, so both RunModal and ShowWindow have to fail
  // without running the operation.
  window_.flagSet = false;
  PumpingTask task;
  EXPECT_EQ(kResultFailed, task.RunModal(&window_));
  EXPECT_FALSE(task.ShowWindow(&window_));
  EXPECT_EQ(0, task.runs);
  EXPECT_EQ(nullptr, appkit::Application::Shared().ModalWindow());
}

class HelperDialog : public LModalHelperDialog {
 public:
  void OnCommand(uint32_t command, uint64_t extra) override {
    // Recorded before the base class handles the command, since a cancel ends the dialog.
    commands.push_back(command);
    LModalHelperDialog::OnCommand(command, extra);
  }
  std::vector<uint32_t> commands;
};

TEST_F(ModalTest, AHelperDialogWithAutoCloseCancelsItselfWhenItsOwnerChangesOrItLosesTheFocus) {
  struct Case {
    const char* name;
    std::function<void(HelperDialog&)> trigger;
    bool cancelled;
  };
  appkit::NotificationCenter& centre = appkit::NotificationCenter::Default();
  RecordingWindow other;
  other.CreateNativeWindow(100, 100, appkit::kWindowStyleTitled, false, nullptr);
  other.Show(0, true);
  const Case cases[] = {
      {"the owner miniaturises",
       [&](HelperDialog&) {
         // Posts the notification by hand, which drives the observer without really miniaturising
         // the window.
         centre.Post(appkit::kWindowWillMiniaturizeNotification, window_.window.get());
       },
       true},
      {"the owner starts a live resize",
       [&](HelperDialog&) {
         centre.Post(appkit::kWindowWillStartLiveResizeNotification, window_.window.get());
       },
       true},
      {"another window takes the focus",
       [&](HelperDialog& d) {
         // The walk from this window meets no dialog among its parents, so OnDeactivate hides the
         // dialog and cancels it.
         other.window->MakeKeyWindow();
         d.OnDeactivate();
       },
       true},
      {"the focus goes to a child of the dialog",
       [&](HelperDialog& d) {
         // As a child of the dialog, the key window leads back to it on the second step of the
         // walk, and OnDeactivate returns without a command.
         d.window->AddChildWindow(other.window.get());
         other.window->MakeKeyWindow();
         d.OnDeactivate();
         // Undone because the second window outlives the dialog of this case.
         d.window->RemoveChildWindow(other.window.get());
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HelperDialog dialog;
    dialog.CreateNativeWindow(200, 100, appkit::kWindowStyleTitled, true, window_.GetView());
    // Set before DoModal, so the observers installed there are the auto-close ones and the parent
    // is not followed as well.
    dialog.SetAutoCloseOnFocusLost(true);
    EXPECT_FALSE(dialog.DoModal(&window_, 1));
    ASSERT_TRUE(dialog.IsAlive());
    c.trigger(dialog);
    // Lets work left on the loop by the cancel finish before the dialog's state is read.
    runloop::Main().RunUntilIdle();
    EXPECT_EQ(c.cancelled, !dialog.commands.empty() && dialog.commands[0] == kCommandCancel);
    EXPECT_EQ(c.cancelled, !dialog.IsAlive());
  }
  other.Destroy();
}

TEST_F(ModalTest, AHelperDialogWithoutAutoCloseFollowsItsParentAndSitsAtAPointOfIt) {
  HelperDialog dialog;
  // PerformClose acts like a click on the close button, so the dialog needs the closable style to
  // go with its parent. It is not miniaturisable, which is what makes ObserveParent add the hide
  // and show observers.
  dialog.CreateNativeWindow(200, 100, appkit::kWindowStyleTitled | appkit::kWindowStyleClosable,
                            true, window_.GetView());
  dialog.DoModal(&window_, 1);
  dialog.PlaceNearParent(30, 40);
  const gfx::Point corner = window_.ClientPointToScreen(30, 40);
  EXPECT_DOUBLE_EQ(corner.x, dialog.window->Frame().X());
  // MaxY is the top edge in upward-growing coordinates, so this checks the top-left corner, not
  // the frame's origin.
  EXPECT_DOUBLE_EQ(corner.y, dialog.window->Frame().MaxY());

  appkit::NotificationCenter& centre = appkit::NotificationCenter::Default();
  centre.Post(appkit::kWindowWillMiniaturizeNotification, window_.window.get());
  EXPECT_FALSE(dialog.window->IsVisible());
  centre.Post(appkit::kWindowDidDeminiaturizeNotification, window_.window.get());
  EXPECT_TRUE(dialog.window->IsVisible());
  // The parent itself stays open; only the dialog reacts to the posted notification.
  centre.Post(appkit::kWindowWillCloseNotification, window_.window.get());
  runloop::Main().RunUntilIdle();
  EXPECT_FALSE(dialog.IsAlive());
}

}  // namespace
