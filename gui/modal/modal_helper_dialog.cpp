/*
 * Shows a helper window beside its owner and ties its life to other windows through notification
 * observers. DoModal shows the window and then picks one of two sets: InstallObservers watches the
 * command target's window for auto-close, or ObserveParent makes the dialog follow its parent.
 * Both sets share observers_, which RemoveObservers empties. Losing the focus comes in through
 * OnDeactivate, which hides the dialog and sends it a cancel, while EndDialog switches auto-close
 * off before the window goes.
 */
#include "gui/modal/modal_helper_dialog.h"

#include "gui/binding/view_binding.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/window.h"

LModalHelperDialog::~LModalHelperDialog() {
  // During destruction this virtual call reaches this class's EndDialog, not an override in a
  // derived class.
  if (IsAlive())
    EndDialog(static_cast<int>(kCommandOk));
  // Some observers capture this object by raw pointer, so none may outlive it. The call also
  // covers a dialog that was no longer alive above.
  RemoveObservers();
}

void LModalHelperDialog::SetAutoCloseOnFocusLost(bool autoClose) {
  if (autoClose == autoCloseOnFocusLost_)
    return;
  autoCloseOnFocusLost_ = autoClose;
  if (IsAlive())
    InstallObservers();
}

void LModalHelperDialog::SetFloatingPanel() {
  if (!isPanel || !window)
    return;
  auto* panel = static_cast<appkit::Panel*>(window.get());
  panel->SetFloatingPanel(true);
  panel->SetHidesOnDeactivate(false);
}

void LModalHelperDialog::PlaceNearParent(int x, int y) {
  LMacWindow* owner = OwnerWindow();
  if (!window || !owner || !owner->GetView() || !owner->GetView()->GetWindow())
    return;
  const gfx::Point corner = owner->ClientPointToScreen(x, y);
  // A frame's origin is its bottom-left corner and y grows upwards, so the height is taken off to
  // put the top edge at the corner: with corner.y 500 and a frame 120 high, the origin's y is 380.
  window->SetFrameOrigin(gfx::Point{corner.x, corner.y - window->Frame().Height()});
}

bool LModalHelperDialog::DoModal(LWindow* parent, int centreMode) {
  APPKIT_CHECK_MAIN_THREAD();
  // Without the keyboard the window is set up and made the parent's child hidden, then ordered
  // front: showing it the usual way would make it key.
  ShowAsChild(parent, centreMode, !showsWithoutKeyboard_);
  if (showsWithoutKeyboard_ && window)
    window->OrderFront();
  // This has to come before ObserveParent, because it starts by removing whatever observers_
  // holds.
  InstallObservers();
  if (parent && !autoCloseOnFocusLost_)
    ObserveParent(parent);
  return false;
}

void LModalHelperDialog::ShowBesideOwner() {
  APPKIT_CHECK_MAIN_THREAD();
  if (!showsWithoutKeyboard_)
    ShowWindow(true);
  else if (window)
    window->OrderFront();
}

void LModalHelperDialog::ObserveParent(LWindow* parent) {
  appkit::Window* parentNative = parent->GetView() ? parent->GetView()->GetWindow() : nullptr;
  if (!parentNative || !window)
    return;
  appkit::NotificationCenter& centre = appkit::NotificationCenter::Default();
  // The handlers hold the native window weakly: they neither keep it alive nor touch it once it is
  // gone.
  std::weak_ptr<appkit::Window> weak = window;
  observers_.push_back(centre.AddObserver(appkit::kWindowWillCloseNotification, parentNative,
                                          [weak](const appkit::Notification&) {
                                            if (auto w = weak.lock())
                                              w->PerformClose();
                                          }));
  // A dialog that can be miniaturised itself gets only the close observer and does not follow the
  // parent in and out of the Dock.
  if (window->StyleMask() & appkit::kWindowStyleMiniaturizable)
    return;
  observers_.push_back(centre.AddObserver(appkit::kWindowWillMiniaturizeNotification, parentNative,
                                          [weak](const appkit::Notification&) {
                                            if (auto w = weak.lock())
                                              w->OrderOut();
                                          }));
  observers_.push_back(centre.AddObserver(appkit::kWindowDidDeminiaturizeNotification, parentNative,
                                          [weak](const appkit::Notification&) {
                                            if (auto w = weak.lock())
                                              w->OrderFront();
                                          }));
}

void LModalHelperDialog::InstallObservers() {
  RemoveObservers();
  if (!autoCloseOnFocusLost_ || !window)
    return;
  appkit::View* target = FindCommandTarget(GetView());
  appkit::Window* targetNative = target ? target->GetWindow() : nullptr;
  appkit::NotificationCenter& centre = appkit::NotificationCenter::Default();
  // When the commands are routed within the dialog's own window there is no other window to watch,
  // and only the observer of its own closing is added.
  if (targetNative && targetNative != window.get()) {
    for (const char* name :
         {appkit::kWindowWillCloseNotification, appkit::kWindowWillMiniaturizeNotification,
          appkit::kWindowWillStartLiveResizeNotification})
      observers_.push_back(
          centre.AddObserver(name, targetNative, [this](const appkit::Notification&) {
            if (IsAlive())
              SendCommandToWindow(this, kCommandCancel);
          }));
  }
  observers_.push_back(
      centre.AddObserver(appkit::kWindowWillCloseNotification, window.get(),
                         [this](const appkit::Notification&) { RemoveObservers(); }));
}

void LModalHelperDialog::RemoveObservers() {
  // The list is moved out first, so a nested call during the removals finds observers_ empty and
  // no id is removed twice.
  std::vector<appkit::ObserverId> observers = std::move(observers_);
  observers_.clear();
  for (appkit::ObserverId id : observers)
    appkit::NotificationCenter::Default().RemoveObserver(id);
}

void LModalHelperDialog::OnDeactivate() {
  if (!autoCloseOnFocusLost_ || !window)
    return;
  // Walks from the key window up through its parents. A child of the dialog reaches the dialog and
  // keeps it open; with no key window the loop does not run and the dialog cancels.
  for (appkit::Window* key = appkit::Application::Shared().KeyWindow(); key;
       key = key->ParentWindow())
    if (key == window.get())
      return;  // the focus went to one of the dialog's own windows
  window->MakeFirstResponder(nullptr);
  ShowWindow(false);
  SendCommandToWindow(this, kCommandCancel);
}

void LModalHelperDialog::EndDialog(int code) {
  // Cleared first, so that a focus loss caused by the closing window returns early from
  // OnDeactivate instead of sending another cancel. The flag stays off afterwards.
  autoCloseOnFocusLost_ = false;
  RemoveObservers();
  LWindow::EndDialog(code);
  DeleteChildren();
}
