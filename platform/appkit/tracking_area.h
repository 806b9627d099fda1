#pragma once

#include <cstdint>

#include "platform/graphics/geometry.h"

namespace appkit {

class View;

// Tracking-area options, with the platform's values.
constexpr uint32_t kTrackingMouseEnteredAndExited = 0x01;
constexpr uint32_t kTrackingMouseMoved = 0x02;
constexpr uint32_t kTrackingCursorUpdate = 0x04;
constexpr uint32_t kTrackingActiveWhenFirstResponder = 0x10;
constexpr uint32_t kTrackingActiveInKeyWindow = 0x20;
constexpr uint32_t kTrackingActiveInActiveApp = 0x40;
constexpr uint32_t kTrackingActiveAlways = 0x80;
constexpr uint32_t kTrackingAssumeInside = 0x100;
constexpr uint32_t kTrackingInVisibleRect = 0x200;
constexpr uint32_t kTrackingEnabledDuringMouseDrag = 0x400;

// A region of a view in which the pointer's entering, leaving and moving are reported to the
// owner view (MouseEntered, MouseExited, MouseMoved, CursorUpdate). The view it is added to keeps
// it; the window checks it on every pointer move. Main thread.
class TrackingArea {
 public:
  // `rect` is in the view's coordinates (ignored with kTrackingInVisibleRect, which follows the
  // view's visible rectangle).
  TrackingArea(const gfx::Rect& rect, uint32_t options, View* owner, void* userInfo = nullptr)
      : rect_(rect),
        options_(options),
        owner_(owner),
        userInfo_(userInfo),
        inside_((options & kTrackingAssumeInside) != 0) {}

  const gfx::Rect& Rect() const { return rect_; }
  uint32_t Options() const { return options_; }
  View* Owner() const { return owner_; }
  void* UserInfo() const { return userInfo_; }
  // Whether the pointer was inside at the last check.
  bool IsInside() const { return inside_; }
  void SetInside(bool inside) { inside_ = inside; }

 private:
  gfx::Rect rect_;
  uint32_t options_;
  View* owner_;
  void* userInfo_;
  bool inside_;
};

}  // namespace appkit
