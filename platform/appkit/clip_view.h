#pragma once

#include <memory>

#include "platform/appkit/view.h"

namespace appkit {

// The view of a scroll view that shows part of the document view: its bounds origin is the
// scroll position. It counts y the way its document view does. Owned by its scroll view. Main
// thread.
class ClipView : public View {
 public:
  explicit ClipView(const gfx::Rect& frame = gfx::Rect()) : View(frame) {}
  const char* ClassName() const override { return "ClipView"; }
  bool IsFlipped() const override;

  View* DocumentView() const { return document_.get(); }
  void SetDocumentView(std::shared_ptr<View> document);
  bool CopiesOnScroll() const { return copiesOnScroll_; }
  void SetCopiesOnScroll(bool copies) { copiesOnScroll_ = copies; }

  // The part of the document that shows, in the document's coordinates.
  gfx::Rect DocumentVisibleRect() const;
  // Scrolls so that `origin` (document coordinates) is the visible rectangle's origin, kept inside
  // the document.
  void ScrollToPoint(gfx::Point origin);
  gfx::Point ConstrainScrollPoint(gfx::Point origin) const;

 private:
  std::shared_ptr<View> document_;
  bool copiesOnScroll_ = true;
};

}  // namespace appkit
