#include "platform/appkit/toolbar.h"

#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"

namespace appkit {

void Toolbar::SetVisible(bool visible) {
  APPKIT_CHECK_MAIN_THREAD();
  if (visible == visible_)
    return;
  visible_ = visible;
  if (window_)
    window_->ToolbarVisibilityChanged();
}

}  // namespace appkit
