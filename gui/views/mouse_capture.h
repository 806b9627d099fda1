#pragma once

namespace appkit {
class View;
}
class LMouseHandler;

// The one program-wide mouse capture: while a mouse handler holds it, the view base sends that
// handler the moves and the button-up of every view (the events issue does the sending). Main
// thread only.
class LCocoaMouseCaptureImpl {
 public:
  static LCocoaMouseCaptureImpl& sharedMouseCapture();

  void setCapture(LMouseHandler* owner, appkit::View* view);
  // The handler holding the capture, or null.
  LMouseHandler* getCapture() const { return owner_; }
  appkit::View* captureView() const { return view_; }
  void releaseCapture();

 private:
  LCocoaMouseCaptureImpl() = default;
  LMouseHandler* owner_ = nullptr;
  appkit::View* view_ = nullptr;
};
