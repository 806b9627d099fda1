#include "gui/control_stubs/text_controls.h"

#include <memory>

#include "core/text/utf.h"
#include "gui/commands/command_delivery.h"
#include "gui/views/key_equivalents.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/undo_manager.h"
#include "platform/appkit/utf8.h"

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

const LAssociationKey kValueChangeKey{"value change command"};

void LCocoaEditViewImpl::SetLWindowText(const char* utf8) {
  LCocoaTextControlStub::SetLWindowText(utf8);
  setSelectedRange({GetLWindowText().size(), 0});
}

void LCocoaEditViewImpl::setSelectedRange(gfx::TextRange range) {
  const size_t size = GetLWindowText().size();
  range.location = std::min(range.location, size);
  range.length = std::min(range.length, size - range.location);
  selection_ = range;
}

void LCocoaEditViewImpl::Replace(gfx::TextRange range, const std::string& text) {
  std::string value = GetLWindowText();
  const std::string old = value.substr(range.location, range.length);
  value.replace(range.location, range.length, text);
  LCocoaTextControlStub::SetLWindowText(value.c_str());
  selection_ = {range.location + text.size(), 0};
  GetUndoManager()->RegisterUndo([this, at = range.location, length = text.size(), old] {
    Replace({at, length}, old);
  });
  SendCommandWithKey(*this, &kValueChangeKey, llibWindow());
}

bool LCocoaEditViewImpl::Fits(const std::string& text) const {
  return maxLength_ <= 0 || GetLWindowText().size() - selection_.length + text.size() <=
                                static_cast<size_t>(maxLength_);
}

void LCocoaEditViewImpl::insertText(const std::string& text) {
  if (readOnly_ || !Fits(text))
    return;
  Replace(selection_, text);
}

void LCocoaEditViewImpl::cut() {
  if (readOnly_ || selection_.length == 0)
    return;
  appkit::Pasteboard::General().ClearContents();
  appkit::Pasteboard::General().SetString(
      GetLWindowText().substr(selection_.location, selection_.length));
  Replace(selection_, std::string());
}

void LCocoaEditViewImpl::paste() {
  if (readOnly_)
    return;
  std::optional<std::string> text = appkit::Pasteboard::General().StringForType();
  if (text && Fits(*text))
    Replace(selection_, *text);
}

bool LEditControlFormatter::IsPartialStringValid(const std::string& partial, std::string*) const {
  for (size_t i = 0; i < partial.size();) {
    const char32_t c = appkit::FirstCodePoint(std::string_view(partial).substr(i));
    if (!Accepts(c))
      return false;
    i += appkit::EncodeUtf8(c).size();
  }
  return true;
}
