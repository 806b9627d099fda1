/*
 * Carries events between a native window and the window object it belongs to. Delegate callbacks
 * such as resizing, key changes, miniaturising, full screen and closing become hooks and commands
 * on that object, while show and close requests go the other way. A resize handler, when set,
 * takes over layout and can send commands for zooming and miniaturising. The raw pointers to the
 * window object and the native window are cleared as either side goes, so callbacks test them
 * before use. Work that cannot run during a full-screen transition is kept in flags and picked up
 * once the window has left full screen.
 */
#include "gui/window/window_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/binding/association_keys.h"
#include "gui/binding/view_binding.h"
#include "gui/combo/combo_box.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/commands/message_handlers.h"
#include "gui/fonts/character_unit.h"
#include "gui/keys/key.h"
#include "gui/keys/key_handler.h"
#include "gui/views/mouse_capture.h"
#include "gui/views/paint_control_events.h"
#include "gui/views/view_base.h"
#include "gui/views/view_category.h"
#include "gui/window/mac_window.h"
#include "gui/window/native_window.h"
#include "gui/window/toolkit_services.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/screen_coordinates.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/os_version.h"

namespace {

// Compares the text of the class name exactly, so a view whose class has another name does not
// match, even if it derives from the named one. Callers rely on a match before they downcast.
bool IsClass(const appkit::View& view, const char* name) {
  return std::strcmp(view.ClassName(), name) == 0;
}

// Only the major number counts: SystemAtLeast(11) holds for 11.0 as well as 26.1. The zero start
// values make the answer false for a nonzero major if the version is not filled in.
bool SystemAtLeast(uint8_t major) {
  uint8_t version = 0, minor = 0, patch = 0;
  sys::GetOsVersion(&version, &minor, &patch);
  return version >= major;
}

// The paint control behind the window's first responder, when that is a paint-control view.
LPaintControlEvents* FocusedPaintControl(const appkit::Window& window) {
  const appkit::Responder* first = window.FirstResponder();
  // The window can be its own first responder. It is not a view, so the cast below would be
  // invalid for it.
  if (!first || first == &window)
    return nullptr;
  LCocoaViewBase* view = ViewBaseOf(static_cast<const appkit::View*>(first));
  return view && view->IsPaintControlView() ? view->PaintControl() : nullptr;
}

}  // namespace

// Tests one changed dimension first, then corners. A frame at (100, 100) sized 400 x 300 that
// becomes (100, 80) sized 400 x 320 has the same width and a moved origin, so the result is 6:
// with the origin at the bottom left, only a drag of the bottom edge moves it that way.
int ResizeEdge(const gfx::Rect& before, const gfx::Rect& after) {
  const bool originStayed = before.origin == after.origin;
  if (before.Width() == after.Width())
    return originStayed ? 3 : 6;
  if (before.Height() == after.Height())
    return originStayed ? 2 : 1;
  // Both dimensions changed, so a corner was dragged. Going from x 0 to 100, y 0 to 100 to x 0 to
  // 150, y -20 to 100 moves the right and bottom sides, giving 8. If opposite sides moved
  // together, the first matching pair below wins.
  const bool leftMoved = before.X() != after.X();
  const bool rightMoved = before.MaxX() != after.MaxX();
  const bool bottomMoved = before.Y() != after.Y();
  const bool topMoved = before.MaxY() != after.MaxY();
  if (leftMoved && bottomMoved)
    return 7;
  if (rightMoved && bottomMoved)
    return 8;
  if (leftMoved && topMoved)
    return 4;
  if (rightMoved && topMoved)
    return 5;
  return 0;
}

