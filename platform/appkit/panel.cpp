/*
 * Keeps a panel's level in step with its floating flag and decides whether it takes input while a
 * window runs modally.
 */
#include "platform/appkit/panel.h"

#include "platform/appkit/application.h"

namespace appkit {

void Panel::SetFloatingPanel(bool floating) {
  floating_ = floating;
  SetLevel(floating ? kFloatingWindowLevel : kNormalWindowLevel);
}

bool Panel::WorksWhenModal() const {
  if (worksWhenModal_)
    return true;
  Window* modal = Application::Shared().ModalWindow();
  return modal && ParentWindow() == modal;
}

}  // namespace appkit
