#pragma once

#include <string>

#include "gui/messages/bubble_tips.h"
#include "gui/tooltip/tooltip_impl.h"
#include "gui/tooltip/tooltip_view.h"
#include "gui/window/mac_window.h"

namespace tarvel::test {

// The text of the window's bubble tip while it is bound to a control and shown (the tooltip
// bubble tips installed with InstallTooltipBubbleTips); "" otherwise.
inline std::string ShownBubbleTipText(const LMacWindow& window) {
  if (!window.bubbleTip.tooltip || !window.bubbleTip.ownerView)
    return "";
  auto* panel = static_cast<LBubbleTipPanel*>(window.bubbleTip.tooltip);
  auto* tip = static_cast<LCocoaTooltipImpl*>(panel->NativeWindow());
  return tip->IsVisible() ? tip->tooltipView()->text() : "";
}

}  // namespace tarvel::test
