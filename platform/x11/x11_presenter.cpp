#include "platform/x11/x11_presenter.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"
#include "platform/appkit/window_constants.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_modifiers.h"
#include "platform/x11/x11_stacking.h"

namespace appkit {
namespace {

X11Presenter* running = nullptr;

}  // namespace

bool X11Presenter::Start() {
  APPKIT_CHECK_MAIN_THREAD();
  if (running)
    return true;
  const char* display = getenv("DISPLAY");
  if (!display || !*display)
    return false;
  // Lives as long as the process: windows, the pasteboard and hot keys may use it until exit.
  auto* presenter = new X11Presenter();
  if (!presenter->Connect()) {
    delete presenter;
    return false;
  }
  running = presenter;
  return true;
}

X11Presenter* X11Presenter::Shared() {
  return running;
}

bool X11Presenter::Connect() {
  connection_ = X11Connection::Open(nullptr);
  if (!connection_)
    return false;
  X11Connection::SetMain(connection_.get());
  connection_->AttachToMainLoop();
  screens_ = std::make_unique<X11Screens>(*connection_);
  keyboard_ = std::make_unique<X11Keyboard>(*connection_);
  cursors_ = std::make_unique<X11Cursors>(*connection_);
  clipboard_ = std::make_unique<X11Clipboard>(*connection_, DisplayString(connection_->XDisplay()));
  input_ = std::make_unique<X11Input>(*this);
  connection_->AddEventHandler([this](XEvent& event) { return HandleEvent(event); });
  screens_->Start();
  keyboard_->Start();
  clipboard_->Start();
  dnd_ = std::make_unique<X11Dnd>(*this);
  dnd_->Start();
  Presenter::Install(this);
  // Windows that exist already are shown from now on.
  for (Window* window : Application::Shared().Windows())
    WindowChanged(*window, WindowChange::kOrder);
  return true;
}

::Window X11Presenter::XWindowOf(const Window& window) const {
  const X11Window* x = ForModel(window);
  return x ? x->XId() : 0;
}

X11Window* X11Presenter::ForModel(const Window& window) const {
  auto it = windows_.find(window.WindowNumber());
  return it == windows_.end() ? nullptr : it->second.get();
}

X11Window* X11Presenter::ForXWindow(::Window xid) const {
  auto it = byXId_.find(xid);
  return it == byXId_.end() ? nullptr : it->second;
}

void X11Presenter::Register(X11Window& window) {
  byXId_[window.XId()] = &window;
  if (dnd_)
    dnd_->WindowCreated(window.XId());
  restackWanted_ = true;
}

void X11Presenter::Unregister(X11Window& window) {
  WindowLeavesScreen(window);
  GrabWindowUnviewable(window.XId());
  byXId_.erase(window.XId());
  input_->Forget(window);
  if (focused_ == window.XId())
    focused_ = 0;
  std::erase(stacked_, window.XId());
}

void X11Presenter::WindowLeavesScreen(const X11Window& window) {
  // A window that leaves before its FocusIn is handled (a progress window that shows and goes at
  // once) took the focus all the same, and the server sends it back to the root.
  const ::Window xid = window.XId();
  if (xid == 0 || (xid != focused_ && xid != focusRequested_))
    return;
  focusPassesOn_ = true;
  if (xid == focusRequested_)
    focusRequested_ = 0;
}

void X11Presenter::WindowChanged(Window& window, WindowChange change) {
  std::unique_ptr<X11Window>& slot = windows_[window.WindowNumber()];
  if (!slot)
    slot = std::make_unique<X11Window>(*this, window);
  switch (change) {
    case WindowChange::kContent:
      slot->AddContentDamage(window.LastDisplayedPixels(), window.LastDisplayOpaque());
      break;
    case WindowChange::kKey:
      slot->WantFocus();
      // Both title bars show the change of key window.
      for (auto& [number, other] : windows_)
        other->MarkTitleBarChanged();
      break;
    case WindowChange::kTitle:
      slot->MarkTitleBarChanged();
      break;
    case WindowChange::kStyle:
      slot->MarkTitleBarChanged();
      slot->MarkContentChanged();
      break;
    case WindowChange::kOrder:
    case WindowChange::kLevel:
    case WindowChange::kParent:
      restackWanted_ = true;
      break;
    case WindowChange::kFrame:
      break;
  }
  ScheduleSync();
}

void X11Presenter::WindowDestroyed(Window& window) {
  auto it = windows_.find(window.WindowNumber());
  if (it != windows_.end())
    windows_.erase(it);  // its X window goes with it
}

void X11Presenter::CursorChanged() {
  Display* display = connection_->XDisplay();
  const ::Cursor cursor = cursors_->CurrentCursor();
  for (const auto& [xid, window] : byXId_)
    XDefineCursor(display, xid, cursor);
  cursors_->ApplyHidden();
}

bool X11Presenter::QueryModifierFlags(uint64_t* flags) {
  *flags = keyboard_->QueryModifierFlags();
  return true;
}

bool X11Presenter::QueryMouseLocation(gfx::Point* screenPoint) {
  ::Window root, child;
  int rootX, rootY, x, y;
  unsigned mask;
  if (!XQueryPointer(connection_->XDisplay(), connection_->Root(), &root, &child, &rootX, &rootY,
                     &x, &y, &mask))
    return false;
  *screenPoint = screens_->ScreenPointFromRootPixels(gfx::Point{double(rootX), double(rootY)});
  return true;
}

void X11Presenter::GrabPointerForGlobalEvents(Window* window) {
  grabWanted_ = window ? window->WindowNumber() : 0;
  UpdatePointerGrab();
}

void X11Presenter::UpdatePointerGrab() {
  Display* display = connection_->XDisplay();
  const Window* model = grabWanted_ ? Application::Shared().WindowWithNumber(grabWanted_) : nullptr;
  const ::Window want = model ? XWindowOf(*model) : 0;
  if (grabbed_ && grabbed_ != want) {
    XUngrabPointer(display, CurrentTime);
    XFlush(display);
    grabbed_ = 0;
    outsidePressHeld_ = false;
  }
  if (!want || grabbed_)
    return;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, want, &attributes) || attributes.map_state != IsViewable)
    return;  // tried again once the window is mapped
  // Owner events: our own windows keep getting their events as they are; the rest come to the
  // grab window.
  constexpr unsigned kGrabMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  if (XGrabPointer(display, want, True, kGrabMask, GrabModeAsync, GrabModeAsync, None, None,
                   CurrentTime) == GrabSuccess) {
    grabbed_ = want;
  }
  XFlush(display);
}

