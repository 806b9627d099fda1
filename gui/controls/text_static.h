#pragma once

#include <string>

#include "platform/appkit/text_field.h"

class LMacWindow;

// Static text: a label in the system label font and the text colour, drawn by drawStatic of
// LTextFieldAdditions. Owned by the window's view; main thread only.
class LCocoaTextStaticImpl : public appkit::TextField {
 public:
  LCocoaTextStaticImpl(const gfx::Rect& frame, LMacWindow* window);
  // Made with its text (setStaticText).
  static std::shared_ptr<LCocoaTextStaticImpl> staticWithString(const std::string& text,
                                                                const gfx::Rect& frame,
                                                                LMacWindow* window);
  const char* ClassName() const override { return "LCocoaTextStaticImpl"; }

  LMacWindow* llibWindow() const { return pWindow; }
  void setLlibWindow(LMacWindow* window) { pWindow = window; }
  // While the text colour is the text colour or the disabled grey it follows the enabling; a
  // colour of the program's own stays.
  void SetEnabled(bool enabled) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  LMacWindow* pWindow;
};

// The grey of disabled static text.
extern const gfx::Color kDisabledStaticTextColour;

// The view as static text, or null.
LCocoaTextStaticImpl* AsStaticText(appkit::View* view);
