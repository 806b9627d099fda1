/*
 * Shows an image looked up by resource id or name, or handed over directly, centred and scaled to
 * fit. Both lookups end in setImageWithResourceImage, which gives a frame without area a size
 * before the image is set. A failed lookup returns false and leaves the present image in place.
 */
#include "gui/controls/image_control.h"

#include "gui/images/resource_image.h"
#include "gui/views/key_equivalents.h"

LCocoaImageControlImpl::LCocoaImageControlImpl(const gfx::Rect& rect) : appkit::ImageView(rect) {
  SetFrameStyle(appkit::ImageFrameStyle::kNone);
  SetAlignment(appkit::ImageAlignment::kCenter);
  SetScaling(appkit::ImageScaling::kProportionallyUpOrDown);
}

bool LCocoaImageControlImpl::setImageWithResourceID(int resourceId) {
  std::shared_ptr<const gfx::Image> image = LoadResourceImageId(resourceId);
  if (image)
    setImageWithResourceImage(image);
  return image != nullptr;
}

bool LCocoaImageControlImpl::setImageWithResourceName(const char* name) {
  std::shared_ptr<const gfx::Image> image = LoadResourceImage(name);
  if (image)
    setImageWithResourceImage(image);
  return image != nullptr;
}

void LCocoaImageControlImpl::setImageWithResourceImage(std::shared_ptr<const gfx::Image> image) {
  // One zero side replaces both: a 0 by 20 frame given a 32 by 32 image becomes 32 by 32. A null
  // image skips the sizing and is passed on.
  if (image && (Frame().Width() == 0 || Frame().Height() == 0)) {
    SetFrameSize(
        gfx::Size{static_cast<double>(image->Width()), static_cast<double>(image->Height())});
  }
  SetImage(std::move(image));
}

void LCocoaImageControlImpl::MouseDown(const appkit::Event& event) {
  LoseEditControlFocus(*this);
  appkit::ImageView::MouseDown(event);
}

void LCocoaImageControlImpl::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  if (VisibleRect().IsEmpty())
    return;
  appkit::ImageView::DrawRect(canvas, dirtyRect);
}
