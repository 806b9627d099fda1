/*
 * Turns attributed text into an RTF document in one pass over its runs. Fonts and colours are
 * numbered as the runs meet them, so the body is built first and the header, whose tables are only
 * then complete, is put in front of it at the end. Runs are cut at line breaks; a piece goes into
 * a group of its own, and paragraph controls stand before the group that opens a paragraph.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/appkit/text/rtf.h"
#include "platform/appkit/utf8.h"

namespace appkit {
namespace {

// RTF measures lengths in twentieths of a point: 12.5 points give 250.
int Twips(double points) {
  return static_cast<int>(std::lround(points * 20));
}

int Channel(double v) {
  return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// Index of the value in the table, appended when new.
template <typename T>
size_t IndexOf(std::vector<T>* table, const T& value) {
  // Entries are only appended, so an index already written into the body stays right.
  for (size_t i = 0; i < table->size(); ++i)
    if ((*table)[i] == value)
      return i;
  table->push_back(value);
  return table->size() - 1;
}

// A colour after rounding to 0..255, without its alpha; colours that round alike share one table
// entry.
struct RgbKey {
  int r, g, b;
  bool operator==(const RgbKey&) const = default;
};

RgbKey Key(const gfx::Color& c) {
  return RgbKey{Channel(c.red), Channel(c.green), Channel(c.blue)};
}

// Text escaped for RTF: control characters of RTF, paragraphs, tabs and everything beyond ASCII
// as \uN with a '?' for readers that skip it.
void AppendEscaped(std::string* out, std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const char32_t c = FirstCodePoint(text.substr(i));
    // At least one byte, so the loop moves on, and no more than what is left of the text.
    const size_t bytes = std::max<size_t>(1, std::min(EncodeUtf8(c).size(), text.size() - i));
    i += bytes;
    if (c == '\\' || c == '{' || c == '}') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out->append("\\par\n");
    } else if (c == '\r') {
      // CR LF is one break; i already stands after the CR.
      if (i < text.size() && text[i] == '\n')
        ++i;
      out->append("\\par\n");
    } else if (c == 0x2028) {
      out->append("\\line ");
    } else if (c == '\t') {
      out->append("\\tab ");
    } else if (c >= 0x20 && c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c >= 0x80 && c < 0x10000) {
      out->append("\\u" + std::to_string(static_cast<int16_t>(c)) + "?");
    } else if (c >= 0x10000) {
      const char32_t v = c - 0x10000;
      out->append("\\u" + std::to_string(static_cast<int16_t>(0xD800 + (v >> 10))) + "?");
      out->append("\\u" + std::to_string(static_cast<int16_t>(0xDC00 + (v & 0x3FF))) + "?");
    }
  }
}

std::string ParagraphControls(const std::optional<gfx::ParagraphStyle>& style) {
  // \pard drops the settings of the paragraph before, which would otherwise carry on. The space at
  // the end closes the last control word.
  std::string out = "\\pard";
  if (!style)
    return out + " ";
  switch (style->alignment) {
    case gfx::TextAlignment::kCenter:
      out += "\\qc";
      break;
    case gfx::TextAlignment::kRight:
      out += "\\qr";
      break;
    default:
      out += "\\ql";
      break;
  }
  out += "\\fi" + std::to_string(Twips(style->firstLineHeadIndent));
  out += "\\sb" + std::to_string(Twips(style->paragraphSpacingBefore));
  out += "\\sa" + std::to_string(Twips(style->paragraphSpacing)) + " ";
  return out;
}

}  // namespace

std::string WriteRtf(const gfx::AttributedString& text, const gfx::Font& baseFont) {
  // The base font takes index 0, the one \deff0 names in the header.
  std::vector<std::string> fonts{baseFont.Family()};
  std::vector<RgbKey> colors;
  std::string body;
  // Kept across runs: a run that goes on with a paragraph writes no paragraph controls, so the
  // paragraph has the style of its first run.
  bool paragraphStart = true;
  for (const gfx::AttributedString::Run& run : text.Runs()) {
    const gfx::TextAttributes& a = run.attributes;
    const gfx::Font font = a.font ? *a.font : baseFont;
    std::string controls = "\\plain\\f" + std::to_string(IndexOf(&fonts, font.Family()));
    // Font size counts in half points: 12.5 becomes \fs25.
    controls += "\\fs" + std::to_string(static_cast<int>(std::lround(font.PointSize() * 2)));
    if (font.Traits() & gfx::kBoldFontTrait)
      controls += "\\b";
    if (font.Traits() & gfx::kItalicFontTrait)
      controls += "\\i";
    if (a.underline)
      controls += "\\ul";
    if (a.strikethrough)
      controls += "\\strike";
    // Colour numbers start at 1 because the table opens with an empty entry 0.
    if (a.foreground)
      controls += "\\cf" + std::to_string(IndexOf(&colors, Key(*a.foreground)) + 1);
    if (a.background)
      controls += "\\highlight" + std::to_string(IndexOf(&colors, Key(*a.background)) + 1);
    // Paragraph controls stand at the start of each paragraph that the run begins.
    std::string_view rest =
        std::string_view(text.Text()).substr(run.range.location, run.range.length);
    while (!rest.empty()) {
      if (paragraphStart)
        body += ParagraphControls(a.paragraph);
      body += "{" + controls + " ";
      const size_t end = rest.find_first_of("\n\r");
      // The break belongs to the piece it ends. CR LF must not be split, or AppendEscaped would
      // write two \par.
      size_t take = end == std::string_view::npos ? rest.size() : end + 1;
      if (end != std::string_view::npos && rest[end] == '\r' && take < rest.size() &&
          rest[take] == '\n')
        ++take;
      AppendEscaped(&body, rest.substr(0, take));
      body += "}";
      paragraphStart = end != std::string_view::npos;
      rest.remove_prefix(take);
    }
  }
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
  for (size_t i = 0; i < fonts.size(); ++i)
    out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 " + fonts[i] + ";}";
  out += "}\n{\\colortbl;";
  for (const RgbKey& c : colors) {
    out += "\\red" + std::to_string(c.r) + "\\green" + std::to_string(c.g) + "\\blue" +
           std::to_string(c.b) + ";";
  }
  out += "}\n";
  out += body;
  out += "}\n";
  return out;
}

}  // namespace appkit
