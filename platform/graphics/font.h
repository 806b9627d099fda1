#pragma once

#include <cstdint>
#include <string>

typedef struct _PangoFontDescription PangoFontDescription;

namespace gfx {

// Sizes of the standard fonts, in points.
constexpr double kSystemFontSize = 13.0;
constexpr double kSmallSystemFontSize = 11.0;
constexpr double kLabelFontSize = 10.0;
// The face behind the system, bold-system and label fonts; one fixed family keeps every text
// measurement (and the dialog units derived from it) the same on every machine.
constexpr char kSystemFontFamily[] = "DejaVu Sans";

// Symbolic traits of a font.
constexpr uint32_t kItalicFontTrait = 1;
constexpr uint32_t kBoldFontTrait = 2;

// Weights on the 100..900 scale (400 regular, 700 bold).
constexpr int kRegularFontWeight = 400;
constexpr int kBoldFontWeight = 700;

// A font: family, size in points, slant and weight. Value type (copies are independent), usable
// on any thread; the lookups ask the calling thread's font map.
class Font {
 public:
  // The system font at the system font size.
  Font();
  ~Font();
  Font(const Font& other);
  Font& operator=(const Font& other);
  // The same face, size, slant and weight.
  bool operator==(const Font& other) const;

  // A font of an installed family (matched without regard to case); traits add italic and bold,
  // a weight of 0 leaves the weight to the bold trait. False, with `out` unchanged, when no
  // installed family has that name.
  [[nodiscard]] static bool FromFamily(const std::string& family,
                                       double sizePt,
                                       uint32_t traits,
                                       int weight,
                                       Font* out);
  // A font by its PostScript name ("DejaVuSans-Bold") or full name ("DejaVu Sans Bold"); false
  // when no installed face has that name.
  [[nodiscard]] static bool FromName(const std::string& name, double sizePt, Font* out);
  static Font SystemFont(double sizePt);
  static Font BoldSystemFont(double sizePt);
  static Font LabelFont(double sizePt);

  std::string Family() const;
  double PointSize() const;
  // kItalicFontTrait and kBoldFontTrait as far as this font has them.
  uint32_t Traits() const;
  int Weight() const;
  bool IsSystemFont() const { return isSystem_; }

  Font WithSize(double sizePt) const;
  Font WithTraits(uint32_t traits) const;

  // Metrics in points from the font's face.
  double Ascender() const;
  double Descender() const;   // positive distance below the baseline
  double LineHeight() const;  // ascender + descender
  // The height of capital letters above the baseline (the face's table, else its "H").
  double CapHeight() const;

  // Whether the face this font resolves to has a glyph for the character (no fallback face).
  bool CoversCharacter(char32_t c) const;

  const PangoFontDescription* Description() const { return description_; }

 private:
  explicit Font(PangoFontDescription* description, bool isSystem);
  PangoFontDescription* description_ = nullptr;
  bool isSystem_ = true;
};

}  // namespace gfx
