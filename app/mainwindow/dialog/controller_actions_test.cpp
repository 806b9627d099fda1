/*
 * Drives the main dialog's controller listener and compares what the dialog and its workers
 * recorded. There are two logs: the dialog's holds transport commands and notices, the workers'
 * holds the status refreshes. Each check therefore covers both what was done and how often the
 * status line was updated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "platform/appkit/window.h"
#include "tests/support/recording_dispatch_dialog_for_testing.h"

namespace {

using Log = std::vector<std::string>;
using tarvel::test::DispatchDialogFixture;

// The notice as the dialog's log records it: the kind 3, then the full text, which has to match
// the posted one exactly.
constexpr char kNewControllerNotice[] =
    "notify 3 A new controller has been detected.\nClick here to run the \"Controller setup "
    "wizard\".";

class ControllerActionsTest : public ::testing::Test {
 protected:
  DispatchDialogFixture w_;
};

TEST_F(ControllerActionsTest, EachActionActsByTheTransportStateAndRefreshesTheStatusLine) {
  auto& d = *w_.dialog;
  // The state before the action, the action number and the commands expected in order. The same
  // action appears with several states where its result depends on them; 0 and 15 are numbers
  // without a command.
  struct Case {
    int state;
    int action;
    Log expected;
  };
  const Case cases[] = {
      {4, 1, {"end winding", "play 0"}},
      {5, 1, {"end winding", "play 0"}},
      {1, 1, {"stop"}},
      {0, 1, {"play 0"}},
      {2, 1, {"play 0"}},
      {1, 2, {"stop"}},
      {4, 3, {"end winding"}},
      {0, 3, {"rewind"}},
      {2, 3, {"rewind"}},
      {4, 4, {"end winding"}},
      {3, 5, {"end winding"}},
      {2, 5, {"end winding"}},
      {4, 5, {"fast forward"}},
      {2, 6, {"end winding"}},
      {0, 7, {"jump back"}},
      {0, 8, {"jump forward"}},
      {0, 9, {"start"}},
      {0, 10, {"end"}},
      {0, 11, {"previous"}},
      {0, 12, {"next"}},
      {0, 0, {}},
      {0, 15, {}},
  };
  for (const Case& c : cases) {
    // Set directly for each case, so no case depends on the state the previous one left.
    d.transportState = c.state;
    d.controllerListener.OnAction(c.action);
    EXPECT_EQ(c.expected, d.Take()) << "state " << c.state << " action " << c.action;
    // Exactly one refresh is expected even for an action that does nothing else.
    EXPECT_EQ(Log{"controllers status 3"}, w_.workers.log) << c.action;
    // Cleared by hand so that the next case again sees a single entry.
    w_.workers.log.clear();
  }
}

TEST_F(ControllerActionsTest, MinimiseAndRestoreTheWindow) {
  auto& d = *w_.dialog;
  d.ExecuteControllerAction(13);
  EXPECT_TRUE(d.window->IsMiniaturized());
  // Repeated on purpose: action 13 is not a toggle, so the window must stay minimized.
  d.ExecuteControllerAction(13);
  EXPECT_TRUE(d.window->IsMiniaturized());
  d.ExecuteControllerAction(14);
  EXPECT_FALSE(d.window->IsMiniaturized());
  EXPECT_TRUE(d.window->IsVisible());
  // One refresh for each of the three actions, the repeated one included.
  EXPECT_EQ(Log(3, "controllers status 3"), w_.workers.log);
}

TEST_F(ControllerActionsTest, ANewControllerPostsTheWizardNoticeAndOtherReportsWithdrawIt) {
  MainDialog::ControllerListener& listener = w_.dialog->controllerListener;
  listener.OnNewController();
  EXPECT_EQ(Log{kNewControllerNotice}, w_.dialog->Take());
  listener.OnControllerArrived();
  listener.OnControllerRemoved();
  listener.OnControllerStateChanged();
  // Arrival, removal and a state change each withdraw the notice with kind 0 and an empty text,
  // which leaves the trailing space in the entry.
  EXPECT_EQ(Log(3, "notify 0 "), w_.dialog->Take());
  // One refresh from the new controller and one from each of the three later reports; the two that
  // pass through OnControllerArrived must not refresh twice.
  EXPECT_EQ(Log(4, "controllers status 3"), w_.workers.log);
}

}  // namespace
