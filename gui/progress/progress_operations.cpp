/*
 * Finds a window's progress bar by id and passes it a value or the indeterminate switch; each
 * operation does nothing when the look-up gives null.
 */
#include "gui/progress/progress_operations.h"

#include <cstring>

#include "gui/binding/view_binding.h"
#include "gui/byid/control_access.h"
#include "gui/controls/progress_bar.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"

namespace {

// The cast relies on the class name in the string, so renaming the class means changing the string
// too.
LCocoaProgressBarImpl* ProgressBarOf(LMacWindow* window, int id) {
  return static_cast<LCocoaProgressBarImpl*>(
      GetControlViewOfClass(window, id, "LCocoaProgressBarImpl"));
}

}  // namespace

void ProgressSetValue(LMacWindow* window, int id, double fraction) {
  if (LCocoaProgressBarImpl* bar = ProgressBarOf(window, id))
    bar->setDoubleValue(fraction * 100);
}

void ProgressSetIndeterminate(LMacWindow* window, int id) {
  if (LCocoaProgressBarImpl* bar = ProgressBarOf(window, id))
    bar->enableIndeterminate(true);
}

void ProgressClearIndeterminate(LMacWindow* window, int id) {
  if (LCocoaProgressBarImpl* bar = ProgressBarOf(window, id))
    bar->enableIndeterminate(false);
}
