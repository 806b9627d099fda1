/*
 * Polls two counters held by reference, so both must outlive the task, and turns their changes
 * into progress until they are equal, none is expected or the user cancels.
 */
#include "app/mainwindow/dialogs/loading_files_wait.h"

#include <cstdio>

LoadingFilesWait::LoadingFilesWait(const int& expected, const int& loaded)
    : LProgressTask("Loading Files"), expected_(expected), loaded_(loaded) {
  // The counts are the main window's, moved by its message handler between the waits' passes.
  SetOperationThread(OperationThread::kMain);
}

int LoadingFilesWait::Operation() {
  SetStatusText("Loading Files...", 0);
  int shownExpected = expected_;
  int shownLoaded = loaded_;
  for (;;) {
    if (loaded_ == expected_)
      return kResultDone;
    if (loaded_ != shownLoaded || expected_ != shownExpected) {
      shownLoaded = loaded_;
      shownExpected = expected_;
      // Reached when the expected count falls to 0 while some files count as loaded; it also keeps
      // the division below from a zero divisor.
      if (shownExpected == 0)
        return kResultDone;
      SetProgress(static_cast<double>(shownLoaded) / shownExpected);
      char status[64];
      snprintf(status, sizeof status, "%d of %d Loaded", shownLoaded, shownExpected);
      SetStatusText(status, 0);
    }
    if (Sleep(kPollMs))
      return kResultCancelled;
  }
}
