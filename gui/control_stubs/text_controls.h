#pragma once

#include <string>

#include "gui/binding/association_keys.h"
#include "gui/views/view_base.h"
#include "platform/appkit/text_field.h"
#include "platform/graphics/attributed_string.h"

// Stand-ins for the control library's text views (see README.md): the hyperlink (single-line
// inputs and static text are gui/controls/text_input.h, the edit view gui/edit/edit_view.h). Main
// thread only.

// Text alignment of the text stand-ins.
enum class LTextAlignment { kLeft, kCenter, kRight };

// What the text stand-ins share: the text, its alignment and a prompt (placeholder).
class LCocoaTextControlStub : public LCocoaViewBase {
 public:
  LCocoaTextControlStub(const gfx::Rect& frame, LMacWindow* window, std::string text);

  std::string InspectionText() const override { return text_; }
  void SetLWindowText(const char* utf8) override { text_ = utf8 ? utf8 : ""; }
  void GetLWindowText(char* buffer, size_t size) const override;
  std::string GetLWindowText() const override { return text_; }

  void setID(int id) { SetTag(id); }
  void setTextAlignmentLeft() { alignment_ = LTextAlignment::kLeft; }
  void setTextAlignmentCenter() { alignment_ = LTextAlignment::kCenter; }
  void setTextAlignmentRight() { alignment_ = LTextAlignment::kRight; }
  LTextAlignment alignment() const { return alignment_; }
  const std::string& prompt() const { return prompt_; }
  void setPrompt(const std::string& prompt) { prompt_ = prompt; }

 private:
  std::string text_;
  std::string prompt_;
  LTextAlignment alignment_ = LTextAlignment::kLeft;
};

class LCocoaHyperLinkImpl : public LCocoaTextControlStub {
 public:
  LCocoaHyperLinkImpl(const gfx::Rect& frame, LMacWindow* window, std::string text)
      : LCocoaTextControlStub(frame, window, std::move(text)) {}
  const char* ClassName() const override { return "LCocoaHyperLinkImpl"; }
  void setURL(const std::string& url) { url_ = url; }
  const std::string& url() const { return url_; }

 private:
  std::string url_;
};

// The key of the value-change command of edit views and text replacement.
extern const LAssociationKey kValueChangeKey;
