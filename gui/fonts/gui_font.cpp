#include "gui/fonts/gui_font.h"

namespace {

// The name the system font goes by where fonts are named by the platform.
constexpr char kPlatformSystemFamily[] = ".AppleSystemUIFont";

}  // namespace

LGuiFont::LGuiFont(const LGuiFont& other) {
  if (other.font)
    *this = other;
}

LGuiFont& LGuiFont::operator=(const LGuiFont& other) {
  font = other.font;
  isSystem = other.isSystem;
  underline = other.underline;
  strikeout = other.strikeout;
  return *this;
}

std::optional<float> FontWeightTrait(int weight) {
  if (weight == 0)
    return std::nullopt;
  const float w = static_cast<float>(weight - 100) / 800.0f;
  return 2 * w - 1;
}

gfx::Font CreateFont(LGuiFont* out,
                     const std::string& family,
                     bool bold,
                     bool italic,
                     int weight,
                     float size) {
  const uint32_t traits = (italic ? gfx::kItalicFontTrait : 0) | (bold ? gfx::kBoldFontTrait : 0);
  if (!family.empty() && family != kPlatformSystemFamily) {
    out->isSystem = 0;
    gfx::Font found;
    if (gfx::Font::FromFamily(family, size, traits, weight, &found))
      return found;
    if (gfx::Font::FromName(family, size, &found))
      return found;
  }
  out->isSystem = 1;
  gfx::Font system = bold ? gfx::Font::BoldSystemFont(size) : gfx::Font::LabelFont(size);
  return italic ? system.WithTraits(system.Traits() | gfx::kItalicFontTrait) : system;
}
