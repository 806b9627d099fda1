#pragma once

#include <optional>
#include <string>

#include "platform/graphics/font.h"

namespace appkit {
class Control;
}

// The font value that controls and paint controls draw with: a font and the two text styles the
// font itself does not carry. Copying copies the font.
class LGuiFont {
 public:
  LGuiFont() = default;
  // Starts from the default state and copies only when the source has a font.
  LGuiFont(const LGuiFont& other);
  // Replaces the font and all three flags with the source's.
  LGuiFont& operator=(const LGuiFont& other);

  static void SetUnderline(LGuiFont* font, bool flag) { font->underline = flag ? 1 : 0; }
  // The same font at |size| / GetFontScaleFactor(); nothing without a font.
  void SetPixelSize(int size);

  // The control's font (the label font at the system size when it has none) with its text styles
  // and traits, sized in device pixels of the control's screen. Underline and strikethrough count
  // only when they cover the control's whole title (or, without a title, its value). Nothing for
  // a null control.
  static void FromControl(const appkit::Control* control, LGuiFont* out);
  // The control's family (the system font without a control or font) at its size (the system
  // size) plus sizeDelta / GetFontScaleFactor(), bold as given, not italic; the underline flag is
  // stored as given.
  static void FromControlSized(LGuiFont* out,
                               const appkit::Control* control,
                               int sizeDelta,
                               bool bold,
                               bool underline);
  // A font of `family` whose styles follow the modes (0 as the control's font, 2 on, anything
  // else off), at the control font's size (the system size without one) times sizeFactor.
  static void FromControlFont(LGuiFont* out,
                              const appkit::Control* control,
                              const std::string& family,
                              int boldMode,
                              int italicMode,
                              int underlineMode,
                              int strikeoutMode,
                              float sizeFactor);

  std::optional<gfx::Font> font;
  uint8_t isSystem = 1;  // the font builder fell back to the system font
  uint8_t underline = 0;
  uint8_t strikeout = 0;
};

// The weight trait of a 100..900 weight, 2w - 1 with w = (weight - 100) / 800: -1 for 100, 0 for
// 500, +1 for 900. None for weight 0 (the weight is left to the bold trait).
std::optional<float> FontWeightTrait(int weight);

// Builds a font of `family` (matched as a family, then as a face name) with the traits and the
// 100..900 weight (0: none) at `size` points; sets `out->isSystem` to 0. An empty, unknown or
// ".AppleSystemUIFont" family gives the label font (the bold system font when bold, slanted when
// italic) and sets `out->isSystem` to 1. Only the flag of `out` is set; the font is returned.
gfx::Font CreateFont(LGuiFont* out,
                     const std::string& family,
                     bool bold,
                     bool italic,
                     int weight,
                     float size);
