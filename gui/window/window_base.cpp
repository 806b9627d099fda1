/*
 * Holds a window's view and its list of owned helpers. SetView swaps the view under the mutex and
 * ViewForPosting copies it under the same mutex, so another thread gets either the old or the new
 * view.
 */
#include "gui/window/window_base.h"

#include "gui/binding/view_binding.h"
#include "gui/commands/command_ids.h"
#include "gui/window/window_content_view.h"

LWindowBase::~LWindowBase() {
  DeleteChildren();
}

void LWindowBase::Close() {
  EndDialog(static_cast<int>(kCommandCancel));
}

std::shared_ptr<LCocoaWindowContentView> LWindowBase::ViewForPosting() const {
  std::lock_guard<std::mutex> lock(viewMutex_);
  return view_;
}

bool LWindowBase::IsAlive() const {
  return view_ && IsViewAttached(view_.get()) && !closing;
}

void LWindowBase::SetView(std::shared_ptr<LCocoaWindowContentView> view) {
  std::shared_ptr<LCocoaWindowContentView> old;
  {
    std::lock_guard<std::mutex> lock(viewMutex_);
    old = std::move(view_);
    view_ = std::move(view);
  }
  // `old` is released here, outside the lock.
}

void LWindowBase::AddChild(LWindowDeleteChildSafeListItemBase* item) {
  if (!item)
    return;
  item->next = children_;
  children_ = item;
}

void LWindowBase::DeleteChildren() {
  // Each item is unlinked before its delete, so a helper whose destructor touches the list finds
  // it consistent.
  while (LWindowDeleteChildSafeListItemBase* item = children_) {
    children_ = item->next;
    item->next = nullptr;
    delete item;
  }
}