void LResizable::Resize(appkit::Window& window, const gfx::Rect& previousFrame) {
  if (!owner || !owner->IsAlive() || owner->window.get() != &window)
    return;
  if (sizingMessageId >= 0 && window.GetScreen()) {
    const int edge = ResizeEdge(previousFrame, window.Frame());
    gfx::Rect pixels = appkit::ScreenRectToDesktopPixels(window.GetScreen(), window.Frame());
    // The message carries the address of a local, so it is valid only during this call. A receiver
    // that wants another frame must write it before returning, because the rectangle is read back
    // just below.
    RouteCommandToView(owner->GetView(), static_cast<uint32_t>(sizingMessageId),
                       static_cast<uint64_t>(edge), reinterpret_cast<uint64_t>(&pixels));
    const gfx::Rect frame =
        appkit::FitRectOnScreens(appkit::DesktopPixelsToScreenRect(pixels, nullptr));
    // An untouched rectangle that converts back to the same frame changes nothing here, which
    // spares the window a further resize.
    if (!(frame == window.Frame()))
      window.SetFrame(frame);
  }
  int width = 0, height = 0;
  owner->GetClientSizePixels(&width, &height);
  // The remembered size starts at 0 x 0, so the first nonempty client size leads to a layout.
  // Later calls skip the layout when only the position changed.
  if (width != lastClientWidth || height != lastClientHeight) {
    owner->RelayoutControls();
    lastClientWidth = width;
    lastClientHeight = height;
  }
  if (owner->GetView())
    owner->GetView()->SetNeedsDisplay(true);
}

bool LResizable::OwnsAlive(const appkit::Window& window) const {
  return owner && owner->IsAlive() && owner->window.get() == &window;
}

bool LResizable::ShouldZoom(appkit::Window& window) {
  if (!OwnsAlive(window))
    return true;
  const uint32_t command = window.IsZoomed() ? unzoomCommand : zoomCommand;
  // The command is unsigned, so this means 0: none set, and the system zooms as usual.
  if (command < 1)
    return true;
  SendCommandToWindow(owner, command);
  return false;
}

// Unlike ShouldZoom this has no say in the outcome: the command is sent in addition to the native
// miniaturising, which goes on.
void LResizable::Miniaturize(appkit::Window& window) {
  if (miniaturizeCommand > 0 && OwnsAlive(window))
    SendCommandToWindow(owner, miniaturizeCommand);
}

LMacWindowManager::LMacWindowManager(appkit::Window& window, LMacWindow* llibWindow)
    : window_(&window), llibWindow_(llibWindow) {
  window.SetDelegate(this);
  // The pixel sizes are taken over first because updateCharacterSize leaves them alone while the
  // window is on no screen, yet still copies them into the window object. Without this step, an
  // off-screen window would have its values overwritten with 0.
  if (llibWindow) {
    charWidthPixels_ = llibWindow->charWidthPixels;
    charHeightPixels_ = llibWindow->charHeightPixels;
  }
  updateCharacterSize();
}

LMacWindowManager::~LMacWindowManager() {
  // The observers capture this manager by raw pointer, so they must be gone before it is.
  RemoveAppObservers();
  // Another delegate may have been set since; only this manager's own registration is undone.
  if (window_ && window_->Delegate() == this)
    window_->SetDelegate(nullptr);
}

void LMacWindowManager::handleAppActivation(uint32_t command) {
  ObserveApplication(appkit::kApplicationDidBecomeActiveNotification, &activationCommand_,
                     &activationObserver_, command);
}

void LMacWindowManager::handleAppDeactivation(uint32_t command) {
  ObserveApplication(appkit::kApplicationDidResignActiveNotification, &deactivationCommand_,
                     &deactivationObserver_, command);
}

void LMacWindowManager::ObserveApplication(const char* notification,
                                           uint32_t* storedCommand,
                                           appkit::ObserverId* observer,
                                           uint32_t command) {
  *storedCommand = command;
  // The observer reads the command through the pointer when the notification arrives. A second
  // call therefore only changes the stored number, and 0 silences the observer without removing
  // it.
  if (*observer)
    return;
  *observer = appkit::NotificationCenter::Default().AddObserver(
      notification, nullptr, [this, storedCommand](const appkit::Notification&) {
        if (llibWindow_ && *storedCommand != 0)
          SendCommandToWindow(llibWindow_, *storedCommand);
      });
}

void LMacWindowManager::RemoveAppObservers() {
  appkit::NotificationCenter& center = appkit::NotificationCenter::Default();
  if (activationObserver_)
    center.RemoveObserver(activationObserver_);
  if (deactivationObserver_)
    center.RemoveObserver(deactivationObserver_);
  // Zeroed so that a second call does nothing: WindowWillClose and the destructor both come here.
  activationObserver_ = deactivationObserver_ = 0;
}

