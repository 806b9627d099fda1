#pragma once

#include "gui/modal/modal_session.h"
#include "gui/modal/progress_window.h"

class LProgressTask;

// The modal session of a shown progress task, run on its progress window: the task's waits and
// polls pump the window, and its reports land in the window (status lines 0 and 1 in 101 and
// 102, line 2 in the extra line 106, the fraction in the bar 104, messages in a message box over
// the window with one button "Continue"). Main thread only.
class LProgressSession : public LModalSession {
 public:
  LProgressSession(LProgressTask* task, LWindow* parent);
  ~LProgressSession() override;

  LProgressTask* Task() const { return task_; }
  LWindow* ParentWindow() const { return parent_; }
  LProgressWindow& Window() { return window_; }

  // Builds the window over the parent and shows it; the parent becomes the window's parent.
  void Build();
  // Attaches the window above its shown parent and begins the session.
  void Attach();
  // Takes the window from its parent, ends the session and destroys the window; done.
  void Detach();
  // Greys the Cancel button and marks the session done.
  void Cancel();

  void ReportMessage(const char* text) override;
  void SetStatusText(const char* text, int line) override;
  void SetProgress(double fraction) override;
  void BeginIndeterminate() override;
  void EndIndeterminate() override;

 private:
  LProgressTask* task_;
  LWindow* parent_;
  LProgressWindow window_;
};
