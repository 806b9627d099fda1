/*
 * Keeps the handler's and the view's pointers to each other in step; attaching first detaches from
 * the view held before.
 */
#include "gui/keys/key_handler.h"

#include "gui/views/view_base.h"

bool LKeyHandler::Attach(LCocoaViewBase* view) {
  Detach();
  if (!view)
    return false;
  view->setKeyHandler(this);
  if (view->keyHandler() != this)
    return false;
  view_ = view;
  return true;
}

void LKeyHandler::Detach() {
  if (!view_)
    return;
  if (view_->keyHandler() == this)
    view_->setKeyHandler(nullptr);
  view_ = nullptr;
}
