#pragma once

#include <cstdint>
#include <string>

#include "platform/graphics/geometry.h"

namespace appkit {

class TrackingArea;
class Window;

// Event types, numbered as the platform numbers them (settings and masks depend on the values).
enum class EventType : uint32_t {
  kLeftMouseDown = 1,
  kLeftMouseUp = 2,
  kRightMouseDown = 3,
  kRightMouseUp = 4,
  kMouseMoved = 5,
  kLeftMouseDragged = 6,
  kRightMouseDragged = 7,
  kMouseEntered = 8,
  kMouseExited = 9,
  kKeyDown = 10,
  kKeyUp = 11,
  kFlagsChanged = 12,
  kApplicationDefined = 15,
  kCursorUpdate = 17,
  kScrollWheel = 22,
  kOtherMouseDown = 25,
  kOtherMouseUp = 26,
  kOtherMouseDragged = 27,
};

// Event masks: bit n stands for event type n.
using EventMask = uint64_t;
constexpr EventMask EventMaskFor(EventType type) {
  return EventMask{1} << static_cast<uint32_t>(type);
}
constexpr EventMask kLeftMouseDownMask = EventMaskFor(EventType::kLeftMouseDown);
constexpr EventMask kLeftMouseUpMask = EventMaskFor(EventType::kLeftMouseUp);
constexpr EventMask kRightMouseDownMask = EventMaskFor(EventType::kRightMouseDown);
constexpr EventMask kRightMouseUpMask = EventMaskFor(EventType::kRightMouseUp);
constexpr EventMask kMouseMovedMask = EventMaskFor(EventType::kMouseMoved);
constexpr EventMask kLeftMouseDraggedMask = EventMaskFor(EventType::kLeftMouseDragged);
constexpr EventMask kRightMouseDraggedMask = EventMaskFor(EventType::kRightMouseDragged);
constexpr EventMask kMouseEnteredMask = EventMaskFor(EventType::kMouseEntered);
constexpr EventMask kMouseExitedMask = EventMaskFor(EventType::kMouseExited);
constexpr EventMask kKeyDownMask = EventMaskFor(EventType::kKeyDown);
constexpr EventMask kKeyUpMask = EventMaskFor(EventType::kKeyUp);
constexpr EventMask kFlagsChangedMask = EventMaskFor(EventType::kFlagsChanged);
constexpr EventMask kApplicationDefinedMask = EventMaskFor(EventType::kApplicationDefined);
constexpr EventMask kCursorUpdateMask = EventMaskFor(EventType::kCursorUpdate);
constexpr EventMask kScrollWheelMask = EventMaskFor(EventType::kScrollWheel);
constexpr EventMask kOtherMouseDownMask = EventMaskFor(EventType::kOtherMouseDown);
constexpr EventMask kOtherMouseUpMask = EventMaskFor(EventType::kOtherMouseUp);
constexpr EventMask kOtherMouseDraggedMask = EventMaskFor(EventType::kOtherMouseDragged);
constexpr EventMask kAnyEventMask = ~EventMask{0};

// Modifier flags of an event.
constexpr uint64_t kCapsLockModifier = 1u << 16;
constexpr uint64_t kShiftModifier = 1u << 17;
constexpr uint64_t kControlModifier = 1u << 18;
constexpr uint64_t kOptionModifier = 1u << 19;
constexpr uint64_t kCommandModifier = 1u << 20;
constexpr uint64_t kNumericPadModifier = 1u << 21;
constexpr uint64_t kHelpModifier = 1u << 22;
constexpr uint64_t kFunctionModifier = 1u << 23;
constexpr uint64_t kDeviceIndependentModifierMask = 0xffff0000u;

// The platform's numbers for the masks programs combine, so a renumbered event type shows here.
static_assert((kLeftMouseDownMask | kRightMouseDownMask) == 10u);
static_assert((kLeftMouseDownMask | kRightMouseDownMask | kOtherMouseDownMask) == 0x200000Au);
static_assert((kLeftMouseDownMask | kLeftMouseUpMask | kRightMouseDownMask | kRightMouseUpMask |
               kMouseMovedMask | kMouseEnteredMask | kMouseExitedMask | kScrollWheelMask) ==
              4195134u);
static_assert((kLeftMouseDownMask | kLeftMouseUpMask | kRightMouseDownMask | kRightMouseUpMask |
               kMouseMovedMask | kLeftMouseDraggedMask | kRightMouseDraggedMask |
               kMouseEnteredMask | kMouseExitedMask | kCursorUpdateMask) == 0x203FEu);
static_assert((kCommandModifier | kOptionModifier | kControlModifier | kShiftModifier |
               kCapsLockModifier) == 0x1F0000u);

// Characters that keys without a printable character produce in an event's characters.
constexpr char32_t kUpArrowFunctionKey = 0xF700;
constexpr char32_t kDownArrowFunctionKey = 0xF701;
constexpr char32_t kLeftArrowFunctionKey = 0xF702;
constexpr char32_t kRightArrowFunctionKey = 0xF703;
constexpr char32_t kF1FunctionKey = 0xF704;      // F1..F35 follow in order
constexpr char32_t kDeleteFunctionKey = 0xF728;  // forward delete
constexpr char32_t kHomeFunctionKey = 0xF729;
constexpr char32_t kEndFunctionKey = 0xF72B;
constexpr char32_t kPageUpFunctionKey = 0xF72C;
constexpr char32_t kPageDownFunctionKey = 0xF72D;
constexpr char32_t kMenuFunctionKey = 0xF735;
constexpr char32_t kHelpFunctionKey = 0xF746;

// One input event: mouse, key, scroll wheel, tracking or application-defined. A plain value that
// names its window by number (the window may be gone by the time the event is handled).
// Locations are in the window's base coordinates (points, origin at the bottom-left corner of the
// content area, y upwards), or in screen coordinates for an event without a window.
class Event {
 public:
  static Event MouseEvent(EventType type,
                          gfx::Point location,
                          uint64_t modifierFlags,
                          int64_t timestampMs,
                          Window* window,
                          int clickCount,
                          float pressure);
  static Event KeyEvent(EventType type,
                        gfx::Point location,
                        uint64_t modifierFlags,
                        int64_t timestampMs,
                        Window* window,
                        std::string characters,
                        std::string charactersIgnoringModifiers,
                        bool isARepeat,
                        uint16_t keyCode);
  static Event ScrollWheelEvent(gfx::Point location,
                                uint64_t modifierFlags,
                                int64_t timestampMs,
                                Window* window,
                                double deltaX,
                                double deltaY,
                                bool hasPreciseScrollingDeltas);
  static Event EnterExitEvent(EventType type,
                              gfx::Point location,
                              uint64_t modifierFlags,
                              int64_t timestampMs,
                              Window* window,
                              TrackingArea* trackingArea);
  static Event OtherEvent(EventType type,
                          gfx::Point location,
                          uint64_t modifierFlags,
                          int64_t timestampMs,
                          Window* window,
                          int16_t subtype,
                          int64_t data1,
                          int64_t data2);