void LMacWindowManager::notifySubviewsOfView(appkit::View* view, const char* name) {
  if (!view)
    return;
  // A copy: an observer may add or remove views.
  for (const auto& subview : std::vector<std::shared_ptr<appkit::View>>(view->Subviews())) {
    appkit::NotificationCenter::Default().Post(name, subview.get());
    // The subviews are read after the post, so views that an observer has just added below this
    // one are reached too. The copied shared pointers keep removed views alive until their turn is
    // over.
    notifySubviewsOfView(subview.get(), name);
  }
}

// A redraw asked for while the window leaves full screen is only noted here.
// WindowDidExitFullScreen carries it out if no close, hide or frame change is pending.
void LMacWindowManager::Redraw() {
  if (togglingFullScreenOut_) {
    redrawWindowOnExitingFullScreen();
    return;
  }
  if (llibWindow_ && llibWindow_->GetView())
    llibWindow_->GetView()->SetNeedsDisplay(true);
}

void LMacWindowManager::HideBubbleTip() {
  if (LBubbleTips* tips = LBubbleTips::Installed(); tips && llibWindow_)
    tips->HideBubbleTip(*llibWindow_);
}

void LMacWindowManager::ApplyClosedPanelWorkaround() {
  // Reached from closeWindow and again from WindowWillClose. Repeating it sets the same values,
  // and a window pointer already cleared ends it here.
  if (!window_ || std::string_view(window_->ClassName()) != "LCocoaPanelImpl" || !SystemAtLeast(26))
    return;
  window_->SetIgnoresMouseEvents(true);
  window_->SetFrame(gfx::Rect(-10000, -10000, 0, 0));
}

void LMacWindowManager::setResizableHandler(LResizable* handler) {
  resizable_ = handler;
  if (!handler || !window_)
    return;
  // The minimum is given in pixels of the content; the native window keeps frame points.
  const double scale = window_->BackingScaleFactor();
  // A minimum width of 800 pixels at scale 2 becomes 400 points of content; the frame parts for
  // the window's style are then added. A null handler returns earlier and leaves the last minimum
  // size in place.
  const gfx::Rect content(0, 0, handler->minWidth / scale, handler->minHeight / scale);
  window_->SetMinSize(appkit::Window::FrameRectForContentRect(content, window_->StyleMask()).size);
}

void LMacWindowManager::relayoutControls() {
  if (llibWindow_)
    llibWindow_->RelayoutControls();
}

void LMacWindowManager::updateCharacterSize() {
  if (!llibWindow_)
    return;
  double w = 0, h = 0;
  MeasureSystemCharacter(&w, &h);
  // Rounded to whole points before scaling, so the pixel size is the scale times a whole number:
  // 6.6 x 13.2 points gives 7 x 13, and at scale 2 that is 14 x 26 pixels.
  charWidthPoints_ = std::roundf(static_cast<float>(w));
  charHeightPoints_ = std::roundf(static_cast<float>(h));
  if (window_ && window_->GetScreen()) {
    const double scale = window_->BackingScaleFactor();
    charWidthPixels_ = static_cast<float>(scale * charWidthPoints_);
    charHeightPixels_ = static_cast<float>(scale * charHeightPoints_);
  }
  auto copyInto = [this](LMacWindow* w) {
    w->charWidthPixels = charWidthPixels_;
    w->charHeightPixels = charHeightPixels_;
    w->charWidthPoints = charWidthPoints_;
    w->charHeightPoints = charHeightPoints_;
  };
  copyInto(llibWindow_);
  for (LMacWindow* embedded : embeddedWindows_)
    copyInto(embedded);
}

void LMacWindowManager::addEmbeddedWindow(LMacWindow* window) {
  // Duplicates are kept, so a window added twice has to be removed twice.
  if (window)
    embeddedWindows_.push_back(window);
}

void LMacWindowManager::removeEmbeddedWindow(LMacWindow* window) {
  auto it = std::find(embeddedWindows_.begin(), embeddedWindows_.end(), window);
  if (it != embeddedWindows_.end())
    embeddedWindows_.erase(it);
}

void LMacWindowManager::showWindow() {
  APPKIT_CHECK_MAIN_THREAD();
  if (window_)
    window_->MakeKeyAndOrderFront();
}

