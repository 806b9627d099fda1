/*
 * Implements a font as an owned Pango description plus a flag that marks the system font. Lookups
 * by family go through Pango's list of installed families, lookups by PostScript or full name
 * through Fontconfig, and both end in MakeDescription. Nothing is loaded at that point: metrics
 * and character coverage are worked out when asked for, through the calling thread's text context.
 * Vertical metrics are cached per thread, the others load the face each time.
 */
#include "platform/graphics/font.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <utility>
#include <vector>

#include "platform/graphics/text_context.h"

namespace gfx {
namespace {

// The caller owns the result, which the Font constructor takes over. Pango copies the family
// string, so it may be a temporary one.
PangoFontDescription* MakeDescription(const char* family,
                                      double sizePt,
                                      uint32_t traits,
                                      int weight) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, family);
  // An absolute size is not scaled by the context's resolution. Pango counts in 1/1024 units, so
  // 12 is stored as 12288.
  pango_font_description_set_absolute_size(d, sizePt * PANGO_SCALE);
  pango_font_description_set_style(
      d, (traits & kItalicFontTrait) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An explicit weight wins over the traits, and 0 or less means none was given. The bold trait
  // then acts as a lower bound: a weight of 300 is raised to bold, while one above bold is kept.
  int w = weight > 0 ? weight : ((traits & kBoldFontTrait) ? kBoldFontWeight : kRegularFontWeight);
  if ((traits & kBoldFontTrait) && w < kBoldFontWeight)
    w = kBoldFontWeight;
  pango_font_description_set_weight(d, static_cast<PangoWeight>(w));
  return d;
}

// The installed family whose name equals `name` without regard to case; empty when none.
std::string InstalledFamily(const std::string& name) {
  PangoFontFamily** families = nullptr;
  int count = 0;
  // The array is ours to free, but the families in it belong to the font map, so the name is
  // copied out. The result has the installed spelling, not the caller's.
  pango_font_map_list_families(TextContext::FontMapForThisThread(), &families, &count);
  std::string found;
  for (int i = 0; i < count; ++i) {
    const char* candidate = pango_font_family_get_name(families[i]);
    if (candidate && g_ascii_strcasecmp(candidate, name.c_str()) == 0) {
      found = candidate;
      break;
    }
  }
  g_free(families);
  return found;
}

struct VerticalMetrics {
  double ascent = 0;
  double descent = 0;
};

// The ascent and descent of a description on this thread. Pango measures a font by laying out a
// sample text each time it is asked, and every label's layout asks: what it answered is kept per
// description for the thread's life (the thread's text context never changes).
VerticalMetrics VerticalMetricsOf(const PangoFontDescription* d) {
  // Owns the copied descriptions and frees them when the thread ends.
  struct Known {
    std::vector<std::pair<PangoFontDescription*, VerticalMetrics>> fonts;
    ~Known() {
      for (auto& [description, metrics] : fonts)
        pango_font_description_free(description);
    }
  };
  // One list per thread needs no lock. Each size or weight of a family is a separate entry, found
  // by a linear search.
  thread_local Known known;
  for (const auto& [description, metrics] : known.fonts) {
    if (pango_font_description_equal(description, d))
      return metrics;
  }
  PangoFontMetrics* m = pango_context_get_metrics(TextContext::ForThisThread(), d, nullptr);
  const VerticalMetrics metrics{
      static_cast<double>(pango_font_metrics_get_ascent(m)) / PANGO_SCALE,
      static_cast<double>(pango_font_metrics_get_descent(m)) / PANGO_SCALE};
  pango_font_metrics_unref(m);
  // The key must be a copy, because the description passed in belongs to a Font that may be gone
  // before the next lookup.
  known.fonts.emplace_back(pango_font_description_copy(d), metrics);
  return metrics;
}

// The face the description resolves to on this thread; null when none loads. Unref when done.
PangoFont* LoadFont(const PangoFontDescription* d) {
  return pango_context_load_font(TextContext::ForThisThread(), d);
}

}  // namespace

Font::Font() : Font(MakeDescription(kSystemFontFamily, kSystemFontSize, 0, 0), true) {}

// Takes ownership of the description; the destructor frees it.
Font::Font(PangoFontDescription* description, bool isSystem)
    : description_(description), isSystem_(isSystem) {}

Font::~Font() {
  pango_font_description_free(description_);
}

// Copies the description itself, as two fonts sharing one would both free it.
Font::Font(const Font& other)
    : description_(pango_font_description_copy(other.description_)), isSystem_(other.isSystem_) {}

Font& Font::operator=(const Font& other) {
  // Without this test, assigning a font to itself would free the description before copying it.
  if (this != &other) {
    pango_font_description_free(description_);
    description_ = pango_font_description_copy(other.description_);
    isSystem_ = other.isSystem_;
  }
  return *this;
}

// The system flag is not compared, so fonts with equal descriptions are equal however they were
// made.
bool Font::operator==(const Font& other) const {
  return pango_font_description_equal(description_, other.description_);
}

// Checks the family first because Pango would quietly substitute another for a missing one. On
// failure `out` is left untouched.
bool Font::FromFamily(const std::string& family,
                      double sizePt,
                      uint32_t traits,
                      int weight,
                      Font* out) {
  std::string installed = InstalledFamily(family);
  if (installed.empty())
    return false;
  *out = Font(MakeDescription(installed.c_str(), sizePt, traits, weight),
              g_ascii_strcasecmp(installed.c_str(), kSystemFontFamily) == 0);
  return true;
}

