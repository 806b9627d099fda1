/*
 * Reports a password field's edits through its command keys alone, passing false to Report so that
 * the tag is never sent as a command, and limits the text's length.
 */
#include "gui/controls/text_input_passwd.h"

#include <cstring>

#include "gui/binding/association_keys.h"
#include "gui/byid/command_keys.h"
#include "gui/controls/text_max_length_formatter.h"
#include "platform/appkit/text/field_editor.h"

LCocoaTextInputPasswdImpl::LCocoaTextInputPasswdImpl(const gfx::Rect& frame, LMacWindow* window)
    : LCocoaTextInputBase(frame, window) {
  SetSecure(true);
  // The end of an edit leaves the field with the text of the field that ended (itself).
  Observe(appkit::kTextDidEndEditingNotification, [this](const appkit::Notification& n) {
    if (n.object)
      SetStringValue(static_cast<const appkit::TextField*>(n.object)->StringValue());
  });
}

void LCocoaTextInputPasswdImpl::ControlTextDidChange(appkit::TextField&) {
  Report(&kCommandKey, false);
}

void LCocoaTextInputPasswdImpl::ControlTextDidEndEditing(appkit::TextField&) {
  Report(&kEndEditingKey, false);
}

void LCocoaTextInputPasswdImpl::setMaximumTextLength(uint32_t length) {
  const appkit::Formatter* formatter = GetFormatter();
  const bool lengthFormatter =
      formatter && std::strcmp(formatter->ClassName(), "LTextMaxLengthFormatter") == 0;
  // Once another formatter is dropped, GetFormatter() is either null or a length formatter, which
  // the install test and the cast below rely on; with a limit of 0 nothing replaces the dropped
  // one.
  if (formatter && !lengthFormatter)
    SetFormatter(nullptr);
  if (length != 0 && !GetFormatter())
    SetFormatter(std::make_shared<LTextMaxLengthFormatter>());
  if (GetFormatter())
    static_cast<LTextMaxLengthFormatter*>(GetFormatter())->setMaximumTextLength(length);
}
