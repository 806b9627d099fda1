/*
 * Scrolls a document view by moving the clip view's own bounds origin while the document's frame
 * stays at zero. ScrollToPoint limits the origin to the document's size first.
 */
#include "platform/appkit/clip_view.h"

#include <algorithm>

namespace appkit {

bool ClipView::IsFlipped() const {
  // Sharing the document's orientation makes a scroll to zero show its top when it is flipped.
  return document_ ? document_->IsFlipped() : View::IsFlipped();
}

void ClipView::SetDocumentView(std::shared_ptr<View> document) {
  if (document_)
    document_->RemoveFromSuperview();
  document_ = std::move(document);
  if (document_) {
    AddSubview(document_);
    document_->SetFrameOrigin(gfx::Point());
  }
  ScrollToPoint(gfx::Point());
}

gfx::Rect ClipView::DocumentVisibleRect() const {
  if (!document_)
    return gfx::Rect();
  return document_->ConvertRectFromView(Bounds(), this).Intersection(document_->Bounds());
}

gfx::Point ClipView::ConstrainScrollPoint(gfx::Point origin) const {
  if (!document_)
    return gfx::Point();
  const gfx::Size doc = document_->Frame().size;
  const gfx::Size clip = Frame().size;
  // A document 500 high in a clip of 200 scrolls from 0 to 300. For a smaller document the inner
  // max gives 0, since std::clamp needs an upper bound no lower than the lower one.
  return gfx::Point{std::clamp(origin.x, 0.0, std::max(0.0, doc.width - clip.width)),
                    std::clamp(origin.y, 0.0, std::max(0.0, doc.height - clip.height))};
}

void ClipView::ScrollToPoint(gfx::Point origin) {
  SetBoundsOrigin(ConstrainScrollPoint(origin));
}

}  // namespace appkit
