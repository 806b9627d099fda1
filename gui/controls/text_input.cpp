#include "gui/controls/text_input.h"

#include <cstring>

#include "gui/views/key_equivalents.h"
#include "platform/appkit/system_colors.h"

namespace {

// Refuses any text with a character that is not a digit.
class DigitsOnlyFormatter : public appkit::Formatter {
 public:
  bool IsPartialStringValid(const std::string& partial, std::string* error) override {
    for (char c : partial) {
      if (c < '0' || c > '9') {
        *error = "Only digits are allowed.";
        return false;
      }
    }
    return true;
  }
};

bool IsClass(const appkit::View* view, const char* name) {
  return view && std::strcmp(view->ClassName(), name) == 0;
}

}  // namespace

LCocoaTextInputImpl::LCocoaTextInputImpl(const gfx::Rect& frame, LMacWindow* window)
    : appkit::TextField(frame), llibWindow_(window) {}

void LCocoaTextInputImpl::setNumberOnly(bool on) {
  numberOnly_ = on;
  SetFormatter(on ? std::make_shared<DigitsOnlyFormatter>() : nullptr);
}

void LCocoaTextInputImpl::setReadOnly(bool on) {
  SetEditable(!on);
  SetSelectable(true);
}

bool LCocoaTextInputImpl::PerformKeyEquivalent(const appkit::Event& event) {
  return PerformKeyEquivalentCommon(*this, event) || appkit::TextField::PerformKeyEquivalent(event);
}

LCocoaTextInputPasswdImpl::LCocoaTextInputPasswdImpl(const gfx::Rect& frame, LMacWindow* window)
    : LCocoaTextInputImpl(frame, window) {
  SetSecure(true);
}

LCocoaTextStaticImpl::LCocoaTextStaticImpl(const gfx::Rect& frame,
                                           LMacWindow* window,
                                           const std::string& text)
    : appkit::TextField(frame), llibWindow_(window) {
  SetEditable(false);
  SetSelectable(false);
  SetBezeled(false);
  SetDrawsBackground(false);
  SetTextColor(appkit::GetSystemColor(appkit::SystemColor::kControlText));
  SetFont(gfx::Font::LabelFont(gfx::kSystemFontSize));
  SetStringValue(text);
}

LCocoaTextInputImpl* AsTextInput(appkit::View* view) {
  if (!IsClass(view, "LCocoaTextInputImpl") && !IsClass(view, "LCocoaTextInputPasswdImpl"))
    return nullptr;
  return static_cast<LCocoaTextInputImpl*>(view->AsControl());
}

LCocoaTextStaticImpl* AsStaticText(appkit::View* view) {
  return IsClass(view, "LCocoaTextStaticImpl")
             ? static_cast<LCocoaTextStaticImpl*>(view->AsControl())
             : nullptr;
}
