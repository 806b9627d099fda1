#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/text_field.h"

class LMacWindow;

// A one-line text drawn as a link (link blue, underlined). A click, or Space or Return while it has
// the focus (its ring drawn round it as round a button), opens its URL with the user's browser
// through the system opener, or, without a URL, sends the control id to the window as a command.
// Disabled (bEnabled off) it ignores the mouse and shows the disabled text colour; the text field's
// own enabling stays as it is. Owned by the window's view; main thread only.
class LCocoaHyperLinkImpl : public appkit::TextField {
 public:
  // Link blue: red 0, green 0, blue 238/255.
  static const gfx::Color kLinkColor;

  LCocoaHyperLinkImpl(const gfx::Rect& rect, LMacWindow* window);
  // Made with its text (empty for none).
  static std::shared_ptr<LCocoaHyperLinkImpl> hyperLinkWithStringAndRect(const char* text,
                                                                         const gfx::Rect& rect,
                                                                         LMacWindow* window);
  const char* ClassName() const override { return "LCocoaHyperLinkImpl"; }

  // Link colour, label font, accepting first responder, underlined and enabled.
  void InitControlAttributes();
  void setText(const char* utf8);
  // An empty text means no URL; otherwise the URL made from the text (itself when valid, else
  // percent-escaped).
  void setURL(const char* utf8);
  const std::optional<std::string>& url() const { return url_; }
  void setColor(const gfx::Color& color);
  const gfx::Color& color() const { return urlColor_; }
  void setUnderLine(bool on) { bUnderLine = on; }
  void setEnabled(bool enabled);
  bool enabled() const { return bEnabled; }
  // The value gets the link colour and, when underlining, a single underline over its length.
  void updateText();
  // The value loses its underline when underlining.
  void updateTextNormal();

  void MouseDown(const appkit::Event& event) override;
  void KeyDown(const appkit::Event& event) override;
  bool TakesReturnWhenFocused() const override { return true; }
  void UpdateTrackingAreas() override;
  void CursorUpdate(const appkit::Event& event) override;
  void MouseExited(const appkit::Event& event) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
  bool AcceptsFirstResponder() override { return _acceptsFirstResponder != 0; }
  // A link takes the focus but is never edited: no field editor comes over it, and the window
  // draws its focus ring.
  bool BecomeFirstResponder() override { return true; }
  bool DrawsOwnFocusRing() const override { return false; }
  // A click opens it and leaves the focus where it was; a window never opens on it.
  bool TakesFocusOnClick() const override { return false; }
  void setAcceptsFirstResponder(bool accepts) { _acceptsFirstResponder = accepts ? 1 : 0; }

  LMacWindow* llibWindow() const { return pWindow; }
  void setLlibWindow(LMacWindow* window) { pWindow = window; }

 private:
  // What a click does: opens the URL, or sends the command without one; nothing while disabled.
  void Follow();

  LMacWindow* pWindow;
  std::optional<std::string> url_;
  gfx::Color urlColor_ = kLinkColor;
  bool bUnderLine = true;
  bool bEnabled = true;
  int8_t _acceptsFirstResponder = 1;
};

// Whether the URL may be handed to the opener: a "javascript:" URL runs script in the browser
// instead of opening a page, so it is refused.
bool IsOpenableLinkUrl(const std::string& url);

// The hyperlink of the id in the window, or null.
LCocoaHyperLinkImpl* HyperlinkOf(LMacWindow* window, int id);
// setText: on the hyperlink of the id.
void SetHyperlinkText(LMacWindow* window, int id, const char* text);
