#include "platform/x11/x11_input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_menu_bar.h"
#include "platform/x11/x11_modifiers.h"
#include "platform/x11/x11_presenter.h"
#include "platform/x11/x11_window.h"

namespace appkit {
namespace {

// The frame after the resize corner (bottom right) moved by dx, dy points (dy downwards).
gfx::Rect ResizedFromBottomRight(const gfx::Rect& start, double dx, double dy) {
  const double width = std::max(1.0, start.Width() + dx);
  const double height = std::max(1.0, start.Height() + dy);
  return gfx::Rect(start.X(), start.MaxY() - height, width, height);
}

// X numbers keys as the Linux input-event code plus 8.
constexpr int kX11KeycodeOffset = 8;
// The key code of a press that types text from a key without a virtual key code: a spare keycode
// that a program mapped to a character for a moment, as xdotool does for characters the layout
// lacks. No key-code table holds it.
constexpr uint16_t kKeyCodeWithoutPosition = 0xFFFF;
// Core pointer buttons.
constexpr unsigned kButtonLeft = 1;
constexpr unsigned kButtonMiddle = 2;
constexpr unsigned kButtonRight = 3;
constexpr unsigned kWheelUp = 4;
constexpr unsigned kWheelDown = 5;
constexpr unsigned kWheelLeft = 6;
constexpr unsigned kWheelRight = 7;
// One wheel step is one line.
constexpr double kWheelStepLines = 1;
// Two presses this close (device pixels) and within the double-click interval count as one
// multiple click.
constexpr double kClickSlopPixels = 4;
// The square at a resizable window's bottom-right corner that sizes it, in points.
constexpr double kResizeCornerPt = 12;
// _NET_WM_MOVERESIZE directions and the source of a normal application.
constexpr long kMoveResizeSizeBottomRight = 4;
constexpr long kMoveResizeMove = 8;
constexpr long kSourceApplication = 1;

int64_t InputNowMs() {
  return runloop::Main().NowMs();
}

// The flag that a modifier key holds.
uint64_t FlagOfModifierKey(uint16_t keyCode) {
  switch (keyCode) {
    case kKeyShift:
    case kKeyRightShift:
      return kShiftModifier;
    case kKeyControl:
    case kKeyRightControl:
      return kControlModifier;
    case kKeyOption:
    case kKeyRightOption:
      return kOptionModifier;
    case kKeyCommand:
    case kKeyRightCommand:
      return kCommandModifier;
    case kKeyCapsLock:
      return kCapsLockModifier;
    case kKeyFunction:
      return kFunctionModifier;
    default:
      return 0;
  }
}

}  // namespace

X11Input::X11Input(X11Presenter& presenter)
    : presenter_(presenter), textInput_(presenter.Connection()) {}

void X11Input::Forget(const X11Window& window) {
  textInput_.Forget(window.XId());
  if (dragWindow_ == window.XId()) {
    drag_ = Drag::kNone;
    dragWindow_ = 0;
  }
  if (lastPressWindow_ == window.XId())
    lastPressWindow_ = 0;
}

void X11Input::PostMouse(X11Window& window,
                         int type,
                         double x,
                         double y,
                         unsigned state,
                         int clicks) {
  const EventType eventType = static_cast<EventType>(type);
  const uint64_t flags = ModifierFlagsFromX11State(state, presenter_.Keyboard().Masks());
  const bool down =
      eventType == EventType::kLeftMouseDown || eventType == EventType::kRightMouseDown ||
      eventType == EventType::kOtherMouseDown || eventType == EventType::kLeftMouseDragged ||
      eventType == EventType::kRightMouseDragged || eventType == EventType::kOtherMouseDragged;
  Application::Shared().PostEvent(Event::MouseEvent(eventType, window.BasePointFromPixels(x, y),
                                                    flags, InputNowMs(), &window.Model(), clicks,
                                                    down ? 1.0f : 0.0f));
}

bool X11Input::BeginWindowDrag(X11Window& window, const XButtonEvent& event, TitleBarPart part) {
  X11Connection& c = presenter_.Connection();
  Window& model = window.Model();
  const bool resize = part == TitleBarPart::kNone;
  if (!resize && !model.IsMovable())
    return false;
  if (c.WindowManagerSupports("_NET_WM_MOVERESIZE")) {
    // The window manager moves it (snapping, edges, its own rules); it needs the pointer.
    XUngrabPointer(c.XDisplay(), event.time);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window.XId();
    message.xclient.message_type = c.GetAtom("_NET_WM_MOVERESIZE");
    message.xclient.format = 32;
    message.xclient.data.l[0] = event.x_root;
    message.xclient.data.l[1] = event.y_root;
    message.xclient.data.l[2] = resize ? kMoveResizeSizeBottomRight : kMoveResizeMove;
    message.xclient.data.l[3] = static_cast<long>(event.button);
    message.xclient.data.l[4] = kSourceApplication;
    XSendEvent(c.XDisplay(), c.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &message);
    return true;
  }
  drag_ = resize ? Drag::kResize : Drag::kMove;
  dragWindow_ = window.XId();
  dragStartRoot_ = gfx::Point{double(event.x_root), double(event.y_root)};
  dragStartFrame_ = model.Frame();
  return true;
}

void X11Input::HandleButton(X11Window& window, const XButtonEvent& event) {
  Window& model = window.Model();
  const bool press = event.type == ButtonPress;
  const unsigned button = event.button;

  if (button >= kWheelUp && button <= kWheelRight) {
    if (!press)
      return;
    double dx = 0, dy = 0;
    if (button == kWheelUp)
      dy = kWheelStepLines;
    else if (button == kWheelDown)
      dy = -kWheelStepLines;
    else if (button == kWheelLeft)
      dx = kWheelStepLines;
    else
      dx = -kWheelStepLines;
    const uint64_t flags = ModifierFlagsFromX11State(event.state, presenter_.Keyboard().Masks());
    Application::Shared().PostEvent(Event::ScrollWheelEvent(
        window.BasePointFromPixels(event.x, event.y), flags, InputNowMs(), &model, dx, dy, false));
    return;
  }
  if (button != kButtonLeft && button != kButtonMiddle && button != kButtonRight)
    return;
  // Without a window manager nothing gives a clicked window the keyboard: a press in one of ours
  // while none of them holds the focus takes it for the window (the modal window, when one runs),
  // as a window manager's click-to-focus would.
  if (press && !presenter_.HoldsFocus() && !presenter_.Connection().HasWindowManager()) {
    X11Window* target = &window;
    if (const Window* modal = Application::Shared().ModalWindow()) {
      if (X11Window* shown = presenter_.ForXWindow(presenter_.XWindowOf(*modal)))
        target = shown;
    }
    if (target->IsMappedOnScreen())
      target->RequestFocus();
  }

  // Our own frame: title bar and resize corner.
  const double scale = window.Scale();
  if (press && button == kButtonLeft && drag_ == Drag::kNone) {
    const gfx::Point inTitle{event.x / scale, event.y / scale};
    const int barTop = window.TitleBarPixels();
    // A menu being tracked takes every press of the program, and a press outside its windows
    // closes it; a press on the frame reaches no event of the model, so it closes the menu here.
    MenuTracker* tracker = MenuTracker::Current();
    if (event.y >= barTop && event.y < barTop + window.MenuBarPixels()) {
      const int item =
          X11MenuBar::HitTest(model, gfx::Point{event.x / scale, (event.y - barTop) / scale});
      // A title of the strip then opens its menu as usual, once the tracking has ended; the title
      // of the menu that was open only closes it.
      const bool sameMenu = tracker && item != -1 && X11MenuBar::IsMenuOf(*tracker, item);
      if (tracker)
        tracker->Cancel();
      if (item != -1 && !sameMenu)
        X11MenuBar::OpenItem(model, item);
      return;
    }
    const TitleBarPart part = X11TitleBar::HitTest(model, inTitle);
    if (tracker && part != TitleBarPart::kNone) {
      tracker->Cancel();  // and nothing more: no drag, no button of the title bar
      return;
    }
    if (part == TitleBarPart::kBar) {
      const bool doubleClick =
          lastPressWindow_ == window.XId() && lastPressButton_ == button &&
          event.time - lastPressTime_ <= static_cast<Time>(kDoubleClickIntervalMs);
      lastPressWindow_ = window.XId();
      lastPressButton_ = button;
      lastPressTime_ = event.time;
      if (doubleClick && (model.StyleMask() & kWindowStyleResizable)) {
        lastPressWindow_ = 0;
        model.Zoom();
        return;
      }
      BeginWindowDrag(window, event, part);
      return;
    }
    if (part != TitleBarPart::kNone) {
      drag_ = Drag::kTitleButton;
      dragWindow_ = window.XId();
      pressedPart_ = part;
      return;
    }
    const gfx::Point base = window.BasePointFromPixels(event.x, event.y);
    if (!tracker && (model.StyleMask() & kWindowStyleResizable) && !model.IsInFullScreen() &&
        base.x >= model.ContentRect().Width() - kResizeCornerPt && base.y <= kResizeCornerPt &&
        base.y > 0) {
      BeginWindowDrag(window, event, TitleBarPart::kNone);
      return;
    }
  }
  if (drag_ != Drag::kNone) {
    if (!press && button == kButtonLeft) {
      if (drag_ == Drag::kTitleButton && dragWindow_ == window.XId() &&
          X11TitleBar::HitTest(model, gfx::Point{event.x / scale, event.y / scale}) ==
              pressedPart_) {
        drag_ = Drag::kNone;
        dragWindow_ = 0;
        if (pressedPart_ == TitleBarPart::kClose)
          model.PerformClose();
        else if (pressedPart_ == TitleBarPart::kMiniaturize)
          model.Miniaturize();
        else if (pressedPart_ == TitleBarPart::kZoom)
          model.Zoom();
        return;
      }
      drag_ = Drag::kNone;
      dragWindow_ = 0;
    }
    return;
  }

  EventType type;
  if (button == kButtonLeft)
    type = press ? EventType::kLeftMouseDown : EventType::kLeftMouseUp;
  else if (button == kButtonRight)
    type = press ? EventType::kRightMouseDown : EventType::kRightMouseUp;
  else
    type = press ? EventType::kOtherMouseDown : EventType::kOtherMouseUp;
  if (press) {
    const bool sameClick =
        lastPressWindow_ == window.XId() && lastPressButton_ == button &&
        event.time - lastPressTime_ <= static_cast<Time>(kDoubleClickIntervalMs) &&
        std::abs(event.x_root - lastPressRoot_.x) <= kClickSlopPixels &&
        std::abs(event.y_root - lastPressRoot_.y) <= kClickSlopPixels;
    clickCount_ = sameClick ? clickCount_ + 1 : 1;
    lastPressWindow_ = window.XId();
    lastPressButton_ = button;
    lastPressTime_ = event.time;
    lastPressRoot_ = gfx::Point{double(event.x_root), double(event.y_root)};
  }
  PostMouse(window, static_cast<int>(type), event.x, event.y, event.state,
            clickCount_ > 0 ? clickCount_ : 1);
}

void X11Input::HandleMotion(X11Window& window, const XMotionEvent& event) {
  Window& model = window.Model();
  if (drag_ == Drag::kMove || drag_ == Drag::kResize) {
    if (dragWindow_ != window.XId())
      return;
    const double scale = window.Scale();
    const double dx = (event.x_root - dragStartRoot_.x) / scale;
    const double dy = (event.y_root - dragStartRoot_.y) / scale;
    if (drag_ == Drag::kMove)
      model.SetFrameOrigin(gfx::Point{dragStartFrame_.X() + dx, dragStartFrame_.Y() - dy});
    else
      model.UserResize(ResizedFromBottomRight(dragStartFrame_, dx, dy));
    return;
  }
  if (drag_ == Drag::kTitleButton)
    return;
  EventType type = EventType::kMouseMoved;
  if (event.state & Button1Mask)
    type = EventType::kLeftMouseDragged;
  else if (event.state & Button3Mask)
    type = EventType::kRightMouseDragged;
  else if (event.state & Button2Mask)
    type = EventType::kOtherMouseDragged;
  PostMouse(window, static_cast<int>(type), event.x, event.y, event.state,
            type == EventType::kMouseMoved ? 0 : 1);
}

void X11Input::HandleCrossing(X11Window& window, const XCrossingEvent& event) {
  if (event.mode != NotifyNormal || event.detail == NotifyInferior)
    return;
  if (event.type == EnterNotify) {
    // The model's tracking areas see the pointer come in at once, not at its next move.
    if (!(event.state & (Button1Mask | Button2Mask | Button3Mask)))
      PostMouse(window, static_cast<int>(EventType::kMouseMoved), event.x, event.y, event.state, 0);
    return;
  }
  // A move that belongs to no window makes the model's tracking areas see the pointer leave.
  const uint64_t flags = ModifierFlagsFromX11State(event.state, presenter_.Keyboard().Masks());
  const gfx::Point screenPoint = presenter_.Screens().ScreenPointFromRootPixels(
      gfx::Point{double(event.x_root), double(event.y_root)});
  Application::Shared().PostEvent(Event::MouseEvent(EventType::kMouseMoved, screenPoint, flags,
                                                    InputNowMs(), nullptr, 0, 0.0f));
}

void X11Input::HandleKey(X11Window& window, const XKeyEvent& event) {
  const int keyCode = KeyCodeForEvdevCode(static_cast<int>(event.keycode) - kX11KeycodeOffset);
  const bool press = event.type == KeyPress;
  uint16_t code = keyCode < 0 ? kKeyCodeWithoutPosition : static_cast<uint16_t>(keyCode);
  uint64_t flags = ModifierFlagsFromX11State(event.state, presenter_.Keyboard().Masks());
  Window* model = &window.Model();
  if (menuKeys_.HandleKey(*model, event, presenter_.Keyboard().Masks()))
    return;

  // A modifier's place that the keymap gives another key (Compose on Right Alt or Caps Lock) is
  // that key.
  const bool modifier = keyCode >= 0 && IsModifierKeyCode(code);
  if (modifier && X11TextInput::IsModifierKeyNow(event)) {
    // The state of a key event is the one before it: the flags after it are worked out here.
    const uint64_t flag = FlagOfModifierKey(code);
    if (flag == kCapsLockModifier) {
      if (!press)
        return;
      flags ^= kCapsLockModifier;
    } else if (press) {
      flags |= flag;
    } else {
      flags &= ~flag;
    }
    if (press)
      keysDown_.insert(event.keycode);
    else
      keysDown_.erase(event.keycode);
    Application::Shared().PostEvent(
        MakeKeyEvent(EventType::kFlagsChanged, model, code, flags, false));
    return;
  }
  // A key without a virtual key code of its own (media keys, a spare keycode, a modifier's place)
  // counts only for the text it types.
  const bool textOnly = keyCode < 0 || modifier;
  if (textOnly)
    code = kKeyCodeWithoutPosition;
  if (press) {
    // With detectable auto-repeat a held key sends presses only: each after the first repeats. An
    // input method's hand-over of text is no key.
    const bool repeat = !X11InputMethod::IsCommit(event) && !keysDown_.insert(event.keycode).second;
    const X11TypedText typed = textInput_.ForPress(event, presenter_.Keyboard().Masks());
    using Kind = X11TypedText::Kind;
    if (typed.kind == Kind::kComposition || (textOnly && typed.kind != Kind::kText))
      return;
    Event down = MakeKeyEvent(EventType::kKeyDown, model, code, flags, repeat);
    if (typed.kind != Kind::kKeyCharacters) {
      down =
          Event::KeyEvent(EventType::kKeyDown, down.LocationInWindow(), flags, down.TimestampMs(),
                          model, typed.text, down.CharactersIgnoringModifiers(), repeat, code);
    }
    Application::Shared().PostEvent(down);
  } else {
    keysDown_.erase(event.keycode);
    if (!textOnly)
      Application::Shared().PostEvent(MakeKeyEvent(EventType::kKeyUp, model, code, flags, false));
  }
}

}  // namespace appkit
