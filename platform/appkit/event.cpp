/*
 * Builds input events and answers questions about their kind. Each factory goes through the
 * private constructor for the common fields, then fills in those of its own kind; the rest keep
 * the defaults from the class. The window is reduced to its number on the way in and looked up
 * again through the application when asked for, so the two steps have to agree that 0 means no
 * window.
 */
#include "platform/appkit/event.h"

#include "platform/appkit/application.h"
#include "platform/appkit/window.h"

namespace appkit {

// A null window is stored as number 0, the value GetWindow treats as none.
Event::Event(EventType type,
             gfx::Point location,
             uint64_t flags,
             int64_t timestampMs,
             Window* window)
    : type_(type),
      location_(location),
      modifierFlags_(flags),
      timestampMs_(timestampMs),
      windowNumber_(window ? window->WindowNumber() : 0) {}

Event Event::MouseEvent(EventType type,
                        gfx::Point location,
                        uint64_t modifierFlags,
                        int64_t timestampMs,
                        Window* window,
                        int clickCount,
                        float pressure) {
  Event e(type, location, modifierFlags, timestampMs, window);
  e.clickCount_ = clickCount;
  e.pressure_ = pressure;
  // The button number follows from the type alone. Left-button events, moves and any other type
  // keep the default 0, and every "other" button type gets 2.
  switch (type) {
    case EventType::kRightMouseDown:
    case EventType::kRightMouseUp:
    case EventType::kRightMouseDragged:
      e.buttonNumber_ = 1;
      break;
    case EventType::kOtherMouseDown:
    case EventType::kOtherMouseUp:
    case EventType::kOtherMouseDragged:
      e.buttonNumber_ = 2;
      break;
    default:
      break;
  }
  return e;
}

Event Event::KeyEvent(EventType type,
                      gfx::Point location,
                      uint64_t modifierFlags,
                      int64_t timestampMs,
                      Window* window,
                      std::string characters,
                      std::string charactersIgnoringModifiers,
                      bool isARepeat,
                      uint16_t keyCode) {
  Event e(type, location, modifierFlags, timestampMs, window);
  e.characters_ = std::move(characters);
  e.charactersIgnoringModifiers_ = std::move(charactersIgnoringModifiers);
  e.isARepeat_ = isARepeat;
  e.keyCode_ = keyCode;
  return e;
}

Event Event::ScrollWheelEvent(gfx::Point location,
                              uint64_t modifierFlags,
                              int64_t timestampMs,
                              Window* window,
                              double deltaX,
                              double deltaY,
                              bool hasPreciseScrollingDeltas) {
  Event e(EventType::kScrollWheel, location, modifierFlags, timestampMs, window);
  e.deltaX_ = deltaX;
  e.deltaY_ = deltaY;
  e.precise_ = hasPreciseScrollingDeltas;
  return e;
}

// The event keeps the bare tracking area pointer and does not own it, so the area has to be alive
// whenever a receiver uses it.
Event Event::EnterExitEvent(EventType type,
                            gfx::Point location,
                            uint64_t modifierFlags,
                            int64_t timestampMs,
                            Window* window,
                            TrackingArea* trackingArea) {
  Event e(type, location, modifierFlags, timestampMs, window);
  e.trackingArea_ = trackingArea;
  return e;
}

// The subtype and both data values are carried along unread; their meaning is up to the sender and
// receiver.
Event Event::OtherEvent(EventType type,
                        gfx::Point location,
                        uint64_t modifierFlags,
                        int64_t timestampMs,
                        Window* window,
                        int16_t subtype,
                        int64_t data1,
                        int64_t data2) {
  Event e(type, location, modifierFlags, timestampMs, window);
  e.subtype_ = subtype;
  e.data1_ = data1;
  e.data2_ = data2;
  return e;
}

// Looks the number up on every call, so the answer can change between calls for the same event.
// Callers should check for null each time.
Window* Event::GetWindow() const {
  return windowNumber_ ? Application::Shared().WindowWithNumber(windowNumber_) : nullptr;
}

// Wider than the buttons: the wheel and the enter and exit events count too, while cursor updates
// do not.
bool Event::IsMouseEvent() const {
  switch (type_) {
    case EventType::kLeftMouseDown:
    case EventType::kLeftMouseUp:
    case EventType::kRightMouseDown:
    case EventType::kRightMouseUp:
    case EventType::kMouseMoved:
    case EventType::kLeftMouseDragged:
    case EventType::kRightMouseDragged:
    case EventType::kMouseEntered:
    case EventType::kMouseExited:
    case EventType::kScrollWheel:
    case EventType::kOtherMouseDown:
    case EventType::kOtherMouseUp:
    case EventType::kOtherMouseDragged:
      return true;
    default:
      return false;
  }
}

bool Event::IsMouseDown() const {
  return type_ == EventType::kLeftMouseDown || type_ == EventType::kRightMouseDown ||
         type_ == EventType::kOtherMouseDown;
}

bool Event::IsMouseUp() const {
  return type_ == EventType::kLeftMouseUp || type_ == EventType::kRightMouseUp ||
         type_ == EventType::kOtherMouseUp;
}

// Modifier changes, cursor updates and application-defined events are not user input here, so a
// filter built on this lets them through.
bool Event::IsUserInput() const {
  return IsMouseEvent() || type_ == EventType::kKeyDown || type_ == EventType::kKeyUp;
}

// Replaces only the window and the location; the type, time, click count and remaining fields are
// copied. The point is taken as given, so the caller has to convert it to the new window's
// coordinates first, or to screen coordinates when the window is null.
Event Event::WithWindow(Window* window, gfx::Point location) const {
  Event e = *this;
  e.windowNumber_ = window ? window->WindowNumber() : 0;
  e.location_ = location;
  return e;
}

}  // namespace appkit
