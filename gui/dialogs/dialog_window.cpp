/*
 * Picks the code a dialog ends with and turns a resize into the area left for its controls.
 */
#include "gui/dialogs/dialog_window.h"

#include "gui/binding/view_binding.h"
#include "gui/commands/command_ids.h"
#include "gui/placement/client_area.h"
#include "gui/window/window_content_view.h"

void LDialogWindow::Close() {
  EndDialog(static_cast<int>(created ? kCommandOk : kCommandCancel));
}

void LDialogWindow::ResizeTo(int width, int height) {
  const int toolbar = ::GetToolbarHeight(GetView());
  height -= toolbar;
  // The strip's height is in points and the sizes are in pixels, hence the scale.
  if (FindSubviewWithTag(GetView(), kStatusStripControlId))
    height -= static_cast<int>(kStatusStripHeightPoints * BackingScale());
  ArrangeControls(0, toolbar, width, height);
}