void LMacWindowManager::closeWindow() {
  APPKIT_CHECK_MAIN_THREAD();
  // Cleared before anything else, so that delegate callbacks set off by the steps below no longer
  // reach a window object that is going away.
  llibWindow_ = nullptr;
  resizable_ = nullptr;
  // A local copy, because WindowWillClose can clear the member while Close is still running.
  appkit::Window* window = window_;
  if (!window || window->IsClosed())
    return;
  // Iterates over a copy, since each removal changes the window's own list of children.
  for (appkit::Window* child : std::vector<appkit::Window*>(window->ChildWindows()))
    window->RemoveChildWindow(child);
  if (appkit::Window* parent = window->ParentWindow())
    parent->RemoveChildWindow(window);
  // A full-screen window closes when it has left full screen (WindowDidExitFullScreen); the
  // window object's owner keeps this manager and the window until then.
  if (togglingFullScreenOut_) {
    // The window is already on its way out of full screen; toggling again here would work against
    // that, so only the close is noted.
    closeAfterFullScreen_ = true;
    return;
  }
  if (window->IsInFullScreen()) {
    // The flag outlives the window object's link. WindowDidExitFullScreen then finds no window
    // object and closes the native window itself.
    closeAfterFullScreen_ = true;
    window->ToggleFullScreen();
    return;
  }
  if (std::string_view(window->ClassName()) == "LCocoaPanelImpl") {
    auto* panel = static_cast<LCocoaPanelImpl*>(window);
    if (panel->IsFloatingPanel())
      panel->SetFloatingPanel(false);
  }
  ApplyClosedPanelWorkaround();
  // The content view leaves the window (an empty view takes its place) before it closes.
  window->SetContentView(std::make_shared<appkit::View>());
  window->Close();
  window_ = nullptr;
}

// With a window object the answer is always false: the native window is not closed by the system
// but through the object's own Close. Only a window without one is left to close directly.
bool LMacWindowManager::WindowShouldClose(appkit::Window& window) {
  LMacWindow* object = llibWindow_;
  if (!object)
    return true;
  window.MakeKeyAndOrderFront();
  if (!object->CanCancel(kCommandCancel))
    return false;
  if (window.IsInFullScreen()) {
    // CanCancel has already agreed, so the later close in WindowDidExitFullScreen calls the
    // object's Close without asking again.
    closeAfterFullScreen_ = true;
    window.ToggleFullScreen();
    return false;
  }
  // The window object decides how the native window goes (at once, or when its modal run
  // returns). This object may be gone afterwards.
  object->Close();
  return false;
}

void LMacWindowManager::Cancel(appkit::Window& window) {
  const appkit::Event* event = appkit::Application::Shared().CurrentEvent();
  LCocoaViewBase* content = ViewBaseOf(window.ContentView());
  // The key handler is offered Escape only when a key press is the current event. A cancel action
  // from another source goes straight to the command below.
  if (event && event->Type() == appkit::EventType::kKeyDown && content && content->keyHandler()) {
    LKey escape;
    escape.code = kKeyEscape;
    if (content->keyHandler()->OnKeyDown(escape))
      return;
  }
  if (escapeCloses_ && llibWindow_)
    SendCommandToWindow(llibWindow_, kCommandCancel);
}

gfx::Size LMacWindowManager::WindowWillResizeToSize(appkit::Window& window, gfx::Size proposed) {
  // The last moment at which the old frame can be read. WindowDidResize passes it on, and
  // ResizeEdge needs it to tell which side moved.
  if (resizable_)
    previousFrame_ = window.Frame();
  return proposed;
}

void LMacWindowManager::WindowDidResize(appkit::Window& window) {
  if (!llibWindow_)
    return;
  // The handler lays out the controls itself, and only if the client size changed; without one
  // they are laid out on each resize. OnResize follows in both cases, so the hook runs after the
  // layout.
  if (resizable_)
    resizable_->Resize(window, previousFrame_);
  else
    relayoutControls();
  llibWindow_->OnResize();
}

bool LMacWindowManager::WindowShouldZoomToFrame(appkit::Window& window, const gfx::Rect&) {
  return resizable_ ? resizable_->ShouldZoom(window) : true;
}

void LMacWindowManager::WindowDidChangeBackingProperties(appkit::Window& window,
                                                         double oldScaleFactor) {
  // Only whole scale factors are compared: 1 to 2 goes on, while 2 to 2, where some other backing
  // property changed, stops here.
  if (!llibWindow_ ||
      static_cast<int>(oldScaleFactor) == static_cast<int>(window.BackingScaleFactor())) {
    return;
  }
  // The character size comes first, so the observers notified next and the layout after them find
  // the new values in the window objects.
  updateCharacterSize();
  notifySubviewsOfView(window.ContentView(), appkit::kViewFrameDidChangeNotification);
  relayoutControls();
  Redraw();
}

