#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/text/long_string.h"
#include "gui/binding/association_keys.h"
#include "gui/byid/control_records.h"
#include "gui/edit/edit_formatting.h"
#include "gui/edit/edit_text_rules.h"
#include "platform/appkit/text/text_view.h"

class LMacWindow;
namespace appkit {
class UndoManager;
}

// Keys of the edit view's commands that no setter stores (their sends only refresh the window);
// focus and click use the text inputs' keys (kFieldEditorFocusCommandKey,
// kFieldEditorClickCommandKey).
extern const LAssociationKey kEditFocusLostKey;
extern const LAssociationKey kEditDoubleClickKey;

// The toolkit's multi-line (or single-line) text control on the platform's text view. It filters
// typed input (case, digits, maximum length in UTF-16 units), swallows Return and Tab when single
// line, keeps its selection while it has no focus and draws it even then, draws a grey prompt
// while empty, has its own undo manager, answers line queries and reports to its window by the
// command keys: text changed (main command, else the control id), selection, limit, click (after
// the double-click interval), double click, right click, focus gained and lost. Commands stored
// under a key of the scroll view (the control by id) count as the view's. Its character and
// paragraph formatting is `formatting()`. It is its own delegate. Main thread.
class LCocoaEditViewImpl : public appkit::TextView, private appkit::TextViewDelegate {
 public:
  LCocoaEditViewImpl(const gfx::Rect& frame, LMacWindow* window, const LEditFlags& flags);
  ~LCocoaEditViewImpl() override;
  const char* ClassName() const override { return "LCocoaEditViewImpl"; }
  LMacWindow* llibWindow() const { return window_; }

  // --- Text. Each setter reports the change (textDidChange).
  // In a single-line view line feeds become blanks.
  void setText(const char* utf8);
  // Nothing happens for data that is not RTF.
  void setRTFText(const char* data, uint64_t length);
  // An unreadable file changes and reports nothing.
  void setTextFromFile(const char* path);
  void setRTFTextFromFile(const char* path);
  // The text as UTF-8 cut at a character boundary to 259 bytes (`buffer` holds 260), or to
  // size - 1 bytes; a size of 0 writes nothing.
  void getText(char* buffer) const;
  void getText(char* buffer, uint64_t size) const;
  void getTextLong(LStringLongTemplate<char>* out) const;
  // The RTF of the whole text; when the string must grow its capacity becomes the larger of
  // (RTF length + 1 + old capacity) and 260; unchanged when it cannot.
  void getRTFTextLong(LStringLongTemplate<char>* out) const;
  void setInt(int value);
  // The number the text begins with (after blanks); 0 without one.
  int getInt() const;
  void setMaximumTextLength(uint32_t length) { rules_.maximumLength = length; }
  uint32_t maximumTextLength() const { return rules_.maximumLength; }
  void setReadonly(bool readOnly) { SetEditable(!readOnly); }
  bool isTextChanged() const { return textChanged_; }
  void setTextChanged(bool changed) { textChanged_ = changed; }
  const std::optional<std::string>& prompt() const { return prompt_; }
  void setPrompt(std::optional<std::string> prompt);
  appkit::UndoManager* undoManager() { return GetUndoManager(); }
  // Reports a change as typing does: nothing while a report runs or for an unfocused plain view.
  void textDidChange();

  // --- Lines and selection (UTF-16 positions).
  uint64_t getNumberOfLinesBasedOnLineBreaks() const;
  uint64_t getNumberOfLinesWrappedText();
  uint64_t getCharIndexOfLine(uint64_t line) const;
  uint64_t getLineLength(uint64_t index) const;
  uint64_t getLineFromCharIndex(uint64_t index) const;
  appkit::TextRange16 getSelectionRange() const;

  // --- Layout.
  void setVerticalScroll(bool on);
  void setHorizontalScroll(bool on);
  void setLeftMargin(double left, double right);

  // --- Formatting.
  LEditFormatting& formatting() { return formatting_; }
  // The colours the selection is drawn with: focused selection colours, light grey without
  // focus, or hidden.
  void showSelection(bool show, bool focus);
  bool isSelectionSameCharProperties() const;

  // --- View.
  bool IsEnabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override;
  bool AcceptsFirstResponder() override { return acceptsFirstResponder_; }
  bool BecomeFirstResponder() override;
  bool ResignFirstResponder() override;
  void MouseDown(const appkit::Event& event) override;
  void RightMouseDown(const appkit::Event& event) override;
  void KeyUp(const appkit::Event& event) override;
  bool PerformKeyEquivalent(const appkit::Event& event) override;
  void UpdateTrackingAreas() override;
  void CursorUpdate(const appkit::Event& event) override;
  void MouseExited(const appkit::Event& event) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  // TextViewDelegate.
  bool ShouldChangeText(appkit::TextView& view,
                        appkit::TextRange16 range,
                        const std::string& replacement) override;
  void DidChangeText(appkit::TextView& view) override;
  appkit::TextRange16 WillChangeSelection(appkit::TextView& view,
                                          appkit::TextRange16 old,
                                          appkit::TextRange16 proposed) override;
  void DidChangeSelection(appkit::TextView& view) override;
  bool DoCommand(appkit::TextView& view, std::string_view command) override;

  // The scroll view whose document this view is, or null.
  appkit::View* EnclosingScrollView() const;
  // Sends the command stored under the key (on the view, else on its scroll view); true when one
  // was delivered.
  bool SendCommandFor(const void* key);
  void DropSavedSelection() { savedSelectionValid_ = false; }
  // Replaces the whole text and reports it.
  void ReplaceAll(gfx::AttributedString text);

  LMacWindow* window_;
  bool singleLine_;
  bool textChanged_ = false;
  bool doubleClick_ = false;
  LEditInputRules rules_;
  bool enabled_ = true;
  std::shared_ptr<appkit::UndoManager> undo_;
  appkit::TextRange16 savedSelection_;
  bool savedSelectionValid_ = false;
  bool handlingTextChange_ = false;
  bool acceptsFirstResponder_ = true;
  std::optional<std::string> prompt_;
  LEditFormatting formatting_;
};
