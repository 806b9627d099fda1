#pragma once

#include <string>

#include "gui/binding/association_keys.h"
#include "gui/views/view_base.h"
#include "platform/appkit/text_field.h"
#include "platform/graphics/attributed_string.h"

// Stand-ins for the control library's text views (see README.md): the hyperlink and the
// multi-line edit (single-line inputs and static text are gui/controls/text_input.h). Main thread
// only.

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

// The multi-line edit view; it keeps its own undo manager. Selections are UTF-8 byte offsets;
// every edit (insertText:, cut:, paste:) replaces the selection, leaves the caret after the new
// text, registers its undo and sends the value-change command (the view's kValueChangeKey
// command) to the window.
class LCocoaEditViewImpl : public LCocoaTextControlStub {
 public:
  LCocoaEditViewImpl(const gfx::Rect& frame, LMacWindow* window);
  const char* ClassName() const override { return "LCocoaEditViewImpl"; }
  bool AcceptsFirstResponder() override { return IsEnabled(); }
  bool PerformKeyEquivalent(const appkit::Event& event) override;
  void setReadonly(bool on) { readOnly_ = on; }
  bool readOnly() const { return readOnly_; }
  void SetLWindowText(const char* utf8) override;

  // Kept inside the text.
  gfx::TextRange selectedRange() const { return selection_; }
  void setSelectedRange(gfx::TextRange range);
  void selectAll() { setSelectedRange({0, GetLWindowText().size()}); }
  void insertText(const std::string& text);
  void cut();
  void paste();
  // Edits that would make the text longer are refused; 0: no limit (bytes).
  void setMaximumTextLength(int length) { maxLength_ = length; }
  int maximumTextLength() const { return maxLength_; }

 private:
  void Replace(gfx::TextRange range, const std::string& text);
  // Whether the text in place of the selection keeps within the maximum length.
  bool Fits(const std::string& text) const;
  bool readOnly_ = false;
  gfx::TextRange selection_;
  int maxLength_ = 0;
};

// A text-field formatter with a character filter of the window: a partial text is valid when the
// filter accepts each of its characters.
class LEditControlFormatter : public appkit::Formatter {
 public:
  using Filter = bool (*)(LMacWindow* window, char32_t character);
  void setFilterFunction(Filter filter) { filter_ = filter; }
  void setLlibWindow(LMacWindow* window) { window_ = window; }
  // Whether the character may be typed: true without a filter.
  bool Accepts(char32_t character) const { return !filter_ || filter_(window_, character); }
  bool IsPartialStringValid(const std::string& partial, std::string* error) const override;

 private:
  Filter filter_ = nullptr;
  LMacWindow* window_ = nullptr;
};

// The key of the value-change command of edit views and text replacement.
extern const LAssociationKey kValueChangeKey;
