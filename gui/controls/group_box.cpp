/*
 * Sets up boxes for titled groups and separator lines, leaving the drawing itself to the base box
 * class.
 */
#include "gui/controls/group_box.h"

#include "platform/appkit/system_colors.h"

LCocoaGroupImpl::LCocoaGroupImpl(const gfx::Rect& rect, const char* title) : appkit::Box(rect) {
  SetBoxType(appkit::BoxType::kCustom);
  SetBorderType(appkit::BorderType::kLineBorder);
  SetBorderColor(appkit::GetSystemColor(appkit::SystemColor::kControlShadow));
  setTitle(title);
}

void LCocoaGroupImpl::setTitle(const char* utf8) {
  // Null is treated like an empty text, so a caller without a title may pass either.
  if (utf8 && *utf8) {
    SetTitle(utf8);
    SetTitlePosition(appkit::TitlePosition::kAtTop);
  } else {
    SetTitle("");
    SetTitlePosition(appkit::TitlePosition::kNoTitle);
  }
}

void LCocoaGroupImpl::SetEnabled(bool enabled) {
  // Only remembered and redrawn; controls placed inside the box are not touched.
  enabled_ = enabled;
  SetNeedsDisplay(true);
}

void LCocoaGroupImpl::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  if (VisibleRect().IsEmpty())
    return;
  appkit::Box::DrawRect(canvas, dirtyRect);
}

LCocoaSeparatorImpl::LCocoaSeparatorImpl(const gfx::Rect& rect) : appkit::Box(rect) {
  SetBoxType(appkit::BoxType::kSeparator);
  SetTitlePosition(appkit::TitlePosition::kNoTitle);
}
