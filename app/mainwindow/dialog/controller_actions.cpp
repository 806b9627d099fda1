// What the main window does with foot-pedal and dictation-microphone actions, and with the
// controller manager's other reports.

#include "app/mainwindow/dialog/main_dialog.h"

namespace {

// The status bar part that the controllers write their status to.
constexpr int kControllerStatusPart = 3;
constexpr int kNewControllerKind = 3;
constexpr char kNewControllerText[] =
    "A new controller has been detected.\nClick here to run the \"Controller setup wizard\".";

// Winding backwards covers two transport states, and so does winding forwards below; the toggles
// in ExecuteControllerAction treat both states of a pair alike.
bool IsRewinding(int32_t state) {
  return state == 4 || state == 5;
}

bool IsFastForwarding(int32_t state) {
  return state == 2 || state == 3;
}

}  // namespace

// Does nothing while there is no controller manager, so callers need not check for one.
void MainDialog::RefreshControllerStatus() {
  if (controllers)
    controllers->UpdateStatus(&statusBar, kControllerStatusPart);
}

// Maps an action number to a transport, list or window command. BeginTypistCommand comes first and
// the status refresh last for every number, including those the switch does not know.
void MainDialog::ExecuteControllerAction(int action) {
  BeginTypistCommand();
  switch (action) {
    case 1:
      // Play toggles by state: a rewind is ended before playing starts, and state 1 stops just as
      // action 2 does. From any other state, fast forward included, Play is called directly.
      if (IsRewinding(transportState)) {
        EndWinding();
        Play(false);
      } else if (transportState == 1) {
        StopWithBackStep();
      } else {
        Play(false);
      }
      break;
    case 2:
      StopWithBackStep();
      break;
    case 3:
      // A second rewind action ends the rewind. During fast forward, state 2 or 3, it goes
      // straight to Rewind without EndWinding.
      if (IsRewinding(transportState))
        EndWinding();
      else
        Rewind();
      break;
    case 5:
      if (IsFastForwarding(transportState))
        EndWinding();
      else
        FastForward();
      break;
    // Ends winding whatever the transport state is, unlike the toggles 3 and 5.
    case 4:
    case 6:
      EndWinding();
      break;
    case 7:
      JumpBack();
      break;
    case 8:
      JumpForward();
      break;
    case 9:
      JumpToStart();
      break;
    case 10:
      JumpToEnd();
      break;
    case 11:
      SelectPreviousDictation();
      break;
    case 12:
      SelectNextDictation();
      break;
    case 13:
      MinimizeWindow();
      break;
    case 14:
      ShowAllWindows();
      break;
    default:
      break;
  }
  RefreshControllerStatus();
}

// Posts a notice that stays until one of the reports below replaces it with kind 0 and an empty
// text.
void MainDialog::ControllerListener::OnNewController() {
  owner_->RefreshControllerStatus();
  owner_->Notify(kNewControllerKind, kNewControllerText);
}

// Arrival, removal and a change of state alike: the status line again, the notice withdrawn.
void MainDialog::ControllerListener::OnControllerArrived() {
  owner_->RefreshControllerStatus();
  owner_->Notify(0, "");
}

void MainDialog::ControllerListener::OnControllerRemoved() {
  OnControllerArrived();
}

void MainDialog::ControllerListener::OnControllerStateChanged() {
  OnControllerArrived();
}

// Needs no refresh of its own, since ExecuteControllerAction ends with one.
void MainDialog::ControllerListener::OnAction(int action) {
  owner_->ExecuteControllerAction(action);
}
