#include "gui/progress/progress_operations.h"

#include <cstring>

#include "gui/binding/view_binding.h"
#include "gui/controls/progress_bar.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"

namespace {

LCocoaProgressBarImpl* ProgressBarOf(LMacWindow* window, int id) {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::View* view =
      window && window->GetView() ? FindSubviewWithTag(window->GetView(), id) : nullptr;
  if (!view || std::strcmp(view->ClassName(), "LCocoaProgressBarImpl") != 0)
    return nullptr;
  return static_cast<LCocoaProgressBarImpl*>(view);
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
