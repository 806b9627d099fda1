#pragma once

#include <optional>
#include <string>

#include "platform/graphics/font.h"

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
