#pragma once

#include <memory>

#include "platform/appkit/image_view.h"

// An image control: no frame, centred, scaled proportionally up or down. Setting an image into a
// view that has no width or height gives the view the image's size. Owned by the window's view;
// main thread only.
class LCocoaImageControlImpl : public appkit::ImageView {
 public:
  explicit LCocoaImageControlImpl(const gfx::Rect& rect);
  const char* ClassName() const override { return "LCocoaImageControlImpl"; }

  // The resource image named by the decimal id; false when there is none.
  [[nodiscard]] bool setImageWithResourceID(int resourceId);
  [[nodiscard]] bool setImageWithResourceName(const char* name);
  void setImageWithResourceImage(std::shared_ptr<const gfx::Image> image);

  void MouseDown(const appkit::Event& event) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
};
