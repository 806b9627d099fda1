#pragma once

#include "gui/controls/text_input.h"

// The password input: its text shows as bullets and never in tree dumps. It reports only
// through its command keys (the main command on a change, the end-of-editing command at the end
// of an edit); with none stored the window only refreshes. setText of LTextFieldAdditions
// reports nothing. Main thread only.
class LCocoaTextInputPasswdImpl : public LCocoaTextInputBase {
 public:
  LCocoaTextInputPasswdImpl(const gfx::Rect& frame, LMacWindow* window);
  const char* ClassName() const override { return "LCocoaTextInputPasswdImpl"; }

  void ControlTextDidChange(appkit::TextField&) override;
  void ControlTextDidEndEditing(appkit::TextField&) override;
  // Drops any formatter but a length formatter, installs one for a limit above 0 when none is
  // left, and gives the one installed the limit.
  void setMaximumTextLength(uint32_t length) override;
};
