#include "gui/control_stubs/text_controls.h"

#include <memory>

#include "core/text/utf.h"
#include "platform/appkit/utf8.h"

LCocoaTextControlStub::LCocoaTextControlStub(const gfx::Rect& frame,
                                             LMacWindow* window,
                                             std::string text)
    : LCocoaViewBase(frame, window), text_(std::move(text)) {}

void LCocoaTextControlStub::GetLWindowText(char* buffer, size_t size) const {
  CopyUtf8Truncated(buffer, text_.c_str(), size);
}

const LAssociationKey kValueChangeKey{"value change command"};
