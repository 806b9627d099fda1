/*
 * Makes synthetic mouse, wheel and key events and posts them to the shared application. Mouse
 * functions turn a button into an event type and pass through one common helper; key functions
 * build their event in MakeKeyEvent, which works out the characters the key would produce. Every
 * event is stamped with the main run loop's time. Nothing here remembers pressed buttons or held
 * modifiers, so the caller has to post presses, drags and releases in a sensible order and pass
 * matching flags.
 */
#include "platform/appkit/event_injection.h"

#include <iterator>

#include "platform/appkit/application.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/utf8.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

// Uses the run loop's clock and not the system's, so events carry virtual time when a test has
// switched to it.
int64_t Now() {
  return runloop::Main().NowMs();
}

// Has no default case, so compilers that check enum switches can point out a newly added button.
// Left leaves the switch and takes the final return, as in the two functions below.
EventType DownType(MouseButton button) {
  switch (button) {
    case MouseButton::kRight:
      return EventType::kRightMouseDown;
    case MouseButton::kOther:
      return EventType::kOtherMouseDown;
    case MouseButton::kLeft:
      break;
  }
  return EventType::kLeftMouseDown;
}

EventType UpType(MouseButton button) {
  switch (button) {
    case MouseButton::kRight:
      return EventType::kRightMouseUp;
    case MouseButton::kOther:
      return EventType::kOtherMouseUp;
    case MouseButton::kLeft:
      break;
  }
  return EventType::kLeftMouseUp;
}

EventType DragType(MouseButton button) {
  switch (button) {
    case MouseButton::kRight:
      return EventType::kRightMouseDragged;
    case MouseButton::kOther:
      return EventType::kOtherMouseDragged;
    case MouseButton::kLeft:
      break;
  }
  return EventType::kLeftMouseDragged;
}

// The character a key without a printable character puts in an event; 0 for the others.
char32_t SpecialCharacter(uint16_t keyCode) {
  // The position in this table matters, not the key code's value: kKeyF5 is at index 4 and gives
  // 0xF704 + 4 = 0xF708. Keep the keys in order and without gaps when extending it.
  static constexpr uint16_t kFunctionKeys[] = {
      kKeyF1,  kKeyF2,  kKeyF3,  kKeyF4,  kKeyF5,  kKeyF6,  kKeyF7,  kKeyF8,  kKeyF9,  kKeyF10,
      kKeyF11, kKeyF12, kKeyF13, kKeyF14, kKeyF15, kKeyF16, kKeyF17, kKeyF18, kKeyF19, kKeyF20};
  for (size_t i = 0; i < std::size(kFunctionKeys); ++i)
    if (kFunctionKeys[i] == keyCode)
      return kF1FunctionKey + static_cast<char32_t>(i);
  switch (keyCode) {
    case kKeyUpArrow:
      return kUpArrowFunctionKey;
    case kKeyDownArrow:
      return kDownArrowFunctionKey;
    case kKeyLeftArrow:
      return kLeftArrowFunctionKey;
    case kKeyRightArrow:
      return kRightArrowFunctionKey;
    case kKeyForwardDelete:
      return kDeleteFunctionKey;
    case kKeyHome:
      return kHomeFunctionKey;
    case kKeyEnd:
      return kEndFunctionKey;
    case kKeyPageUp:
      return kPageUpFunctionKey;
    case kKeyPageDown:
      return kPageDownFunctionKey;
    case kKeyHelp:
      return kHelpFunctionKey;
    case kKeyContextMenu:
      return kMenuFunctionKey;
    // The backward delete key gives the ASCII DEL character, unlike forward delete above, which
    // has a function-key character. The keys that follow give ASCII control characters too.
    case kKeyDelete:
      return 0x7F;
    case kKeyReturn:
      return 0x0D;
    case kKeyKeypadEnter:
      return 0x03;
    case kKeyEscape:
      return 0x1B;
    case kKeyTab:
      return 0x09;
    // Zero tells MakeKeyEvent to ask the keyboard layout instead.
    default:
      return 0;
  }
}

void PostMouse(Window& window,
               EventType type,
               gfx::Point location,
               int clickCount,
               uint64_t flags,
               float pressure) {
  Application::Shared().PostEvent(
      Event::MouseEvent(type, location, flags, Now(), &window, clickCount, pressure));
}

}  // namespace

// Flips y, since window points count upwards from the bottom: with a content height of 200, a
// point 30 below the top becomes y 170. x is unchanged.
gfx::Point WindowPointFromTopLeft(const Window& window, gfx::Point topLeft) {
  return gfx::Point{topLeft.x, window.ContentRect().Height() - topLeft.y};
}

