#pragma once

#include <cstdint>
#include <memory>

#include "gui/paint/paint_control.h"
#include "platform/graphics/image.h"

// A square image button of the small-icon toolbar, a paint control: it draws its icon, a pressed
// look (gradient, pressed image, grey frame) while pressed or while it is checkable and its view's
// associated flag is on, and the disabled image while its view is disabled. A release after a
// press posts the view's tag to the window as a command. Owned by its LToolBar; main thread only.
class LSmallToolBarButton : public LPaintControl {
 public:
  // The three images of the icon (normal, pressed, disabled).
  void SetImages(std::shared_ptr<const gfx::Image> icon);

  void Paint(LPaintContext& context) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnMouseLeave() override;

  std::shared_ptr<const gfx::Image> normalImage;
  std::shared_ptr<const gfx::Image> pressedImage;
  std::shared_ptr<const gfx::Image> disabledImage;
  bool checkable = false;
  bool pressed = false;
};

// The associated flag a small toolbar button's view carries (SelectItem stores it; true on
// creation).
void SetSmallButtonSelected(appkit::View* view, bool on);
bool IsSmallButtonSelected(appkit::View* view);
