/*
 * Passes the model's window changes, grabs and activation requests to the one installed presenter
 * and drops them while none is installed. The window of the pointer grab is also remembered here,
 * presenter or not, so it can be asked for later.
 */
#include "platform/appkit/presenter.h"

#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"

namespace appkit {
namespace {

Presenter* installed = nullptr;
int pointerGrabbedFor = 0;  // the window number; 0 for none

}  // namespace

Presenter* Presenter::Current() {
  return installed;
}

void Presenter::Install(Presenter* presenter) {
  APPKIT_CHECK_MAIN_THREAD();
  installed = presenter;
}

void PresentWindowChange(Window& window, WindowChange change) {
  if (installed)
    installed->WindowChanged(window, change);
}

void GrabPointerForGlobalEvents(Window* window) {
  // Keeps the number, not the pointer, so a window destroyed during its grab is never
  // dereferenced.
  pointerGrabbedFor = window ? window->WindowNumber() : 0;
  if (installed)
    installed->GrabPointerForGlobalEvents(window);
}

void GrabKeyboardForMenu(Window* window) {
  if (installed)
    installed->GrabKeyboardForMenu(window);
}

Window* WindowGrabbingPointerForGlobalEvents() {
  return pointerGrabbedFor ? Application::Shared().WindowWithNumber(pointerGrabbedFor) : nullptr;
}

void RaiseAndActivate(Window& window) {
  if (installed)
    installed->RaiseAndActivate(window);
}

}  // namespace appkit
