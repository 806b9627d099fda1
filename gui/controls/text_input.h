#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/controls/text_input_cell.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/text_field.h"

class LMacWindow;

// What the two single-line inputs share: the window object they report to (not owned), the
// read-only flag that outlasts enabling, their own editing callbacks (each is its own field's
// delegate) and the right-click report. Owned by the window's view; main thread only.
class LCocoaTextInputBase : public appkit::TextField, public appkit::TextFieldDelegate {
 public:
  LCocoaTextInputBase(const gfx::Rect& frame, LMacWindow* window);
  ~LCocoaTextInputBase() override;

  LMacWindow* llibWindow() const { return pWindow; }
  void setLlibWindow(LMacWindow* window) { pWindow = window; }
  bool readOnlyFlag() const { return bReadOnlyFlag; }
  void setReadOnlyFlag(bool on) { bReadOnlyFlag = on; }
  // Installs, changes or removes the length limit (UTF-16 units; 0 = none) as each input does.
  virtual void setMaximumTextLength(uint32_t length) = 0;

  // The right-click command (kSecondaryClickKey); the event goes no further.
  void RightMouseDown(const appkit::Event& event) override;
  bool ControlTextShouldEndEditing(appkit::TextField&) override { return true; }
  const LCocoaTextInputImplCell& cell() const { return cell_; }
  // The cell's title rectangle: the text, and the field editor over it, in the vertical middle.
  gfx::Rect TextRect() const override;
  // Nothing while not visible; the cell's background, then the field's text.
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 protected:
  // Sends the command stored under `key`; without one, the input's own id when `orTag` is set,
  // else only a refresh of the window.
  void Report(const void* key, bool orTag);
  // Observes a notification of this input's for as long as the input lives.
  void Observe(const std::string& name, appkit::NotificationHandler handler);

 private:
  LMacWindow* pWindow;
  bool bReadOnlyFlag = false;
  std::vector<appkit::ObserverId> observers_;
  LCocoaTextInputImplCell cell_;
};

// The single-line input. Every change of its text (typing, and setText of LTextFieldAdditions)
// reports the main command (kCommandKey) or, without one, its own id, hides a bubble tip shown
// for another control and posts kTextInputChangedNotification; the end of an edit reports the
// end-of-editing command (kEndEditingKey) or its id. A formatter's refusal with a description
// shows the description as the window's bubble tip at the input, from the main queue. It draws
// a one-point frame in the control shadow colour and its prompt in light grey while empty.
class LCocoaTextInputImpl : public LCocoaTextInputBase {
 public:
  LCocoaTextInputImpl(const gfx::Rect& frame, LMacWindow* window);
  const char* ClassName() const override { return "LCocoaTextInputImpl"; }

  void textDidChange();
  void textDidEndEditing();
  void ControlTextDidChange(appkit::TextField&) override { textDidChange(); }
  void ControlTextDidEndEditing(appkit::TextField&) override { textDidEndEditing(); }
  void DidFailToValidatePartialString(appkit::TextField&,
                                      const std::string& partial,
                                      const std::string& error) override;

  // A length or number formatter takes the limit; without a formatter a limit above 0 installs
  // a length formatter; another formatter is left alone.
  void setMaximumTextLength(uint32_t length) override;
  // A new number formatter, decimal or integer.
  void setFormatDecimal(bool decimal);
  // Selectable while enabled, editable while enabled and not read-only.
  void SetEnabled(bool enabled) override;

  bool acceptsFirstResponder() const { return acceptsFirstResponder_ != 0; }
  void setAcceptsFirstResponder(bool accepts) { acceptsFirstResponder_ = accepts ? 1 : 0; }
  bool textChanged() const { return textChanged_; }
  void setTextChanged(bool changed) { textChanged_ = changed; }
  const std::string& prompt() const { return prompt_; }
  void setPrompt(const std::string& prompt);

  bool AcceptsFirstResponder() override;
  bool PerformKeyEquivalent(const appkit::Event& event) override;
  void UpdateTrackingAreas() override;
  void CursorUpdate(const appkit::Event& event) override;
  void MouseExited(const appkit::Event& event) override;
  // Adds the frame and, while empty and not edited, the prompt.
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  int8_t acceptsFirstResponder_ = 1;
  bool textChanged_ = false;
  std::string prompt_;
};

// Posted by an input after it reported a change of its text, with the input as object.
extern const char kTextInputChangedNotification[];

// Draws a prompt in light grey 7 points in from the left of `bounds`, its line (trunc(font scale x
// point size + 0.5) points) in the vertical middle: the inputs' and the combo box's prompt.
void DrawControlPrompt(gfx::Canvas& canvas,
                       const gfx::Font& font,
                       const gfx::Rect& bounds,
                       const std::string& prompt);

// The view as either input, as the plain input (not the password input), or null.
LCocoaTextInputBase* AsTextInput(appkit::View* view);
LCocoaTextInputImpl* AsPlainTextInput(appkit::View* view);
