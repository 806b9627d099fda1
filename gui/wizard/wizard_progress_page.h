#pragma once

#include <cstdint>

#include "gui/modal/modal_session.h"
#include "gui/timers/timer_map.h"
#include "gui/wizard/wizard_page.h"

// A wizard page that runs a long operation on the main thread while showing up to three lines
// of text and a progress bar, and is that operation's wait interface: every IsCancelled runs one
// pass of the wizard's modal session (so Cancel and Back stay live) and answers the page's cancel
// flag, which Back, Cancel and leaving the page set before the wait ends. Run starts from a 0 ms
// timer each time the page is activated. The concrete page makes the controls (ids below) and
// supplies Run. Main thread only.
class LWizardProgressPage : public LWizardPage, public LModalWait, public LTimerMap {
 public:
  static constexpr uint32_t kDefaultId = 0xFFFFFFFF;
  static constexpr uint32_t kFirstLineId = 41602;
  static constexpr uint32_t kSecondLineId = 41603;
  static constexpr uint32_t kThirdLineId = 41604;
  static constexpr uint32_t kProgressBarId = 41605;
  // The timer that starts Run.
  static constexpr int32_t kRunTimerId = 100;

  // kDefaultId: 41602, 41603, no third line, 41605.
  explicit LWizardProgressPage(uint32_t firstLineId = kDefaultId,
                               uint32_t secondLineId = kDefaultId,
                               uint32_t thirdLineId = kDefaultId,
                               uint32_t progressBarId = kDefaultId);
  ~LWizardProgressPage() override;

  // The page's work.
  virtual void Run() = 0;
  // A message box with the program's title and one OK button.
  virtual void ShowMessage(const char* text);
  // Line 0, 1 or 2 (2 only with a third line): its text, and the line enabled.
  virtual void SetLineText(const char* text, int line);
  // The bar at fraction x 100.
  void SetProgress(double fraction) override;
  virtual void SetIndeterminate();
  virtual void ClearIndeterminate();
  void OnTimer(int32_t id) override;

  // The wait interface's display calls go to the page's.
  void ReportMessage(const char* text) override { ShowMessage(text); }
  void SetStatusText(const char* text, int line) override { SetLineText(text, line); }
  void BeginIndeterminate() override { SetIndeterminate(); }
  void EndIndeterminate() override { ClearIndeterminate(); }

  // Empties and disables the line controls.
  void OnInit() override;
  // Clears the cancel flag and arms the run timer (when the page is in a window).
  void OnPageActivate() override;
  // Sets the cancel flag and ends the modal wait.
  void OnPageDeactivate() override;
  // Sets the cancel flag.
  bool CanCancel(uint32_t command) override;
  void OnDestroy() override;
  bool UsesModalWait() override { return true; }
  // The modal wait runs the wizard's session.
  void BeginModalWait() override;
  void EndModalWait() override;

  uint32_t firstLineId, secondLineId, thirdLineId, progressBarId;

 private:
  void SetBarIndeterminate(bool on);
};