void X11Presenter::GrabKeyboardForMenu(Window* window) {
  keyboardGrabWanted_ = window ? window->WindowNumber() : 0;
  UpdateKeyboardGrab();
}

namespace {
constexpr int64_t kKeyboardGrabRetryMs = 50;
}  // namespace

void X11Presenter::UpdateKeyboardGrab() {
  Display* display = connection_->XDisplay();
  const Window* model =
      keyboardGrabWanted_ ? Application::Shared().WindowWithNumber(keyboardGrabWanted_) : nullptr;
  const ::Window want = model ? XWindowOf(*model) : 0;
  if (keyboardGrabbed_ && keyboardGrabbed_ != want) {
    XUngrabKeyboard(display, CurrentTime);
    XFlush(display);
    keyboardGrabbed_ = 0;
  }
  if (!want || keyboardGrabbed_)
    return;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, want, &attributes) || attributes.map_state != IsViewable)
    return;  // tried again once the window is mapped
  // Not owner events: every key comes to the grab window, ours or another client's focus alike.
  if (XGrabKeyboard(display, want, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess)
    keyboardGrabbed_ = want;
  XFlush(display);
  // Another client (a window manager between two of its own steps) may hold the keyboard for a
  // moment: the grab is asked for again until it is taken or no longer wanted.
  if (!keyboardGrabbed_ && !keyboardGrabRetrying_) {
    keyboardGrabRetrying_ = true;
    std::weak_ptr<bool> alive = alive_;
    runloop::Main().PostDelayed(kKeyboardGrabRetryMs, [this, alive] {
      if (alive.expired())
        return;
      keyboardGrabRetrying_ = false;
      if (keyboardGrabWanted_ && !keyboardGrabbed_)
        UpdateKeyboardGrab();
    });
  }
}

