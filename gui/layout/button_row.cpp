/*
 * Lays out the bottom row of a dialog in device pixels and measures check boxes for it. The row's
 * height and position come first, then the status line and help button are placed from the left
 * margin. A running right edge then passes from OK to Cancel to the extra control, each placed
 * button moving it left.
 */
#include "gui/layout/button_row.h"

#include <algorithm>
#include <cmath>

#include "gui/byid/control_access.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/button_impl.h"
#include "gui/window/mac_window.h"
#include "gui/window/window.h"
#include "platform/appkit/button.h"
#include "platform/appkit/main_thread.h"
#include "platform/graphics/text_layout.h"

namespace {

int Round(double value) {
  return static_cast<int>(value + 0.5);
}

LCocoaButtonImpl* ButtonWithId(LMacWindow* window, int id) {
  return AsButtonImpl(window->GetControlView(id));
}

}  // namespace

int GetCheckBoxWidth(LMacWindow* window, int id) {
  LCocoaButtonImpl* button = ButtonWithId(window, id);
  if (!button)
    return 0;
  gfx::TextLayout layout(button->Title(), gfx::Font::LabelFont(gfx::kSystemFontSize));
  const int text = static_cast<int>(std::ceil(layout.Measure().width * window->BackingScale()));
  return text + Round(3 * window->charWidthPixels);
}

void LayoutButtonRow(LMacWindow* window, int extraId, int x, int y, int width, int height) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!window || !window->GetView())
    return;
  const double cw = window->charWidthPixels, ch = window->charHeightPixels;
  const int rowHeight = Round(kButtonRowHeightCharHeights * ch);
  const int rowY = y + height - rowHeight - Round(kButtonRowMarginCharHeights * ch);
  const int margin = Round(2 * cw);
  if (window->GetControlView(kStatusLineControlId))
    MoveControl(window, kStatusLineControlId, margin, rowY - Round(ch), width - 2 * margin,
                Round(ch));
  if (window->GetControlView(static_cast<int>(kCommandHelp)))
    MoveControl(window, static_cast<int>(kCommandHelp), margin + x, rowY, rowHeight, rowHeight);

  const int minWidth = static_cast<int>(window->BackingScale() * 96);
  int right = width - margin;
  for (uint32_t id : {kCommandOk, kCommandCancel}) {
    const int control = static_cast<int>(id);
    // A missing button leaves the right edge alone, so the next one takes its place without a gap.
    if (!ButtonWithId(window, control))
      continue;
    const int w = std::max(GetButtonWidth(window, control), minWidth);
    MoveControl(window, control, right - 4 - w, rowY, w, rowHeight);
    // With width 400, cw 8, scale 1 and 96-pixel buttons, the edge starts at 384, OK goes to x =
    // 284, the edge becomes 274 and Cancel goes to x = 174.
    right = right - 4 - w - Round(1.25 * cw);
  }
  if (LCocoaButtonImpl* extra = ButtonWithId(window, extraId)) {
    const int w = extra->GetButtonType() == appkit::ButtonType::kSwitch
                      ? GetCheckBoxWidth(window, extraId)
                      : GetButtonWidth(window, extraId);
    MoveControl(window, extraId, right - 4 - w, rowY, w, rowHeight);
  }
}