void LMacWindowManager::WindowDidChangeOcclusionState(appkit::Window& window) {
  if (!llibWindow_ || !window.IsVisible())
    return;
  Redraw();
  // From this system version on, the views below are marked too, not just the window's own view.
  if (SystemAtLeast(11))
    RedrawSubviews(llibWindow_->GetView());
}

appkit::View* LMacWindowManager::WindowWillReturnFieldEditor(appkit::Window&,
                                                             appkit::View* client) {
  if (!client)
    return nullptr;
  // The raw pointer stays valid after the return because the client's association holds the
  // editor.
  if (auto given = client->AssociatedObjectAs<appkit::FieldEditor>(&kFieldEditorKey))
    return given.get();
  const bool pasteSendsCommand = GetCommandId(*client, &kPasteCommandKey) != kNoCommand;
  const bool comboBox = IsClass(*client, "LCocoaComboBoxImpl");
  const bool textInput =
      IsClass(*client, "LCocoaTextInputImpl") || IsClass(*client, "LCocoaTextInputPasswdImpl");
  if (!pasteSendsCommand && !comboBox && !textInput)
    return nullptr;
  LMacWindow* commandWindow = llibWindow_;
  // A plain text input may belong to a window object other than this manager's, so that one is
  // looked up and used if found. Combo boxes and clients with a paste command keep this manager's
  // window.
  if (!pasteSendsCommand && !comboBox) {
    if (LMacWindow* found = FindWindowForView(client))
      commandWindow = found;
  }
  LFieldEditorMaker* maker = LFieldEditorMaker::Installed();
  std::shared_ptr<appkit::FieldEditor> editor =
      maker ? maker->MakeFieldEditor(*client, commandWindow, pasteSendsCommand)
            : std::make_shared<appkit::FieldEditor>();
  // This association is what keeps the editor alive once the local shared pointer ends. It also
  // lets the next request return early with the same editor.
  client->SetAssociatedObject(&kFieldEditorKey, editor);
  // The class name matched, so the cast holds. A combo box that has a paste command is not handed
  // its editor.
  if (comboBox && !pasteSendsCommand)
    static_cast<LCocoaComboBoxImpl*>(client)->setFieldEditor(editor.get());
  return editor.get();
}

void LMacWindowManager::WindowWillMiniaturize(appkit::Window& window) {
  if (!llibWindow_)
    return;
  HideBubbleTip();
  // The hook runs before the miniaturise command, so the command's receiver finds the hook's work
  // done.
  llibWindow_->OnMinimize();
  if (resizable_)
    resizable_->Miniaturize(window);
}

void LMacWindowManager::WindowDidDeminiaturize(appkit::Window&) {
  if (llibWindow_)
    llibWindow_->OnRestore();
}

void LMacWindowManager::KeyStatusChanged(appkit::Window& window, bool becameKey, bool refresh) {
  HideBubbleTip();
  if (refresh && llibWindow_) {
    llibWindow_->UpdateUI();
    Redraw();
  }
  // The order is mirrored: on gaining key status the toolbar is validated before the hook, on
  // losing it after. The window object is tested again before each use because a hook may have
  // unbound it in between.
  if (becameKey) {
    if (appkit::Toolbar* toolbar = window.GetToolbar())
      toolbar->ValidateVisibleItems();
    if (llibWindow_)
      llibWindow_->OnActivate();
  } else {
    if (llibWindow_)
      llibWindow_->OnDeactivate();
    if (appkit::Toolbar* toolbar = window.GetToolbar())
      toolbar->ValidateVisibleItems();
  }
  const uint32_t command = becameKey ? didBecomeKeyCommand_ : didResignKeyCommand_;
  if (command != 0 && llibWindow_)
    SendCommandToWindow(llibWindow_, command);
  // The first responder does not change when the window gains or loses key status, so its paint
  // control has to be told here that its focus came or went.
  if (LPaintControlEvents* paintControl = FocusedPaintControl(window)) {
    if (becameKey)
      paintControl->OnFocusGained();
    else
      paintControl->OnFocusLost();
  }
}

