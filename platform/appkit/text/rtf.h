#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/font.h"

namespace appkit {

// Rich text in RTF, the subset text views exchange: font families, bold, italic, underline,
// strike-through, point sizes, text and background colours, paragraph alignment, first-line
// indent and spacing before and after, paragraphs and tabs, Unicode characters (\uN) and the
// code-page 1252 characters (\'hh).

// The limits of the reader: larger input or deeper nesting is refused.
constexpr size_t kRtfMaximumSize = 64u << 20;
constexpr int kRtfMaximumGroupDepth = 256;

// The RTF of the text; runs without a font are written in `baseFont`.
std::string WriteRtf(const gfx::AttributedString& text, const gfx::Font& baseFont);
// Reads RTF into `out`. Fonts that are not installed keep `baseFont`'s family with the run's size
// and traits. False (and `out` untouched) for data that is not RTF, too large or nested too
// deeply.
[[nodiscard]] bool ReadRtf(std::string_view data,
                           const gfx::Font& baseFont,
                           gfx::AttributedString* out);

}  // namespace appkit