// Tries the name as a PostScript name, such as DejaVuSans-Bold, and then as a full name, such as
// DejaVu Sans Bold. The first font listed supplies family, slant and weight; `out` is written only
// when one is found.
bool Font::FromName(const std::string& name, double sizePt, Font* out) {
  if (name.empty())
    return false;
  bool found = false;
  const char* const keys[] = {FC_POSTSCRIPT_NAME, FC_FULLNAME};
  for (const char* key : keys) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, key, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SLANT, FC_WEIGHT, nullptr);
    // Lists only fonts that match the pattern, with no substitution, so an unknown name gives an
    // empty set.
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    if (set && set->nfont > 0) {
      // The string stays the property of the font set, and slant and weight keep these defaults
      // when the font does not state them.
      FcChar8* family = nullptr;
      int slant = FC_SLANT_ROMAN;
      int fcWeight = FC_WEIGHT_REGULAR;
      FcPatternGetString(set->fonts[0], FC_FAMILY, 0, &family);
      FcPatternGetInteger(set->fonts[0], FC_SLANT, 0, &slant);
      FcPatternGetInteger(set->fonts[0], FC_WEIGHT, 0, &fcWeight);
      if (family) {
        // Oblique faces count as italic too. Boldness is not set as a trait, since the weight
        // carries it.
        uint32_t traits = slant != FC_SLANT_ROMAN ? kItalicFontTrait : 0;
        // Fontconfig has its own weight scale, on which bold is 200; this converts it to the 700
        // that Pango uses. A failed conversion gives a negative number, replaced by regular below.
        int weight = FcWeightToOpenType(fcWeight);
        *out = Font(MakeDescription(reinterpret_cast<const char*>(family), sizePt, traits,
                                    weight > 0 ? weight : kRegularFontWeight),
                    false);
        found = true;
      }
    }
    // Runs before the early return on both outcomes; the new font no longer needs the set because
    // its family name was copied.
    if (set)
      FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (found)
      return true;
  }
  return false;
}

Font Font::SystemFont(double sizePt) {
  return Font(MakeDescription(kSystemFontFamily, sizePt, 0, 0), true);
}

Font Font::BoldSystemFont(double sizePt) {
  return Font(MakeDescription(kSystemFontFamily, sizePt, kBoldFontTrait, 0), true);
}

Font Font::LabelFont(double sizePt) {
  return SystemFont(sizePt);
}

std::string Font::Family() const {
  const char* family = pango_font_description_get_family(description_);
  return family ? family : "";
}

double Font::PointSize() const {
  return static_cast<double>(pango_font_description_get_size(description_)) / PANGO_SCALE;
}

// Derived from the description, so a font made with only a heavy weight also reports the bold
// trait, and any slanted style reports italic.
uint32_t Font::Traits() const {
  uint32_t traits = 0;
  if (pango_font_description_get_style(description_) != PANGO_STYLE_NORMAL)
    traits |= kItalicFontTrait;
  if (Weight() >= kBoldFontWeight)
    traits |= kBoldFontTrait;
  return traits;
}

int Font::Weight() const {
  return static_cast<int>(pango_font_description_get_weight(description_));
}

// Changes the size alone; family, style and exact weight are kept.
Font Font::WithSize(double sizePt) const {
  Font copy(*this);
  pango_font_description_set_absolute_size(copy.description_, sizePt * PANGO_SCALE);
  return copy;
}

// The traits replace the old ones, and passing weight 0 drops any explicit weight: a font of
// weight 300 with no traits becomes regular.
Font Font::WithTraits(uint32_t traits) const {
  return Font(MakeDescription(Family().c_str(), PointSize(), traits, 0), isSystem_);
}

double Font::Ascender() const {
  return VerticalMetricsOf(description_).ascent;
}

double Font::Descender() const {
  return VerticalMetricsOf(description_).descent;
}

// The sum of the two metrics, with no extra gap between lines.
double Font::LineHeight() const {
  return Ascender() + Descender();
}

double Font::CapHeight() const {
  PangoFont* font = LoadFont(description_);
  if (!font)
    return 0;
  // Read in font units from an unscaled font over the same face, then scaled to the point size.
  hb_face_t* face = hb_font_get_face(pango_font_get_hb_font(font));
  // A new HarfBuzz font has the face's units per em as its scale, so positions come back in font
  // units.
  hb_font_t* unscaled = hb_font_create(face);
  // Faces with an older OS/2 table have no cap height: the height of "H" stands in.
  hb_position_t capHeight = 0;
  hb_ot_metrics_get_position_with_fallback(unscaled, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight);
  // Read before the Pango font is released, because the face belongs to it.
  const unsigned upem = hb_face_get_upem(face);
  hb_font_destroy(unscaled);
  g_object_unref(font);
  // For example, 1434 units of 2048 at size 16 give 11.2. A face reporting 0 units per em yields 0
  // instead of a division by zero.
  return upem > 0 ? capHeight * PointSize() / upem : 0;
}

// Asks this one face only; text layout may still show the character by falling back to another
// font.
bool Font::CoversCharacter(char32_t c) const {
  PangoFont* font = LoadFont(description_);
  if (!font)
    return false;
  const bool covered = pango_font_has_char(font, static_cast<gunichar>(c)) != 0;
  g_object_unref(font);
  return covered;
}

}  // namespace gfx
