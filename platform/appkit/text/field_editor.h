#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/appkit/view.h"
#include "platform/graphics/attributed_string.h"

namespace appkit {

class TextField;

// Posted by the field editor when an edit has ended, with the edited field as object.
constexpr char kTextDidEndEditingNotification[] = "NSTextDidEndEditingNotification";

// The one-line editor that edits a text field in place: the window's default field editor
// (Window::FieldEditor) unless the window's delegate gives another. It holds the text being
// edited, the selection (byte offsets; an empty selection is the caret), and takes typed keys
// (characters from the keyboard layout), the arrows with and without Shift, Home and End,
// Delete and forward delete. Every change goes through ReplaceCharacters, which asks the field's
// formatter (a refusal goes to the field's delegate with the formatter's description) and delegate,
// registers an undo step with the field's undo manager (the window's) and reports the change. Main
// thread only.
class FieldEditor : public View {
 public:
  FieldEditor();
  ~FieldEditor() override;
  const char* ClassName() const override { return "FieldEditor"; }
  std::string InspectionText() const override;

  // The field being edited; null while idle.
  TextField* Client() const { return client_; }
  // Starts editing the field: takes its text, selects all of it and sits in its text rectangle.
  void StartEditing(TextField* client);
  // Leaves the field (without committing; the field commits).
  void StopEditing();
  // Tells the observers that the edit of `field` has ended (the field calls it after committing
  // and telling its delegate).
  void PostDidEndEditing(TextField& field);
  // Hooks for editors of subclasses: editing a field began (the editor stands for the field's
  // focus now), and editing is about to end.
  virtual void EditingDidStart() {}
  virtual void EditingWillStop() {}

  const std::string& Text() const { return text_; }
  // Replaces the whole text without asking anyone and without undo (the field's value changed).
  void SetText(std::string text);
  gfx::TextRange SelectedRange() const;
  void SetSelectedRange(gfx::TextRange range);

  // The one road of every edit; false when the formatter or the delegate refused it.
  [[nodiscard]] bool ReplaceCharacters(gfx::TextRange range, std::string_view replacement);
  [[nodiscard]] bool InsertText(std::string_view text);
  // The paste operation: the general pasteboard's text replaces the selection. Editors that take
  // other kinds of data override it.
  virtual void Paste();
  void Cut();
  void Copy();
  void SelectAll();

  // A typed key; false when the editor does not take it (Tab, Escape, Command keys ...).
  bool HandleKey(const Event& event);
  bool RespondsToAction(std::string_view action) const override;
  void PerformAction(std::string_view action, Responder* sender) override;
  void MouseDown(const Event& event) override;
  void MouseDragged(const Event& event) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  // The text as shown (bullets for a secure field) and the shown offset of a text offset.
  std::string Shown() const;
  size_t ShownOffset(size_t offset) const;
  size_t OffsetAtPoint(gfx::Point local) const;
  void MoveCaret(size_t to, bool extend);

  TextField* client_ = nullptr;
  std::string text_;
  size_t anchor_ = 0;
  size_t caret_ = 0;
};

}  // namespace appkit
