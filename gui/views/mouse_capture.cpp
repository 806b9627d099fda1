#include "gui/views/mouse_capture.h"

#include "platform/appkit/main_thread.h"

LCocoaMouseCaptureImpl& LCocoaMouseCaptureImpl::sharedMouseCapture() {
  static LCocoaMouseCaptureImpl* capture = new LCocoaMouseCaptureImpl();
  return *capture;
}

void LCocoaMouseCaptureImpl::setCapture(LMouseHandler* owner, appkit::View* view) {
  APPKIT_CHECK_MAIN_THREAD();
  owner_ = owner;
  view_ = owner ? view : nullptr;
}

void LCocoaMouseCaptureImpl::releaseCapture() {
  APPKIT_CHECK_MAIN_THREAD();
  owner_ = nullptr;
  view_ = nullptr;
}
