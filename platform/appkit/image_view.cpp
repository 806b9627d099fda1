/*
 * Shows an image in a view: ImageRect works out the place from bounds, frame, scaling and
 * alignment, and DrawRect draws the frame and then the image there. The setters store their value
 * and ask for a redraw, so the place is computed afresh from the current state.
 */
#include "platform/appkit/image_view.h"

#include <algorithm>

#include "platform/appkit/system_colors.h"
#include "platform/graphics/canvas.h"

namespace appkit {

ImageView::ImageView(const gfx::Rect& frame) : View(frame) {
  // With y growing downwards, top alignment is the area's smallest y.
  SetFlipped(true);
}

void ImageView::SetImage(std::shared_ptr<const gfx::Image> image) {
  image_ = std::move(image);
  SetNeedsDisplay(true);
}

void ImageView::SetFrameStyle(ImageFrameStyle style) {
  frameStyle_ = style;
  SetNeedsDisplay(true);
}

void ImageView::SetAlignment(ImageAlignment alignment) {
  alignment_ = alignment;
  SetNeedsDisplay(true);
}

void ImageView::SetScaling(ImageScaling scaling) {
  scaling_ = scaling;
  SetNeedsDisplay(true);
}

gfx::Rect ImageView::ImageRect() const {
  // Leaving early also keeps the divisions below from meeting a zero size.
  if (!image_ || image_->IsEmpty())
    return gfx::Rect();
  const double inset = frameStyle_ == ImageFrameStyle::kNone ? 0 : 2;
  const gfx::Rect area = Bounds().Inset(inset, inset);
  double w = image_->Width(), h = image_->Height();
  // The smaller ratio keeps the whole image inside: 200 by 100 in an area of 100 by 100 gives 0.5,
  // so 100 by 50.
  const double fit = std::min(area.Width() / w, area.Height() / h);
  switch (scaling_) {
    case ImageScaling::kAxesIndependently:
      return area;
    case ImageScaling::kProportionallyDown:
      // Only shrinks; a smaller image keeps its size.
      if (fit < 1) {
        w *= fit;
        h *= fit;
      }
      break;
    case ImageScaling::kProportionallyUpOrDown:
      w *= fit;
      h *= fit;
      break;
    case ImageScaling::kNone:
      break;
  }
  // Centred unless an alignment below replaces x, y or, for corners, both. An unscaled image
  // larger than the area starts outside it.
  double x = area.X() + (area.Width() - w) / 2;
  double y = area.Y() + (area.Height() - h) / 2;
  switch (alignment_) {
    case ImageAlignment::kTop:
    case ImageAlignment::kTopLeft:
    case ImageAlignment::kTopRight:
      y = area.Y();
      break;
    case ImageAlignment::kBottom:
    case ImageAlignment::kBottomLeft:
    case ImageAlignment::kBottomRight:
      y = area.MaxY() - h;
      break;
    default:
      break;
  }
  switch (alignment_) {
    case ImageAlignment::kLeft:
    case ImageAlignment::kTopLeft:
    case ImageAlignment::kBottomLeft:
      x = area.X();
      break;
    case ImageAlignment::kRight:
    case ImageAlignment::kTopRight:
    case ImageAlignment::kBottomRight:
      x = area.MaxX() - w;
      break;
    default:
      break;
  }
  return gfx::Rect(x, y, w, h);
}

void ImageView::DrawRect(gfx::Canvas& canvas, const gfx::Rect& /*dirtyRect*/) {
  if (frameStyle_ != ImageFrameStyle::kNone) {
    canvas.SetStrokeColor(GetSystemColor(SystemColor::kControlShadow));
    canvas.SetLineWidth(1);
    // Half a unit inwards, the line of width 1 lies wholly within the bounds.
    canvas.StrokeRect(Bounds().Inset(0.5, 0.5));
  }
  if (image_ && !image_->IsEmpty())
    canvas.DrawImage(*image_, ImageRect(), gfx::Rect(), IsEnabled() ? 1.0 : 0.5);
}

}  // namespace appkit