void X11Presenter::GrabWindowUnviewable(::Window xid) {
  // The server ends a grab whose window is no longer viewable; the grab is taken again once the
  // window is mapped (HandleEvent, SyncAll) while it is still wanted.
  if (xid == grabbed_) {
    grabbed_ = 0;
    outsidePressHeld_ = false;
  }
  if (xid == keyboardGrabbed_)
    keyboardGrabbed_ = 0;
}

void X11Presenter::KeyboardGrabEnded(const X11Window& window) {
  if (window.XId() != keyboardGrabbed_)
    return;
  // The server tells of every end of our keyboard grab, whatever ended it: taken again at once
  // while it is wanted. A report that comes late, after the grab was taken again, only asks the
  // server once more for a grab this client holds already.
  keyboardGrabbed_ = 0;
  if (keyboardGrabWanted_)
    UpdateKeyboardGrab();
}

bool X11Presenter::HandleOutsidePointer(const XEvent& event) {
  const bool button = event.type == ButtonPress || event.type == ButtonRelease;
  if (!button && event.type != MotionNotify)
    return false;
  const int rootX = button ? event.xbutton.x_root : event.xmotion.x_root;
  const int rootY = button ? event.xbutton.y_root : event.xmotion.y_root;
  // Whichever window is under the pointer, down to the deepest: one of ours or not.
  Display* display = connection_->XDisplay();
  ::Window at = connection_->Root();
  for (int depth = 0; at && depth < 32; ++depth) {
    if (ForXWindow(at))
      return false;
    ::Window child = 0;
    int x, y;
    if (!XTranslateCoordinates(display, connection_->Root(), at, rootX, rootY, &x, &y, &child))
      break;
    at = child;
  }
  if (event.type == MotionNotify)
    return outsidePressHeld_;
  if (event.type == ButtonRelease) {
    const bool swallow = outsidePressHeld_;
    outsidePressHeld_ = false;
    return swallow;
  }
  EventType type;
  if (event.xbutton.button == Button1)
    type = EventType::kLeftMouseDown;
  else if (event.xbutton.button == Button3)
    type = EventType::kRightMouseDown;
  else if (event.xbutton.button == Button2)
    type = EventType::kOtherMouseDown;
  else
    return true;  // the wheel of another application
  outsidePressHeld_ = true;
  const gfx::Point screenPoint =
      screens_->ScreenPointFromRootPixels(gfx::Point{double(rootX), double(rootY)});
  const uint64_t flags = ModifierFlagsFromX11State(event.xbutton.state, keyboard_->Masks());
  Application::Shared().DispatchGlobalEvent(
      Event::MouseEvent(type, screenPoint, flags, runloop::Main().NowMs(), nullptr, 1, 1.0f));
  return true;
}

void X11Presenter::ScheduleSync() {
  if (syncPosted_)
    return;
  syncPosted_ = true;
  runloop::Main().Post([this] {
    syncPosted_ = false;
    SyncAll();
  });
}