void LMacWindowManager::WindowDidBecomeKey(appkit::Window& window) {
  // The refresh is skipped until the window object counts as shown.
  if (llibWindow_)
    KeyStatusChanged(window, true, llibWindow_->shown);
}

void LMacWindowManager::WindowDidResignKey(appkit::Window& window) {
  // A miniaturised window is not refreshed when it loses key status.
  if (llibWindow_)
    KeyStatusChanged(window, false, !window.IsMiniaturized());
  // Outside the test above: a mouse capture must not outlast the key window, even when no window
  // object is left.
  LCocoaMouseCaptureImpl::sharedMouseCapture().releaseCapture();
}

void LMacWindowManager::WindowDidEnterFullScreen(appkit::Window&) {
  std::weak_ptr<bool> alive = alive_;
  // The queued work holds a plain pointer to this manager, so the weak pointer is tested before
  // any member is touched.
  runloop::Main().Post([this, alive] {
    if (!alive.expired())
      relayoutControls();
  });
}

void LMacWindowManager::WindowWillExitFullScreen(appkit::Window&) {
  // Stays set until WindowDidExitFullScreen. Meanwhile Redraw defers its work and closeWindow
  // waits instead of toggling again.
  togglingFullScreenOut_ = true;
}

void LMacWindowManager::WindowDidExitFullScreen(appkit::Window& window) {
  // Cleared before the hook, so a redraw the hook asks for is done directly rather than put off.
  togglingFullScreenOut_ = false;
  if (llibWindow_)
    llibWindow_->OnDidExitFullScreen();
  // The first pending step is chosen now and runs on a later pass; the window object (and this
  // manager with it) may be gone by then.
  std::weak_ptr<bool> alive = alive_;
  // Held weakly, so a queued step does not keep the window alive; if the window is gone by then,
  // the step does nothing.
  std::weak_ptr<appkit::Window> native = window.weak_from_this();
  if (closeAfterFullScreen_) {
    closeAfterFullScreen_ = false;
    runloop::Main().Post([this, alive, native] {
      std::shared_ptr<appkit::Window> w = native.lock();
      if (!w)
        return;
      // A living window object closes the window its own way. Otherwise, as after closeWindow has
      // unbound it, the native window is emptied and closed here without it.
      if (!alive.expired() && llibWindow_ && llibWindow_->IsAlive()) {
        llibWindow_->Close();
      } else {
        w->SetContentView(std::make_shared<appkit::View>());
        w->Close();
      }
    });
    return;
  }
  // Only the chosen step is cleared. With both a hide and a frame pending, the window is hidden
  // now and the frame waits for the next exit from full screen.
  if (hideAfterFullScreen_) {
    hideAfterFullScreen_ = false;
    runloop::Main().Post([native] {
      if (std::shared_ptr<appkit::Window> w = native.lock())
        w->OrderOut();
    });
    return;
  }
  if (!frameAfterFullScreen_.IsEmpty()) {
    // Copied by value and reset, so the queued step needs nothing from this manager and the frame
    // is applied once.
    const gfx::Rect frame = frameAfterFullScreen_;
    frameAfterFullScreen_ = gfx::Rect();
    runloop::Main().Post([native, frame] {
      if (std::shared_ptr<appkit::Window> w = native.lock())
        w->SetFrame(frame);
    });
    return;
  }
  if (redrawAfterFullScreen_) {
    redrawAfterFullScreen_ = false;
    runloop::Main().Post([this, alive, native] {
      std::shared_ptr<appkit::Window> w = native.lock();
      // The liveness test has to stand before the members, which belong to a manager that may no
      // longer exist.
      if (w && !alive.expired() && llibWindow_ && llibWindow_->GetView() && w->IsVisible())
        llibWindow_->GetView()->SetNeedsDisplay(true);
    });
  }
}

void LMacWindowManager::WindowWillClose(appkit::Window& window) {
  // Runs first, while this manager still has its window, resize handler and observers.
  if (llibWindow_)
    llibWindow_->OnWillClose();
  resizable_ = nullptr;
  RemoveAppObservers();
  // Has to come before the window pointer is cleared below, since it does nothing without one.
  ApplyClosedPanelWorkaround();
  // The window goes; this manager may outlive it.
  window.SetDelegate(nullptr);
  if (window_ == &window)
    window_ = nullptr;
}
