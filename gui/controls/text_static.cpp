/*
 * Builds a static label on the toolkit's text field. The constructor sets the font, the colour and
 * the static mode, staticWithString also fills in the text, and drawing goes to
 * LTextFieldAdditions.
 */
#include "gui/controls/text_static.h"

#include <cstring>

#include "gui/controls/text_field_additions.h"
#include "platform/appkit/system_colors.h"

const gfx::Color kDisabledStaticTextColour{160 / 255.0, 160 / 255.0, 160 / 255.0, 1};

LCocoaTextStaticImpl::LCocoaTextStaticImpl(const gfx::Rect& frame, LMacWindow* window)
    : appkit::TextField(frame), pWindow(window) {
  SetFont(gfx::Font::LabelFont(gfx::kSystemFontSize));
  SetTextColor(appkit::GetSystemColor(appkit::SystemColor::kText));
  LTextFieldAdditions::setStatic(*this);
}

std::shared_ptr<LCocoaTextStaticImpl> LCocoaTextStaticImpl::staticWithString(
    const std::string& text,
    const gfx::Rect& frame,
    LMacWindow* window) {
  auto label = std::make_shared<LCocoaTextStaticImpl>(frame, window);
  LTextFieldAdditions::setStaticText(*label, text.c_str());
  return label;
}

void LCocoaTextStaticImpl::SetEnabled(bool enabled) {
  appkit::TextField::SetEnabled(enabled);
  const gfx::Color text = appkit::GetSystemColor(appkit::SystemColor::kText);
  // The present colour decides: a label the program made red stays red, while one in the text
  // colour turns grey and comes back when enabled.
  if (TextColor() == text || TextColor() == kDisabledStaticTextColour)
    SetTextColor(enabled ? text : kDisabledStaticTextColour);
}

void LCocoaTextStaticImpl::DrawRect(gfx::Canvas& canvas, const gfx::Rect& /*dirtyRect*/) {
  LTextFieldAdditions::drawStatic(*this, canvas);
}

LCocoaTextStaticImpl* AsStaticText(appkit::View* view) {
  // The class name must match exactly, so a view with another name gives null and is not cast.
  return view && std::strcmp(view->ClassName(), "LCocoaTextStaticImpl") == 0
             ? static_cast<LCocoaTextStaticImpl*>(view->AsControl())
             : nullptr;
}
