#pragma once

#include <memory>

#include "platform/appkit/view.h"
#include "platform/graphics/image.h"

namespace appkit {

// Image frame styles, alignments and scalings, numbered as the platform numbers them.
enum class ImageFrameStyle : int {
  kNone = 0,
  kPhoto = 1,
  kGrayBezel = 2,
  kGroove = 3,
  kButton = 4
};
enum class ImageAlignment : int {
  kCenter = 0,
  kTop = 1,
  kTopLeft = 2,
  kTopRight = 3,
  kLeft = 4,
  kBottom = 5,
  kBottomLeft = 6,
  kBottomRight = 7,
  kRight = 8,
};
enum class ImageScaling : int {
  kProportionallyDown = 0,
  kAxesIndependently = 1,
  kNone = 2,
  kProportionallyUpOrDown = 3,
};

// Shows one image in a frame style, aligned and scaled within its bounds. Main thread only.
class ImageView : public View {
 public:
  explicit ImageView(const gfx::Rect& frame = gfx::Rect());
  const char* ClassName() const override { return "ImageView"; }

  const std::shared_ptr<const gfx::Image>& GetImage() const { return image_; }
  void SetImage(std::shared_ptr<const gfx::Image> image);
  ImageFrameStyle FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(ImageFrameStyle style);
  ImageAlignment Alignment() const { return alignment_; }
  void SetAlignment(ImageAlignment alignment);
  ImageScaling Scaling() const { return scaling_; }
  void SetScaling(ImageScaling scaling);

  // Where the image is drawn in the view's bounds.
  gfx::Rect ImageRect() const;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  std::shared_ptr<const gfx::Image> image_;
  ImageFrameStyle frameStyle_ = ImageFrameStyle::kNone;
  ImageAlignment alignment_ = ImageAlignment::kCenter;
  ImageScaling scaling_ = ImageScaling::kProportionallyDown;
};

}  // namespace appkit
