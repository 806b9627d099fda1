#include "gui/layout/control_placement.h"

#include "gui/binding/view_binding.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/view.h"

namespace {

appkit::View* ControlOf(LWindow* owner, int id) {
  if (!owner || !owner->GetView())
    return nullptr;
  return FindSubviewWithTag(owner->GetView(), id);
}

}  // namespace

void LayoutMoveControl(LWindow* owner, int id, int x, int y, int width, int height) {
  appkit::View* control = ControlOf(owner, id);
  if (!control)
    return;
  // The content view is flipped (origin top left); its frames are points.
  const double scale = owner->BackingScale();
  control->SetFrame(gfx::Rect(x / scale, y / scale, width / scale, height / scale));
}

void LayoutShowControl(LWindow* owner, int id, bool show) {
  if (appkit::View* control = ControlOf(owner, id))
    control->SetHidden(!show);
}
