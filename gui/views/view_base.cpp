#include "gui/views/view_base.h"

#include "gui/binding/association_keys.h"

LCocoaViewBase::LCocoaViewBase(const gfx::Rect& frame, LMacWindow* llibWindow)
    : appkit::View(frame), llibWindow_(llibWindow) {
  SetFlipped(true);
  SetAssociatedPointer(&kViewBaseKey, this);
}

LCocoaViewBase::~LCocoaViewBase() = default;

void LCocoaViewBase::GetLWindowText(char* buffer, size_t size) const {
  if (size != 0)
    buffer[0] = '\0';
}

LCocoaViewBase* ViewBaseOf(const appkit::View* view) {
  return view ? static_cast<LCocoaViewBase*>(view->AssociatedPointer(&kViewBaseKey)) : nullptr;
}
