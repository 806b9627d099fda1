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

bool LEditControlFormatter::IsPartialStringValid(const std::string& partial, std::string*) const {
  for (size_t i = 0; i < partial.size();) {
    const char32_t c = appkit::FirstCodePoint(std::string_view(partial).substr(i));
    if (!Accepts(c))
      return false;
    i += appkit::EncodeUtf8(c).size();
  }
  return true;
}
