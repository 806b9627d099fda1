#pragma once

#include "platform/appkit/window.h"

namespace appkit {

// An auxiliary window: tool palettes, pop-ups, tooltips, alerts and file panels. Unlike a
// document window it never becomes the main window, it may float above normal windows, it leaves
// the screen while the application is inactive (unless told otherwise), and it can take input
// while another window runs modally: when flagged to, or when its parent is the modal window.
// Ownership and thread as Window.
class Panel : public Window {
 public:
  Panel(const gfx::Rect& contentRect, uint64_t styleMask) : Window(contentRect, styleMask) {}

  const char* ClassName() const override { return "Panel"; }

  bool IsFloatingPanel() const override { return floating_; }
  // Floating panels sit at the floating level, others at the normal level.
  virtual void SetFloatingPanel(bool floating);
  bool HidesOnDeactivate() const override { return hidesOnDeactivate_; }
  void SetHidesOnDeactivate(bool hides) { hidesOnDeactivate_ = hides; }
  bool WorksWhenModalFlag() const { return worksWhenModal_; }
  void SetWorksWhenModal(bool works) { worksWhenModal_ = works; }

  bool WorksWhenModal() const override;
  bool CanBecomeMainWindow() const override { return false; }

 private:
  bool floating_ = false;
  bool hidesOnDeactivate_ = true;
  bool worksWhenModal_ = false;
};

}  // namespace appkit
