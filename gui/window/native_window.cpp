#include "gui/window/native_window.h"

#include "gui/views/view_base.h"
#include "platform/appkit/window_constants.h"

namespace {

// The content view's key handling first; what it leaves goes the platform's way. A content view
// that is the first responder has had the key already.
LCocoaViewBase* KeyContent(const appkit::Window& window) {
  LCocoaViewBase* content = ViewBaseOf(window.ContentView());
  return content && window.FirstResponder() != content ? content : nullptr;
}

bool ContentTakesKeyDown(const appkit::Window& window, const appkit::Event& event) {
  LCocoaViewBase* content = KeyContent(window);
  return content && content->HandleKeyDown(event);
}

bool ContentTakesKeyUp(const appkit::Window& window, const appkit::Event& event) {
  LCocoaViewBase* content = KeyContent(window);
  return content && content->HandleKeyUp(event);
}

}  // namespace

bool LCocoaWindowImpl::CanBecomeKeyWindow() const {
  if (forceKey)
    return true;
  return enabled_ && appkit::Window::CanBecomeKeyWindow();
}

bool LCocoaWindowImpl::CanBecomeMainWindow() const {
  if (forceKey)
    return true;
  return enabled_ && appkit::Window::CanBecomeMainWindow();
}

void LCocoaWindowImpl::KeyDown(const appkit::Event& event) {
  if (!ContentTakesKeyDown(*this, event))
    appkit::Window::KeyDown(event);
}

void LCocoaWindowImpl::KeyUp(const appkit::Event& event) {
  if (!ContentTakesKeyUp(*this, event))
    appkit::Window::KeyUp(event);
}

bool LCocoaPanelImpl::CanBecomeKeyWindow() const {
  if (forceKey)
    return true;
  if ((StyleMask() & (appkit::kWindowStyleTitled | appkit::kWindowStyleResizable)) == 0)
    return enabled_;
  return enabled_ && appkit::Panel::CanBecomeKeyWindow();
}

bool LCocoaPanelImpl::CanBecomeMainWindow() const {
  return forceKey || appkit::Panel::CanBecomeMainWindow();
}

bool LCocoaPanelImpl::WorksWhenModal() const {
  return appkit::Panel::WorksWhenModal() || closesOnFocusLoss;
}

void LCocoaPanelImpl::KeyDown(const appkit::Event& event) {
  if (!ContentTakesKeyDown(*this, event))
    appkit::Panel::KeyDown(event);
}

void LCocoaPanelImpl::KeyUp(const appkit::Event& event) {
  if (!ContentTakesKeyUp(*this, event))
    appkit::Panel::KeyUp(event);
}

void LCocoaPanelImpl::setAutoCloseOnFocusLost(bool on) {
  if (on == closesOnFocusLoss)
    return;
  closesOnFocusLoss = on;
  if (on) {
    nonAutoCloseLevel_ = Level();
    SetLevel(appkit::kPopUpMenuWindowLevel);
  } else {
    SetLevel(nonAutoCloseLevel_ >= 1 ? nonAutoCloseLevel_ : appkit::kFloatingWindowLevel);
  }
}
