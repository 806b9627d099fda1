#pragma once

#include <memory>

#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

namespace appkit {

// A pointer shape: one of the standard shapes, or an image with a hot spot. The current cursor
// and the hide count are process-wide; headless they are only recorded (the X11 back end shows
// them). Main thread.
class Cursor : public std::enable_shared_from_this<Cursor> {
 public:
  enum class Kind {
    kArrow,
    kPointingHand,
    kIBeam,
    kResizeLeft,
    kResizeRight,
    kResizeLeftRight,
    kResizeUp,
    kResizeDown,
    kResizeUpDown,
    kOpenHand,
    kImage,
  };

  // The standard cursors: one shared object per shape.
  static std::shared_ptr<Cursor> Arrow();
  static std::shared_ptr<Cursor> PointingHand();
  static std::shared_ptr<Cursor> IBeam();
  static std::shared_ptr<Cursor> ResizeLeft();
  static std::shared_ptr<Cursor> ResizeRight();
  static std::shared_ptr<Cursor> ResizeLeftRight();
  static std::shared_ptr<Cursor> ResizeUp();
  static std::shared_ptr<Cursor> ResizeDown();
  static std::shared_ptr<Cursor> ResizeUpDown();
  // An open hand: something under the pointer can be grabbed and dragged.
  static std::shared_ptr<Cursor> OpenHand();
  // A cursor made of an image; the hot spot is in the image's pixels from its top-left corner.
  static std::shared_ptr<Cursor> FromImage(std::shared_ptr<const gfx::Image> image,
                                           gfx::Point hotSpot);

  // Makes this the current cursor.
  void Set();
  // The current cursor (the arrow at start).
  static std::shared_ptr<Cursor> Current();
  // Hiding is counted: the cursor shows again after as many unhides as hides.
  static void Hide();
  static void Unhide();
  static bool IsHidden();

  Kind GetKind() const { return kind_; }
  const gfx::Image* GetImage() const { return image_.get(); }
  gfx::Point HotSpot() const { return hotSpot_; }

  Cursor(Kind kind, std::shared_ptr<const gfx::Image> image, gfx::Point hotSpot)
      : kind_(kind), image_(std::move(image)), hotSpot_(hotSpot) {}

 private:
  Kind kind_;
  std::shared_ptr<const gfx::Image> image_;
  gfx::Point hotSpot_;
};

}  // namespace appkit