void X11Presenter::SyncAll() {
  // Parents first, so that a child's WM_TRANSIENT_FOR can name its parent's X window.
  std::vector<std::pair<int, X11Window*>> order;
  for (Window* window : Application::Shared().Windows()) {
    X11Window* x = ForModel(*window);
    if (!x)
      continue;
    int depth = 0;
    for (Window* p = window->ParentWindow(); p; p = p->ParentWindow())
      ++depth;
    order.emplace_back(depth, x);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Closed windows are no longer listed by the application; their X windows go too.
  for (auto& [number, window] : windows_)
    if (window->Model().IsClosed())
      window->Sync();
  for (const auto& [depth, window] : order)
    window->Sync();
  if (restackWanted_) {
    restackWanted_ = false;
    Restack();
  }
  if (activateWanted_) {
    X11Window* window = windows_.count(activateWanted_) ? windows_[activateWanted_].get() : nullptr;
    activateWanted_ = 0;
    // A window just shown again asks for the focus itself once it is on the screen.
    if (window && window->IsMappedOnScreen())
      window->RequestFocus(/*forTheUser=*/true);
  }
  if (grabWanted_ && !grabbed_)
    UpdatePointerGrab();
  if (keyboardGrabWanted_ && !keyboardGrabbed_)
    UpdateKeyboardGrab();
}

void X11Presenter::RaiseAndActivate(Window& window) {
  // The next pass restacks our windows as if for the first time, which raises the front one
  // above whatever covers it, and then activates the window.
  stacked_.clear();
  restackWanted_ = true;
  activateWanted_ = window.WindowNumber();
  ScheduleSync();
}

void X11Presenter::Restack() {
  std::vector<::Window> stack;
  std::vector<bool> normalLevel;
  for (Window* window : Application::Shared().OrderedWindows()) {
    ::Window xid = XWindowOf(*window);
    if (xid) {
      stack.push_back(xid);
      normalLevel.push_back(window->Level() <= kNormalWindowLevel);
    }
  }
  if (stack.empty() || stack == stacked_)
    return;
  Display* display = connection_->XDisplay();
  // Our first window of the normal level goes below another client's window that asks to stay
  // above ours (x11_stacking.h), whatever of ours stands above that level (a tip, a menu, a
  // dialog) and however it came on top (a new window maps above all others).
  const auto firstNormal = std::find(normalLevel.begin(), normalLevel.end(), true);
  const size_t firstNormalIndex = static_cast<size_t>(firstNormal - normalLevel.begin());
  const ::Window keptAbove =
      firstNormal == normalLevel.end()
          ? 0
          : OtherClientsWindowKeptAbove(
                *connection_, [this](::Window window) { return ForXWindow(window) != nullptr; });
  XWindowChanges below{};
  below.stack_mode = Below;
  if (keptAbove) {
    below.sibling = keptAbove;
    XConfigureWindow(display, stack[firstNormalIndex], CWSibling | CWStackMode, &below);
  }
  // The front window goes above every other client's; ours keep the model's order below it.
  if ((firstNormalIndex != 0 || !keptAbove) &&
      (stacked_.empty() || stack.front() != stacked_.front()))
    XRaiseWindow(display, stack.front());
  // Each window goes below the one before it. A window manager that puts windows into frames of
  // its own leaves them no longer siblings of each other (nor of a window it has not framed yet),
  // and a stacking request relative to a window that is no sibling fails (BadMatch):
  // XReconfigureWMWindow then asks the window manager instead, as a window manager expects to be
  // asked, and the refusal is not reported.
  for (size_t i = 1; i < stack.size(); ++i) {
    if (keptAbove && i == firstNormalIndex)
      continue;
    below.sibling = stack[i - 1];
    (void)XReconfigureWMWindow(display, stack[i], connection_->ScreenNumber(),
                               CWSibling | CWStackMode, &below);
  }
  stacked_ = std::move(stack);
}

void X11Presenter::BringModalWindowBack() {
  const Window* modal = Application::Shared().ModalWindow();
  X11Window* shown = modal ? ForModel(*modal) : nullptr;
  if (!shown || !shown->IsMappedOnScreen())
    return;
  // What the server stacks may differ from what was last asked: the whole order is asked again.
  stacked_.clear();
  restackWanted_ = true;
  ScheduleSync();
  if (modal->IsKeyWindow())
    shown->RequestFocus();
}

bool X11Presenter::HandleEvent(XEvent& event) {
  X11Window* window = ForXWindow(event.xany.window);
  if (!window)
    return false;
  if (grabbed_ && event.xany.window == grabbed_ && HandleOutsidePointer(event))
    return true;
  if (event.type == UnmapNotify && event.xunmap.window == event.xunmap.event)
    GrabWindowUnviewable(event.xunmap.window);
  if (event.type == MapNotify && grabWanted_ && !grabbed_)
    UpdatePointerGrab();
  if (event.type == MapNotify && keyboardGrabWanted_ && !keyboardGrabbed_)
    UpdateKeyboardGrab();
  if (event.type != KeyPress && event.type != KeyRelease)
    input_->NoteEvent(event);
  switch (event.type) {
    case ButtonPress:
      if (Application::Shared().IsBlockedByModal(window->Model()))
        BringModalWindowBack();
      input_->HandleButton(*window, event.xbutton);
      // Without a window manager nothing raises a clicked window above another client's that
      // covers it: the whole order is asked again, which raises our front window.
      if (!connection_->HasWindowManager()) {
        stacked_.clear();
        restackWanted_ = true;
        ScheduleSync();
      }
      return true;
    case ButtonRelease:
      input_->HandleButton(*window, event.xbutton);
      return true;
    case MotionNotify:
      input_->HandleMotion(*window, event.xmotion);
      return true;
    case EnterNotify:
    case LeaveNotify:
      input_->HandleCrossing(*window, event.xcrossing);
      return true;
    case KeyPress:
      input_->HandleKey(*window, event.xkey);
      return true;
    case KeyRelease:
      input_->HandleKey(*window, event.xkey);
      // The hot keys see releases too: a menu's keyboard grab may have brought a held hot key's
      // release here, and it still ends that key.
      return false;
    case FocusIn:
    case FocusOut:
      HandleFocus(*window, event.xfocus);
      return true;
    default:
      return window->HandleEvent(event);
  }
}

void X11Presenter::HandleFocus(X11Window& window, const XFocusChangeEvent& event) {
  // Keyboard grabs (a hot key held, a menu of another client) move no focus.
  if (event.mode == NotifyGrab || event.mode == NotifyUngrab) {
    if (event.type == FocusOut && event.mode == NotifyUngrab)
      KeyboardGrabEnded(window);
    return;
  }
  if (event.detail == NotifyPointer || event.detail == NotifyInferior)
    return;
  input_->ForgetKeys();
  if (event.type == FocusIn) {
    focused_ = window.XId();
    if (focused_ == focusRequested_)
      focusRequested_ = 0;
    Application& app = Application::Shared();
    if (!app.IsActive())
      app.Activate();
    Window& model = window.Model();
    // A FocusIn read after its window was ordered out is late: the FocusOut of the leaving follows,
    // and the focus it sends back to the root still passes on to our key window.
    if (!model.IsVisible())
      return;
    focusPassesOn_ = false;
    // The key moved on to a window that asks for the focus once it shows: this FocusIn answers
    // an older request and leaves the key where it is.
    if (KeyWindowWaitsForTheFocus(model))
      return;
    if (!model.IsKeyWindow() && model.CanBecomeKeyWindow())
      model.MakeKeyWindow();
    if (!model.IsMainWindow() && model.CanBecomeMainWindow())
      model.MakeMainWindow();
    return;
  }
  if (focused_ == window.XId())
    focused_ = 0;
  // Focus that moves between two of our windows leaves one and enters the other in the same
  // batch of events: decide once those are handled.
  if (focusCheckPosted_)
    return;
  focusCheckPosted_ = true;
  runloop::Main().Post([this] {
    focusCheckPosted_ = false;
    CheckFocusLeft();
  });
}

bool X11Presenter::KeyWindowWaitsForTheFocus(const Window& focused) const {
  const Window* key = Application::Shared().KeyWindow();
  if (!key || key == &focused || !key->IsVisible())
    return false;
  const X11Window* x = ForModel(*key);
  return x && x->WaitsToAskForFocus();
}

void X11Presenter::CheckFocusLeft() {
  connection_->DispatchPendingEvents();
  if (focused_)
    return;
  ::Window focus;
  int revert;
  XGetInputFocus(connection_->XDisplay(), &focus, &revert);
  if (ForXWindow(focus))
    return;
  // The server sends the focus of a window that leaves the screen back to the root (a window
  // manager may too). Nobody else took it: it passes on to our key window, and the application
  // stays active, so the next window that becomes key (a message box) gets the keyboard too.
  const bool passesOn = focusPassesOn_;
  focusPassesOn_ = false;
  if (passesOn && (focus == None || focus == PointerRoot || focus == connection_->Root())) {
    if (const Window* key = Application::Shared().KeyWindow()) {
      X11Window* shown = ForModel(*key);
      if (shown && shown->IsMappedOnScreen())
        shown->RequestFocus();
    }
    return;
  }
  Application::Shared().Deactivate();
}

}  // namespace appkit