void PostMouseDown(Window& window,
                   gfx::Point location,
                   MouseButton button,
                   int clickCount,
                   uint64_t modifierFlags) {
  // Full pressure stands for a button that is down; the release and a plain move post 0.
  PostMouse(window, DownType(button), location, clickCount, modifierFlags, 1.0f);
}

void PostMouseUp(Window& window,
                 gfx::Point location,
                 MouseButton button,
                 int clickCount,
                 uint64_t modifierFlags) {
  PostMouse(window, UpType(button), location, clickCount, modifierFlags, 0.0f);
}

void PostMouseClick(Window& window,
                    gfx::Point location,
                    MouseButton button,
                    int clickCount,
                    uint64_t modifierFlags) {
  // The press must be posted before the release, and both carry the same click count, so a double
  // click needs a second call with a count of 2.
  PostMouseDown(window, location, button, clickCount, modifierFlags);
  PostMouseUp(window, location, button, clickCount, modifierFlags);
}

void PostMouseMove(Window& window, gfx::Point location, uint64_t modifierFlags) {
  PostMouse(window, EventType::kMouseMoved, location, 0, modifierFlags, 0.0f);
}

void PostMouseDrag(Window& window,
                   gfx::Point location,
                   MouseButton button,
                   uint64_t modifierFlags) {
  // A drag reports full pressure because the button is still held, and its click count is fixed at
  // 1.
  PostMouse(window, DragType(button), location, 1, modifierFlags, 1.0f);
}

void PostScrollWheel(Window& window,
                     gfx::Point location,
                     double deltaX,
                     double deltaY,
                     bool precise) {
  Application::Shared().PostEvent(
      Event::ScrollWheelEvent(location, 0, Now(), &window, deltaX, deltaY, precise));
}

// Fills both character strings in one of three ways: special keys give their fixed character
// whatever the modifiers, modifier keys leave both empty, and all other keys go through the
// current layout.
Event MakeKeyEvent(EventType type,
                   Window* window,
                   uint16_t keyCode,
                   uint64_t modifierFlags,
                   bool isARepeat) {
  std::string characters;
  std::string ignoring;
  if (char32_t special = SpecialCharacter(keyCode)) {
    characters = ignoring = EncodeUtf8(special);
  } else if (!IsModifierKeyCode(keyCode)) {
    const KeyboardLayout& layout = KeyboardLayout::Current();
    // Command is removed before translating, so Command with a letter still yields what the layout
    // gives for that letter. Shift, Control and Option stay in and can change the result.
    characters = EncodeUtf8(layout.Translate(keyCode, modifierFlags & ~kCommandModifier));
    // Despite the name, Shift is still applied here; all other modifiers are dropped.
    ignoring = EncodeUtf8(layout.Translate(keyCode, modifierFlags & kShiftModifier));
  }
  // Without a window the key window gets the event. If there is none either, the event has window
  // number 0 and its location is the application's mouse location.
  Window* target = window ? window : Application::Shared().KeyWindow();
  gfx::Point location =
      target ? target->MouseLocationOutsideOfEventStream() : Application::Shared().MouseLocation();
  return Event::KeyEvent(type, location, modifierFlags, Now(), target, characters, ignoring,
                         isARepeat, keyCode);
}

void PostKeyDown(Window* window, uint16_t keyCode, uint64_t modifierFlags, bool repeat) {
  Application::Shared().PostEvent(
      MakeKeyEvent(EventType::kKeyDown, window, keyCode, modifierFlags, repeat));
}

void PostKeyUp(Window* window, uint16_t keyCode, uint64_t modifierFlags) {
  Application::Shared().PostEvent(MakeKeyEvent(EventType::kKeyUp, window, keyCode, modifierFlags));
}

// The release is posted right after the press with the same flags; modifier keys get no events of
// their own, so use PostFlagsChanged where a receiver needs them.
void PostKeyStroke(Window* window, uint16_t keyCode, uint64_t modifierFlags) {
  PostKeyDown(window, keyCode, modifierFlags);
  PostKeyUp(window, keyCode, modifierFlags);
}

// The flags are passed on as given and not derived from the key code, so the caller states which
// modifiers are down after the change.
void PostFlagsChanged(Window* window, uint16_t modifierKeyCode, uint64_t modifierFlags) {
  Application::Shared().PostEvent(
      MakeKeyEvent(EventType::kFlagsChanged, window, modifierKeyCode, modifierFlags));
}

}  // namespace appkit
