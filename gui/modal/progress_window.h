#pragma once

#include <string>

#include "gui/window/window.h"

namespace appkit {
class View;
}
class LProgressTask;

// Control ids of the progress window.
constexpr int kProgressIconId = 110;
constexpr int kProgressLine0Id = 101;
constexpr int kProgressLine1Id = 102;
constexpr int kProgressBarId = 104;
constexpr int kProgressExtraLineId = 106;
constexpr int kProgressAppLabelId = 107;

// The small window of a progress task: the task's icon, two status lines, a progress bar, an
// optional third line, the application's name and a Cancel button (also Escape). Closing or
// ending it in any way cancels the task instead: the window goes only when the task's host
// detaches it. Main thread only.
class LProgressWindow : public LWindow {
 public:
  explicit LProgressWindow(LProgressTask* task) : task_(task) {}

  // Makes the native panel (titled, no close box) with the task's title and client size
  // 55 cw x 7.5 ch (plus 0.59 ch + 1.23 ch with the extra line), owned by `parentView`, and
  // shows it at the modal panel level (OnInit places the controls), centred on its screen.
  void Build(appkit::View* parentView);

  void OnInit() override;
  void EndDialog(int code) override;
  void Close() override;

 private:
  LProgressTask* task_;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
};
