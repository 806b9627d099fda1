/*
 * Stores an item's view and size limits and tells the toolbar when they change. While toolbar_ is
 * null the setters only keep the value and nothing is laid out.
 */
#include "platform/appkit/toolbar_item.h"

#include "platform/appkit/main_thread.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/view.h"

namespace appkit {

ToolbarItem::ToolbarItem(std::string identifier) : identifier_(std::move(identifier)) {}

ToolbarItem::~ToolbarItem() = default;

void ToolbarItem::SetView(std::shared_ptr<View> view) {
  APPKIT_CHECK_MAIN_THREAD();
  if (view_ == view)
    return;
  // The old view has to leave the strip before view_ is overwritten, since view_ is the item's
  // link to it.
  if (view_ && toolbar_)
    view_->RemoveFromSuperview();
  view_ = std::move(view);
  if (view_ && toolbar_)
    toolbar_->StripView()->AddSubview(view_);
  SizeChanged();
}

void ToolbarItem::SetMinSize(gfx::Size size) {
  minSize_ = size;
  SizeChanged();
}

void ToolbarItem::SetMaxSize(gfx::Size size) {
  maxSize_ = size;
  SizeChanged();
}

void ToolbarItem::Validate() {
  if (toolbar_ && toolbar_->Delegate())
    SetEnabled(toolbar_->Delegate()->ValidateToolbarItem(*this));
}

void ToolbarItem::SizeChanged() {
  if (toolbar_)
    toolbar_->ItemsChanged();
}

}  // namespace appkit
