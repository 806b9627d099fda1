#include "gui/control_stubs/text_controls.h"

#include <memory>

#include "core/text/utf.h"
#include "gui/views/key_equivalents.h"
#include "platform/appkit/undo_manager.h"

LCocoaTextControlStub::LCocoaTextControlStub(const gfx::Rect& frame,
                                             LMacWindow* window,
                                             std::string text)
    : LCocoaViewBase(frame, window), text_(std::move(text)) {}

void LCocoaTextControlStub::GetLWindowText(char* buffer, size_t size) const {
  CopyUtf8Truncated(buffer, text_.c_str(), size);
}

LCocoaEditViewImpl::LCocoaEditViewImpl(const gfx::Rect& frame, LMacWindow* window)
    : LCocoaTextControlStub(frame, window, std::string()) {
  SetUndoManager(std::make_shared<appkit::UndoManager>());
}

bool LCocoaEditViewImpl::PerformKeyEquivalent(const appkit::Event& event) {
  return PerformKeyEquivalentCommon(*this, event) || LCocoaViewBase::PerformKeyEquivalent(event);
}
