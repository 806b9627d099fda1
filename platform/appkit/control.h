#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/view.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

namespace appkit {

class Button;
class TextField;

// The base of every control: a view with a font, an alignment, a value (kept as attributed text;
// its string, int and double forms read and write the same value), an optional attributed title,
// a text colour, and an action that it sends to its target or, without a target, up the key
// window's responder chain (Application::SendAction). It draws its title (or, without one, its
// value) through the canvas; subclasses draw their bezels around it. Main thread only.
class Control : public View {
 public:
  explicit Control(const gfx::Rect& frame = gfx::Rect());
  const char* ClassName() const override { return "Control"; }
  std::string InspectionText() const override { return DisplayedText().Text(); }
  Control* AsControl() override { return this; }
  // The control as a button, or null.
  virtual Button* AsButton() { return nullptr; }
  // The control as a text field, or null.
  virtual TextField* AsTextField() { return nullptr; }

  // --- Text settings. Without a font of its own the control uses the system font.
  const std::optional<gfx::Font>& GetFont() const { return font_; }
  void SetFont(std::optional<gfx::Font> font);
  gfx::Font EffectiveFont() const;
  gfx::TextAlignment Alignment() const { return alignment_; }
  void SetAlignment(gfx::TextAlignment alignment);
  gfx::LineBreakMode GetLineBreakMode() const { return lineBreakMode_; }
  void SetLineBreakMode(gfx::LineBreakMode mode);
  const gfx::Color& TextColor() const { return textColor_; }
  void SetTextColor(const gfx::Color& color);

  // --- The value.
  std::string StringValue() const { return value_.Text(); }
  virtual void SetStringValue(const std::string& value);
  // The value read as a number: its leading number, 0 when it starts with none.
  virtual int IntValue() const;
  virtual double DoubleValue() const;
  virtual void SetIntValue(int value);
  virtual void SetDoubleValue(double value);
  const gfx::AttributedString& AttributedStringValue() const { return value_; }
  virtual void SetAttributedStringValue(gfx::AttributedString value);

  // --- The title (buttons and boxes); null when the control has none.
  const gfx::AttributedString* AttributedTitle() const { return title_ ? &*title_ : nullptr; }
  std::string Title() const { return title_ ? title_->Text() : std::string(); }
  void SetTitle(const std::string& title);
  void SetAttributedTitle(gfx::AttributedString title);

  // --- The action.
  Responder* Target() const { return target_; }
  void SetTarget(Responder* target) { target_ = target; }
  const std::string& Action() const { return action_; }
  void SetAction(std::string action) { action_ = std::move(action); }
  // Sends the action (nothing for a disabled control or without an action); true when a
  // responder performed it.
  [[nodiscard]] bool SendAction();

  // --- Size: what the control needs to show its text whole (subclasses add their bezels).
  virtual gfx::Size IntrinsicContentSize() const;
  void SizeToFit();

  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 protected:
  // The title when the control has one, else the value.
  const gfx::AttributedString& DisplayedText() const { return title_ ? *title_ : value_; }
  // The colour text is drawn in: the text colour, dimmed while disabled.
  gfx::Color EffectiveTextColor() const;
  // Draws the text in the rectangle with the control's font, alignment and line-break mode,
  // centred vertically.
  void DrawTextInRect(gfx::Canvas& canvas,
                      const gfx::AttributedString& text,
                      const gfx::Rect& rect,
                      const gfx::Color& color) const;
  // A layout of the text in the control's font and settings, `width` wide (0: no limit).
  std::unique_ptr<gfx::TextLayout> MakeLayout(const gfx::AttributedString& text,
                                              double width) const;

 private:
  std::optional<gfx::Font> font_;
  gfx::TextAlignment alignment_ = gfx::TextAlignment::kNatural;
  gfx::LineBreakMode lineBreakMode_ = gfx::LineBreakMode::kClip;
  gfx::Color textColor_;
  gfx::AttributedString value_;
  std::optional<gfx::AttributedString> title_;
  Responder* target_ = nullptr;
  std::string action_;
  // The layout DrawTextInRect drew last and what it was made from: the same text drawn again in
  // the same font and settings at the same width is not laid out again (a label beside a
  // changing one, a field drawn again for its neighbour's sake).
  struct DrawnLayout {
    gfx::AttributedString text;
    std::optional<gfx::Font> font;
    gfx::TextAlignment alignment = gfx::TextAlignment::kNatural;
    gfx::LineBreakMode lineBreakMode = gfx::LineBreakMode::kClip;
    double width = 0;
    std::unique_ptr<gfx::TextLayout> layout;
  };
  mutable DrawnLayout drawn_;
};

}  // namespace appkit
