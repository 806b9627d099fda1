#pragma once

#include <vector>

#include "gui/window/window.h"
#include "platform/appkit/notification_center.h"

// A pop-up helper window shown beside its owner without a modal run: with auto-close on, it
// cancels itself ('not!') when it loses the focus to a window that is not one of its own child
// windows, or when the window routing its commands closes, miniaturises or starts a live resize;
// with auto-close off it closes with its parent and leaves and returns with a miniaturised
// parent. Main thread only.
class LModalHelperDialog : public LWindow {
 public:
  LModalHelperDialog() = default;
  // A dialog still alive is ended with 'ok  ' first.
  ~LModalHelperDialog() override;

  bool AutoCloseOnFocusLost() const { return autoCloseOnFocusLost_; }
  // Changing the flag on a live dialog installs the observers anew.
  void SetAutoCloseOnFocusLost(bool autoClose);
  // A panel floats above normal windows and stays while the application is inactive.
  void SetFloatingPanel();
  // Puts the dialog's top-left corner at the point (pixels) of its owner's client area.
  void PlaceNearParent(int x, int y);
  // A tool window that the program shows by itself beside the window the typist works in: it
  // shows (DoModal, ShowBesideOwner) without taking the keyboard, which stays where it is until the
  // typist clicks the dialog or moves to it. Off by default: showing makes the dialog key.
  void SetShowsWithoutKeyboard(bool withoutKeyboard) { showsWithoutKeyboard_ = withoutKeyboard; }
  // Shows a live dialog again, front, with or without the keyboard as set above.
  void ShowBesideOwner();

  // Shows the dialog modelessly over the parent and installs its observers; false.
  bool DoModal(LWindow* parent, int centreMode) override;
  void OnDeactivate() override;
  // Auto-close off, then the window's own end, then its helper objects go.
  void EndDialog(int code) override;

 private:
  void InstallObservers();
  void RemoveObservers();
  void ObserveParent(LWindow* parent);

  bool autoCloseOnFocusLost_ = false;
  bool showsWithoutKeyboard_ = false;
  std::vector<appkit::ObserverId> observers_;
};
