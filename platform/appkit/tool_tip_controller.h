#pragma once

#include <memory>
#include <string>

#include "platform/appkit/application.h"
#include "platform/graphics/geometry.h"
#include "platform/runloop/timer_queue.h"

namespace appkit {

class Panel;
class View;

// Shows views' tooltips: when the pointer rests kToolTipDelayMs over a view with a tooltip (or
// inside one), a borderless panel at the pop-up level shows the text just below the pointer; any
// pointer move, click, scroll or key takes it away. It watches the application's events through
// a local monitor, installed the first time a view gets a tooltip, and times the rest on the main
// run loop (so tests drive it with the virtual clock). One per process; main thread only.
class ToolTipController {
 public:
  static constexpr int64_t kToolTipDelayMs = 1000;

  static ToolTipController& Shared();

  // Starts watching events; further calls do nothing.
  void Install();
  // The panel shown now, or null.
  Panel* ShownPanel() const { return panel_.get(); }
  const std::string& ShownText() const { return text_; }
  // Takes the panel away and forgets the pending rest.
  void Hide();

 private:
  ToolTipController() = default;
  void Watch(const Event& event);
  void Fire();
  void Show(View& view, gfx::Point screenPoint);

  MonitorId monitor_ = 0;
  runloop::TimerId timer_ = 0;
  bool pending_ = false;
  int windowNumber_ = 0;
  gfx::Point location_;  // of the rest, in the window's base coordinates
  std::shared_ptr<Panel> panel_;
  std::string text_;
};

}  // namespace appkit