  EventType Type() const { return type_; }
  EventMask Mask() const { return EventMaskFor(type_); }
  uint64_t ModifierFlags() const { return modifierFlags_; }
  int64_t TimestampMs() const { return timestampMs_; }
  // The window the event belongs to; null when there is none or it is gone.
  Window* GetWindow() const;
  int WindowNumber() const { return windowNumber_; }
  gfx::Point LocationInWindow() const { return location_; }

  int ClickCount() const { return clickCount_; }
  // 0 left, 1 right, 2 and up the other buttons.
  int ButtonNumber() const { return buttonNumber_; }
  float Pressure() const { return pressure_; }

  uint16_t KeyCode() const { return keyCode_; }
  const std::string& Characters() const { return characters_; }
  const std::string& CharactersIgnoringModifiers() const { return charactersIgnoringModifiers_; }
  bool IsARepeat() const { return isARepeat_; }

  double ScrollingDeltaX() const { return deltaX_; }
  double ScrollingDeltaY() const { return deltaY_; }
  bool HasPreciseScrollingDeltas() const { return precise_; }

  TrackingArea* GetTrackingArea() const { return trackingArea_; }
  int16_t Subtype() const { return subtype_; }
  int64_t Data1() const { return data1_; }
  int64_t Data2() const { return data2_; }

  // Whether this is a pointer or keyboard event of the kinds a modal run keeps away from other
  // windows (buttons, moves, drags, enter and exit, keys, wheel, other buttons).
  bool IsUserInput() const;
  bool IsMouseEvent() const;
  // A press or a release of any mouse button.
  bool IsMouseDown() const;
  bool IsMouseUp() const;

  // A copy that belongs to another window, at a location in that window.
  Event WithWindow(Window* window, gfx::Point location) const;

 private:
  Event(EventType type, gfx::Point location, uint64_t flags, int64_t timestampMs, Window* window);

  EventType type_;
  gfx::Point location_;
  uint64_t modifierFlags_;
  int64_t timestampMs_;
  int windowNumber_ = 0;
  int clickCount_ = 0;
  int buttonNumber_ = 0;
  float pressure_ = 0;
  uint16_t keyCode_ = 0;
  std::string characters_;
  std::string charactersIgnoringModifiers_;
  bool isARepeat_ = false;
  double deltaX_ = 0;
  double deltaY_ = 0;
  bool precise_ = false;
  TrackingArea* trackingArea_ = nullptr;
  int16_t subtype_ = 0;
  int64_t data1_ = 0;
  int64_t data2_ = 0;
};

}  // namespace appkit
