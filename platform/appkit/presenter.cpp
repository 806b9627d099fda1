#include "platform/appkit/presenter.h"

#include "platform/appkit/main_thread.h"

namespace appkit {
namespace {

Presenter* installed = nullptr;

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
  if (installed)
    installed->GrabPointerForGlobalEvents(window);
}

void RaiseAndActivate(Window& window) {
  if (installed)
    installed->RaiseAndActivate(window);
}

}  // namespace appkit
