#pragma once

#include <memory>
#include <string>

#include "platform/appkit/control.h"
#include "platform/appkit/formatter.h"
#include "platform/appkit/system_colors.h"

namespace appkit {

class FieldEditor;
class TextField;

// Notifications posted with the field as object while it is edited.
constexpr char kControlTextDidBeginEditingNotification[] =
    "NSControlTextDidBeginEditingNotification";
constexpr char kControlTextDidChangeNotification[] = "NSControlTextDidChangeNotification";
constexpr char kControlTextDidEndEditingNotification[] = "NSControlTextDidEndEditingNotification";

// What a text field asks and tells while it is edited. The defaults allow everything.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual void ControlTextDidBeginEditing(TextField&) {}
  // Whether the text in `range` (bytes of the current text) may become `replacement`.
  virtual bool ControlTextShouldChange(TextField&,
                                       const gfx::TextRange& /*range*/,
                                       const std::string& /*replacement*/) {
    return true;
  }
  virtual void ControlTextDidChange(TextField&) {}
  virtual bool ControlTextShouldEndEditing(TextField&) { return true; }
  virtual void ControlTextDidEndEditing(TextField&) {}
  // The formatter refused `partial` with `error`.
  virtual void DidFailToValidatePartialString(TextField&,
                                              const std::string& /*partial*/,
                                              const std::string& /*error*/) {}
};

// A text field: a label (neither editable nor bezelled), an editable field with a bezel, a
// focus ring and a placeholder, or a secure field that shows bullets. While it is first
// responder it edits through its window's field editor (Window::FieldEditor), which sits inside
// it; the field forwards its keys and editing actions to the editor. Ending the edit (Return,
// Tab, losing the focus) commits the editor's text as the field's value; Return also sends the
// action. While it is edited its value follows the editor's text. A formatter checks every
// edit and turns the value to text and back. Main thread only.
class TextField : public Control {
 public:
  explicit TextField(const gfx::Rect& frame = gfx::Rect());
  ~TextField() override;
  const char* ClassName() const override { return "TextField"; }
  TextField* AsTextField() override { return this; }
  // A secure field shows nothing of its text.
  std::string InspectionText() const override;

  bool IsEditable() const { return editable_; }
  void SetEditable(bool editable);
  bool IsSelectable() const { return selectable_ || editable_; }
  void SetSelectable(bool selectable) { selectable_ = selectable; }
  bool IsBezeled() const { return bezeled_; }
  void SetBezeled(bool bezeled);
  bool DrawsBackground() const { return drawsBackground_; }
  void SetDrawsBackground(bool draws);
  // The background drawn when DrawsBackground is set (the text background colour by default).
  const gfx::Color& BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(const gfx::Color& color);
  bool IsSecure() const { return secure_; }
  void SetSecure(bool secure);
  const std::string& PlaceholderString() const { return placeholder_; }
  void SetPlaceholderString(std::string placeholder);

  // Whether the field shows its whole text as a tooltip while the text does not fit (tables set
  // the tooltip when they lay their cells out).
  bool AllowsExpansionToolTips() const { return expansionToolTips_; }
  void SetAllowsExpansionToolTips(bool allows) { expansionToolTips_ = allows; }

  TextFieldDelegate* Delegate() const { return delegate_; }
  void SetDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }
  Formatter* GetFormatter() const { return formatter_.get(); }
  void SetFormatter(std::shared_ptr<Formatter> formatter) { formatter_ = std::move(formatter); }

  // The editor while the field is edited, else null.
  FieldEditor* CurrentEditor() const { return editor_.get(); }
  // Commits the editor's text and stops editing; false when the delegate refuses to end.
  [[nodiscard]] bool EndEditing();

  void SetAttributedStringValue(gfx::AttributedString value) override;
  gfx::Size IntrinsicContentSize() const override;
  // The rectangle the text takes inside the bezel (where the field editor sits).
  virtual gfx::Rect TextRect() const;
  // Called by the field editor after each change: the value follows the text being edited.
  void EditorTextChanged();
  // The text the field editor starts with: the formatter's editing string of the value when it
  // has one, else the value's text.
  std::string EditingString() const;

  // The value read and written through the formatter when there is one: a number the formatter
  // cannot read counts as 0, a text it reads as text by its leading number.
  int IntValue() const override;
  double DoubleValue() const override;
  void SetIntValue(int value) override;
  void SetDoubleValue(double value) override;

  bool AcceptsFirstResponder() override;
  bool DrawsOwnFocusRing() const override { return true; }
  bool BecomeFirstResponder() override;
  bool ResignFirstResponder() override;
  // Ends the edit and, while the field keeps the focus, starts editing again with the whole text
  // selected (as Return does).
  bool CommitEditing() override;
  void KeyDown(const Event& event) override;
  void MouseDown(const Event& event) override;
  bool PerformKeyEquivalent(const Event& event) override;
  bool RespondsToAction(std::string_view action) const override;
  void PerformAction(std::string_view action, Responder* sender) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  friend class FieldEditor;
  // Called by the editor: Return was pressed.
  void EditorDidReturn();
  // The text an edit ends with: through the formatter, a number it reads is shown as it shows
  // numbers and a text it cannot read ends as 0.
  std::string CommittedText(const std::string& typed) const;

  bool editable_ = true;
  bool selectable_ = true;
  bool bezeled_ = true;
  bool drawsBackground_ = true;
  gfx::Color backgroundColor_ = GetSystemColor(SystemColor::kTextBackground);
  bool secure_ = false;
  std::string placeholder_;
  TextFieldDelegate* delegate_ = nullptr;
  std::shared_ptr<Formatter> formatter_;
  std::shared_ptr<FieldEditor> editor_;
  bool committing_ = false;
  bool expansionToolTips_ = false;
};

}  // namespace appkit
