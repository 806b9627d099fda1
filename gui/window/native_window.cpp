/*
 * Answers AppKit's questions about keys and focus for the native windows, and moves panels between
 * window levels. Key-down and key-up events are offered to the content view through shared helpers
 * and go to the base class if it declines. Key equivalents take a separate path, where a plain
 * space is settled before the base class sees it. A floating panel also registers two application
 * observers that share wasVisible_ and capture the panel, so they must be removed before it dies.
 */
#include "gui/window/native_window.h"

#include "gui/views/key_equivalents.h"
#include "gui/views/view_base.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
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

// A space without modifiers is no key equivalent of the window's controls. A focused text control
// takes its typed keys as key equivalents (to deliver them in order), so it gets the space too;
// otherwise the space goes on as an ordinary key-down.
bool IsPlainSpace(const appkit::Event& event) {
  // Flag bits below the Caps Lock one do not count as modifiers. Shift with space already fails
  // the test, so a button with that key equivalent is still pressed.
  return event.Characters() == " " && event.ModifierFlags() < appkit::kCapsLockModifier;
}

bool FocusedTextTakesSpace(const appkit::Window& window, const appkit::Event& event) {
  // The text check guards the dereference of the first responder. Its answer is final: the base
  // class, which would search the controls for a matching button, is not asked.
  return IsTextFirstResponder(window) && window.FirstResponder()->PerformKeyEquivalent(event);
}

}  // namespace

bool LCocoaWindowImpl::PerformKeyEquivalent(const appkit::Event& event) {
  if (IsPlainSpace(event))
    return FocusedTextTakesSpace(*this, event);
  return appkit::Window::PerformKeyEquivalent(event);
}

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
  // AppKit by default refuses key status to a window with neither title bar nor resize border, so
  // the base class is not asked here; otherwise a borderless pop-up could not take keys.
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

// The controls get their chance before a key is claimed for the text. Command+J with a text input
// focused returns true though no control uses it; Option+J, or Command+J with the focus elsewhere,
// returns false.
bool LCocoaPanelImpl::PerformKeyEquivalent(const appkit::Event& event) {
  if (IsPlainSpace(event))
    return FocusedTextTakesSpace(*this, event);
  if (appkit::Panel::PerformKeyEquivalent(event))
    return true;
  // Only Command keys go on to the main menu; the others still reach the first responder.
  return (event.ModifierFlags() & appkit::kCommandModifier) && IsTextFirstResponder(*this);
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
  // A repeated "on" must stop here, or the pop-up menu level would be remembered as the level to
  // go back to.
  if (on == closesOnFocusLoss)
    return;
  closesOnFocusLoss = on;
  if (on) {
    nonAutoCloseLevel_ = Level();
    SetLevel(appkit::kPopUpMenuWindowLevel);
  } else {
    // Zero means that nothing was remembered, so a panel that was at level 0 or below comes back
    // at the floating level.
    SetLevel(nonAutoCloseLevel_ >= 1 ? nonAutoCloseLevel_ : appkit::kFloatingWindowLevel);
  }
}

LCocoaPanelImpl::~LCocoaPanelImpl() {
  RemoveActivationObservers();
}

void LCocoaPanelImpl::SetFloatingPanel(bool floating) {
  appkit::Panel::SetFloatingPanel(floating);
  // Dropping the old pair first keeps repeated calls with true from leaving several observers
  // registered.
  RemoveActivationObservers();
  if (!floating)
    return;
  appkit::NotificationCenter& center = appkit::NotificationCenter::Default();
  deactivationObserver_ = center.AddObserver(appkit::kApplicationWillResignActiveNotification,
                                             nullptr, [this](const appkit::Notification&) {
                                               if (IsInFullScreen())
                                                 return;
                                               wasVisible_ = IsVisible();
                                               if (wasVisible_) {
                                                 // Calls the base class directly: the override would
                                                 // remove both observers, this running one included,
                                                 // and nothing would make the panel float again.
                                                 appkit::Panel::SetFloatingPanel(false);
                                                 OrderFront();
                                               }
                                             });
  activationObserver_ = center.AddObserver(appkit::kApplicationWillBecomeActiveNotification,
                                           nullptr, [this](const appkit::Notification&) {
                                             if (!IsInFullScreen() && wasVisible_)
                                               appkit::Panel::SetFloatingPanel(true);
                                           });
}

void LCocoaPanelImpl::RemoveActivationObservers() {
  appkit::NotificationCenter& center = appkit::NotificationCenter::Default();
  if (deactivationObserver_)
    center.RemoveObserver(deactivationObserver_);
  if (activationObserver_)
    center.RemoveObserver(activationObserver_);
  // Zero stands for no observer, so a later call, such as the destructor's, removes nothing twice.
  deactivationObserver_ = activationObserver_ = 0;
}
