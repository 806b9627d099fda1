#pragma once

#include <memory>

#include "platform/appkit/text_field.h"

class LMacWindow;

// A single-line text input of a dialog: an editable, bezelled text field that knows the window
// object it was made for. Number-only inputs refuse any text but digits; read-only inputs can be
// selected but not edited. Owned by the window's view; main thread only.
class LCocoaTextInputImpl : public appkit::TextField {
 public:
  LCocoaTextInputImpl(const gfx::Rect& frame, LMacWindow* window);
  const char* ClassName() const override { return "LCocoaTextInputImpl"; }

  LMacWindow* llibWindow() const { return llibWindow_; }
  void setID(int id) { SetTag(id); }
  void setTextAlignmentLeft() { SetAlignment(gfx::TextAlignment::kLeft); }
  void setTextAlignmentCenter() { SetAlignment(gfx::TextAlignment::kCenter); }
  void setTextAlignmentRight() { SetAlignment(gfx::TextAlignment::kRight); }
  const std::string& prompt() const { return PlaceholderString(); }
  void setPrompt(const std::string& prompt) { SetPlaceholderString(prompt); }
  void setNumberOnly(bool on);
  bool numberOnly() const { return numberOnly_; }
  void setReadOnly(bool on);
  bool PerformKeyEquivalent(const appkit::Event& event) override;

 private:
  LMacWindow* llibWindow_;
  bool numberOnly_ = false;
};

// The password input: the text shows as bullets and never in tree dumps.
class LCocoaTextInputPasswdImpl : public LCocoaTextInputImpl {
 public:
  LCocoaTextInputPasswdImpl(const gfx::Rect& frame, LMacWindow* window);
  const char* ClassName() const override { return "LCocoaTextInputPasswdImpl"; }
};

// Static text: a label (not editable, not bezelled, no background) in the system label font.
class LCocoaTextStaticImpl : public appkit::TextField {
 public:
  LCocoaTextStaticImpl(const gfx::Rect& frame, LMacWindow* window, const std::string& text);
  const char* ClassName() const override { return "LCocoaTextStaticImpl"; }
  LMacWindow* llibWindow() const { return llibWindow_; }
  void setStaticText(const char* utf8) { SetStringValue(utf8 ? utf8 : ""); }

 private:
  LMacWindow* llibWindow_;
};

// The view as a single-line text input (a password input too), static text, or null.
LCocoaTextInputImpl* AsTextInput(appkit::View* view);
LCocoaTextStaticImpl* AsStaticText(appkit::View* view);
