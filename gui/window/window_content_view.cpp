/*
 * Paints a window's background and carries its enabled state down to the controls. A scroll
 * window, when set, does the painting; otherwise an opaque view fills the dirty rectangle.
 * Disabling records which subviews were already off, and the next enabling reads that record, so
 * the two work as a pair.
 */
#include "gui/window/window_content_view.h"

#include <algorithm>

#include "gui/scroll/scroll_window.h"
#include "gui/views/view_category.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/system_colors.h"
#include "platform/graphics/canvas.h"

LCocoaWindowContentView::LCocoaWindowContentView(const gfx::Rect& frame, LMacWindow* llibWindow)
    : LCocoaViewBase(frame, llibWindow) {
  setOpaque(true);
  // Controls laid out anew after a resize are drawn anew too.
  frameObserver_ = appkit::NotificationCenter::Default().AddObserver(
      appkit::kViewFrameDidChangeNotification, this, [this](const appkit::Notification&) {
        if (scrollWindow_)
          scrollWindow_->ViewFrameDidChange();
        RedrawSubviews(this);
      });
}

LCocoaWindowContentView::~LCocoaWindowContentView() {
  // The observer's callback captures this view, so it must not outlive it.
  appkit::NotificationCenter::Default().RemoveObserver(frameObserver_);
}

void LCocoaWindowContentView::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  if (scrollWindow_) {
    scrollWindow_->PaintWindow(canvas, Bounds());
    return;
  }
  if (!IsOpaque())
    return;  // an embedded window that lets what lies below show through
  canvas.SetFillColor(appkit::GetSystemColor(appkit::SystemColor::kWindowBackground));
  canvas.FillRect(dirtyRect);
}

bool LCocoaWindowContentView::DrawsEveryPixel() const {
  return !scrollWindow_ && IsOpaque() &&
         appkit::GetSystemColor(appkit::SystemColor::kWindowBackground).alpha >= 1;
}

void LCocoaWindowContentView::SetEnabled(bool enabled) {
  APPKIT_CHECK_MAIN_THREAD();
  // A repeated disable has to stop here: it would find the subviews already off, list them all and
  // leave none for enabling to bring back.
  if (enabled == enabled_)
    return;
  enabled_ = enabled;
  if (!enabled) {
    disabledChildren_.clear();
    for (const auto& subview : Subviews()) {
      if (!subview->IsEnabled())
        disabledChildren_.push_back(subview.get());
      else
        subview->SetEnabled(false);
    }
  } else {
    for (const auto& subview : Subviews()) {
      // The remembered pointers are compared, not dereferenced, so one whose subview has since
      // been removed is not followed. A subview added in the meantime is not listed and gets
      // enabled.
      if (std::find(disabledChildren_.begin(), disabledChildren_.end(), subview.get()) ==
          disabledChildren_.end())
        subview->SetEnabled(true);
    }
  }
  SetNeedsDisplay(true);
}

bool LCocoaWindowContentView::IsEnabled() const {
  // The page's own flag is left alone, so it answers enabled again as soon as its parent does.
  if (isParentEmbeddedWindow_ && Superview())
    return enabled_ && Superview()->IsEnabled();
  return enabled_;
}

void LCocoaWindowContentView::setCurrentRadioButtonGroup(appkit::View* group) {
  if (!group)
    return;
  if (std::find(radioGroups_.begin(), radioGroups_.end(), group) == radioGroups_.end())
    radioGroups_.push_back(group);
  currentRadioGroup_ = group;
}
