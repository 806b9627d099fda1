/*
 * Parses RTF in a single pass and builds an attributed string. Read() walks the bytes: braces save
 * and restore the formatting state, backslashes go to ControlWord(), and other characters go to
 * the current destination, which is the text, a table or nothing. Words change the state or
 * produce characters through Text(), which appends them with the attributes Attributes() derives
 * from the state. Paragraph settings are applied afterwards by EndParagraph(). The font and colour
 * tables have to be read before the text that refers to them.
 */
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/appkit/text/rtf.h"
#include "platform/appkit/utf8.h"

namespace appkit {
namespace {

// Code page 1252's characters 0x80..0x9F (0: unassigned); the rest is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes outside 0x80..0x9F have the same number in Unicode: 0xE9 returns U+00E9. Unassigned ones
// become a question mark, so the character still counts as one.
char32_t FromCp1252(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0)
    return kCp1252High[byte - 0x80] ? kCp1252High[byte - 0x80] : U'?';
  return byte;
}

// Where the characters of a group go. Nested groups inherit it, so everything inside a skipped
// group is skipped too unless a group there names another destination.
enum class Destination { kText, kFontTable, kColorTable, kSkip };

// Character formatting as the file states it. The font and the colours are numbers into the file's
// tables, resolved only in Attributes(); the default of 24 half-points is 12 points.
struct CharacterState {
  int font = 0;
  int halfPoints = 24;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  int foreground = 0;
  int background = 0;
  bool operator==(const CharacterState&) const = default;
};

// Paragraph formatting in twips, twentieths of a point. A state equal to the default means that no
// paragraph style is written.
struct ParagraphState {
  gfx::TextAlignment alignment = gfx::TextAlignment::kNatural;
  int firstIndent = 0;  // twips
  int spaceBefore = 0;
  int spaceAfter = 0;
  bool operator==(const ParagraphState&) const = default;
};

struct GroupState {
  Destination destination = Destination::kText;
  CharacterState character;
  ParagraphState paragraph;
  int unicodeSkip = 1;
};

// Good for one Read(): position, tables and text are not reset. It keeps only a view of the data,
// which must outlive it.
class Reader {
 public:
  Reader(std::string_view data, const gfx::Font& baseFont) : data_(data), baseFont_(baseFont) {}

  bool Read(gfx::AttributedString* out);

 private:
  bool ControlWord();
  void Word(std::string_view word, bool hasParameter, int parameter);
  void Text(char32_t c);
  void EndParagraph();
  const gfx::TextAttributes& Attributes();
  void FontTableText(char c);
  void ColorTableText(char c);

  std::string_view data_;
  size_t at_ = 0;
  gfx::Font baseFont_;
  // Holds the state from before each open group, while state_ is the one in force; its size is the
  // nesting depth.
  std::vector<GroupState> stack_;
  GroupState state_;
  bool groupStart_ = false;  // the next control word is the first of its group
  bool starred_ = false;     // the group began with \*
  int skipCharacters_ = 0;   // after \uN
  // The first half of a surrogate pair waiting for its second, or 0 for none.
  char16_t highSurrogate_ = 0;
  std::map<int, std::string> fonts_;
  int currentFont_ = 0;
  std::string fontName_;
  // An entry without a value stands for no explicit colour.
  std::vector<std::optional<gfx::Color>> colors_;
  // -1 marks a component not given since the last entry.
  int red_ = -1, green_ = -1, blue_ = -1;
  gfx::AttributedString text_;
  // Byte offset in text_ where the unfinished paragraph begins.
  size_t paragraphStart_ = 0;
  // The attributes of the last character state (fonts are looked up once per change).
  std::optional<CharacterState> cachedState_;
  gfx::TextAttributes cached_;
};

bool Reader::Read(gfx::AttributedString* out) {
  // Every refusal returns before `out` is assigned, so the caller's string stays as it was.
  if (data_.size() > kRtfMaximumSize || data_.substr(0, 5) != "{\\rtf")
    return false;
  while (at_ < data_.size()) {
    const char c = data_[at_];
    if (c == '{') {
      if (stack_.size() >= static_cast<size_t>(kRtfMaximumGroupDepth))
        return false;
      // Only a copy is pushed; the new group starts with its parent's settings.
      stack_.push_back(state_);
      groupStart_ = true;
      starred_ = false;
      ++at_;
    } else if (c == '}') {
      if (stack_.empty())
        return false;
      // Closes a font name that has no semicolon before its group ends, so that it does not run
      // into the next one.
      if (state_.destination == Destination::kFontTable && !fontName_.empty())
        FontTableText(';');
      // Must come before the state is restored, as EndParagraph() reads the paragraph settings in
      // force.
      if (stack_.size() == 1)
        EndParagraph();  // the last paragraph, in the document's settings
      state_ = stack_.back();
      stack_.pop_back();
      groupStart_ = false;
      ++at_;
      // Whatever follows the outermost group is ignored.
      if (stack_.empty())
        break;
    } else if (c == '\\') {
      if (!ControlWord())
        return false;
    } else if (c == '\r' || c == '\n') {
      // Line breaks in the file are only layout of the source; paragraphs come from \par.
      ++at_;
    } else {
      groupStart_ = false;
      ++at_;
      if (state_.destination == Destination::kFontTable)
        FontTableText(c);
      else if (state_.destination == Destination::kColorTable)
        ColorTableText(c);
      else if (static_cast<unsigned char>(c) >= 0x80)
        Text(FromCp1252(static_cast<unsigned char>(c)));
      else
        Text(static_cast<unsigned char>(c));
    }
  }
  // Matters when the data ends with groups still open, which is accepted. After a proper closing
  // brace the paragraph is already finished and this changes nothing.
  EndParagraph();
  *out = std::move(text_);
  return true;
}

// Handles one backslash sequence: a single symbol, or a word with an optional number. It returns
// false only when the data ends right after the backslash or within the two digits of \'hh;
// unknown symbols and words are passed over.
bool Reader::ControlWord() {
  ++at_;  // the backslash
  if (at_ >= data_.size())
    return false;
  const char c = data_[at_];
  if (!std::isalpha(static_cast<unsigned char>(c))) {
    ++at_;
    const bool first = groupStart_;
    groupStart_ = false;
    switch (c) {
      case '*':
        if (first)
          starred_ = true;
        // Keeps the group's start open so that the next word is still treated as its destination.
        groupStart_ = first;  // the destination's word follows
        return true;
      case '\'': {
        if (at_ + 2 > data_.size())
          return false;
        const std::string hex(data_.substr(at_, 2));
        at_ += 2;
        char* end = nullptr;
        const long byte = std::strtol(hex.c_str(), &end, 16);
        // Two characters that do not parse as a hexadecimal number are dropped and reading goes
        // on. For \'e9 the byte is 0xE9 and the text gets "é".
        if (end != hex.c_str() + 2)
          return true;
        if (state_.destination == Destination::kFontTable)
          FontTableText(static_cast<char>(byte));
        else
          Text(FromCp1252(static_cast<unsigned char>(byte)));
        return true;
      }
      case '~':
        Text(0xA0);
        return true;
      case '_':
        Text(0x2011);
        return true;
      case '\\':
      case '{':
      case '}':
        Text(static_cast<unsigned char>(c));
        return true;
      case '\n':
      case '\r':
        Word("par", false, 0);
        return true;
      default:
        return true;  // \- and other symbols: nothing to show
    }
  }
  // In "\fs28 Hi" the word is "fs" and the number 28. The lengths are capped at 32 letters and 10
  // number characters, so a longer run is left to be read as text.
  const size_t wordStart = at_;
  while (at_ < data_.size() && std::isalpha(static_cast<unsigned char>(data_[at_])) &&
         at_ - wordStart < 32)
    ++at_;
  const std::string_view word = data_.substr(wordStart, at_ - wordStart);
  bool hasParameter = false;
  long parameter = 0;
  const size_t numberStart = at_;
  if (at_ < data_.size() && data_[at_] == '-')
    ++at_;
  while (at_ < data_.size() && std::isdigit(static_cast<unsigned char>(data_[at_])) &&
         at_ - numberStart < 10)
    ++at_;
  if (at_ > numberStart && !(at_ == numberStart + 1 && data_[numberStart] == '-')) {
    hasParameter = true;
    parameter =
        std::strtol(std::string(data_.substr(numberStart, at_ - numberStart)).c_str(), nullptr, 10);
  }
  // One space ends the control word and is not text; a second one would be.
  if (at_ < data_.size() && data_[at_] == ' ')
    ++at_;
  const bool first = groupStart_;
  groupStart_ = false;
  // A destination counts only as the first word of its group. Elsewhere the same word goes to
  // Word(), which ignores it.
  if (first) {
    if (word == "fonttbl") {
      state_.destination = Destination::kFontTable;
      return true;
    }
    if (word == "colortbl") {
      state_.destination = Destination::kColorTable;
      return true;
    }
    // The content of these groups is not body text and would otherwise appear in the result.
    static constexpr std::string_view kSkipped[] = {"stylesheet",
                                                    "info",
                                                    "pict",
                                                    "object",
                                                    "header",
                                                    "footer",
                                                    "headerl",
                                                    "headerr",
                                                    "headerf",
                                                    "footerl",
                                                    "footerr",
                                                    "footerf",
                                                    "listtable",
                                                    "listoverridetable",
                                                    "rsidtbl",
                                                    "generator",
                                                    "xmlnstbl",
                                                    "themedata",
                                                    "colorschememapping",
                                                    "latentstyles",
                                                    "datastore",
                                                    "fldinst",
                                                    "footnote",
                                                    "filetbl",
                                                    "revtbl",
                                                    "field_placeholder"};
    for (std::string_view skipped : kSkipped) {
      if (word == skipped) {
        state_.destination = Destination::kSkip;
        return true;
      }
    }
    // The star marks a destination that readers may ignore when they do not know it, so the whole
    // group is dropped.
    if (starred_) {
      state_.destination = Destination::kSkip;
      return true;
    }
  }
  Word(word, hasParameter, static_cast<int>(parameter));
  return true;
}

void Reader::Word(std::string_view word, bool hasParameter, int parameter) {
  CharacterState& ch = state_.character;
  ParagraphState& para = state_.paragraph;
  // A toggle without a number switches on: \b and \b1 set bold, \b0 clears it.
  const bool on = !hasParameter || parameter != 0;
  // Within the tables only their own words count, so formatting words there cannot change the
  // state.
  if (state_.destination == Destination::kFontTable) {
    if (word == "f" && hasParameter)
      currentFont_ = parameter;
    return;
  }
  if (state_.destination == Destination::kColorTable) {
    const int value = std::clamp(parameter, 0, 255);
    if (word == "red")
      red_ = value;
    else if (word == "green")
      green_ = value;
    else if (word == "blue")
      blue_ = value;
    return;
  }
  if (word == "par" || word == "sect" || word == "page") {
    Text('\n');
  } else if (word == "line") {
    Text(0x2028);
  } else if (word == "tab") {
    Text('\t');
  } else if (word == "u" && hasParameter) {
    skipCharacters_ = 0;
    // The number is a signed 16-bit value in the format, so larger codes come as negatives: -10179
    // becomes 55357, which is 0xD83D.
    Text(static_cast<char16_t>(parameter < 0 ? parameter + 65536 : parameter));
    skipCharacters_ = state_.unicodeSkip;
    return;
  } else if (word == "uc" && hasParameter) {
    state_.unicodeSkip = std::clamp(parameter, 0, 8);
  } else if (word == "emdash") {
    Text(0x2014);
  } else if (word == "endash") {
    Text(0x2013);
  } else if (word == "lquote") {
    Text(0x2018);
  } else if (word == "rquote") {
    Text(0x2019);
  } else if (word == "ldblquote") {
    Text(0x201C);
  } else if (word == "rdblquote") {
    Text(0x201D);
  } else if (word == "bullet") {
    Text(0x2022);
  } else if (word == "plain") {
    ch = CharacterState{};
  } else if (word == "pard") {
    // Resets the paragraph only; character formatting has its own reset in \plain.
    para = ParagraphState{};
  } else if (word == "b") {
    ch.bold = on;
  } else if (word == "i") {
    ch.italic = on;
  } else if (word == "ul") {
    ch.underline = on;
  } else if (word == "ulnone") {
    ch.underline = false;
  } else if (word == "strike") {
    ch.strike = on;
  } else if (word == "f" && hasParameter) {
    ch.font = parameter;
  } else if (word == "fs" && hasParameter) {
    // Limits sizes to between 1 and 1638 points.
    ch.halfPoints = std::clamp(parameter, 2, 3276);
  } else if (word == "cf" && hasParameter) {
    // Stored unchecked; Attributes() treats a number outside the table as no colour.
    ch.foreground = parameter;
  } else if ((word == "cb" || word == "highlight") && hasParameter) {
    ch.background = parameter;
  } else if (word == "ql" || word == "qj") {
    // Justified text is read as left-aligned.
    para.alignment = gfx::TextAlignment::kLeft;
  } else if (word == "qc") {
    para.alignment = gfx::TextAlignment::kCenter;
  } else if (word == "qr") {
    para.alignment = gfx::TextAlignment::kRight;
  } else if (word == "fi" && hasParameter) {
    // The limit is 1584 points either way; a negative value is a hanging first line.
    para.firstIndent = std::clamp(parameter, -31680, 31680);
  } else if (word == "sb" && hasParameter) {
    para.spaceBefore = std::clamp(parameter, 0, 31680);
  } else if (word == "sa" && hasParameter) {
    para.spaceAfter = std::clamp(parameter, 0, 31680);
  }
}

// Collects a name until its semicolon and files it under the number of the last \f. For "\f1
// Sans;" entry 1 becomes "Sans". Characters past 256 are dropped.
void Reader::FontTableText(char c) {
  if (c != ';') {
    if (fontName_.size() < 256)
      fontName_.push_back(c);
    return;
  }
  while (!fontName_.empty() && fontName_.front() == ' ')
    fontName_.erase(fontName_.begin());
  fonts_[currentFont_] = fontName_;
  fontName_.clear();
}

void Reader::ColorTableText(char c) {
  if (c != ';')
    return;
  if (colors_.size() < 4096) {
    // An entry without components still takes its place, so the numbering holds: in
    // "\colortbl;\red255\green0\blue0;" entry 0 is empty and \cf1 means red.
    if (red_ < 0 && green_ < 0 && blue_ < 0) {
      colors_.push_back(std::nullopt);
    } else {
      colors_.push_back(gfx::Color::FromRgba8(static_cast<uint8_t>(std::max(red_, 0)),
                                              static_cast<uint8_t>(std::max(green_, 0)),
                                              static_cast<uint8_t>(std::max(blue_, 0))));
    }
  }
  red_ = green_ = blue_ = -1;
}

// Returns a reference to the cached attributes, which the next call may overwrite. They are
// rebuilt only when the character state differs from the last one.
const gfx::TextAttributes& Reader::Attributes() {
  const CharacterState& ch = state_.character;
  if (cachedState_ == ch)
    return cached_;
  gfx::TextAttributes& a = cached_;
  a = gfx::TextAttributes{};
  cachedState_ = ch;
  const double size = ch.halfPoints / 2.0;
  const uint32_t traits =
      (ch.bold ? gfx::kBoldFontTrait : 0) | (ch.italic ? gfx::kItalicFontTrait : 0);
  gfx::Font font;
  auto family = fonts_.find(ch.font);
  // A number missing from the font table and a family that cannot be found both fall back to the
  // base font, with the size and traits of the run.
  if (family == fonts_.end() || !gfx::Font::FromFamily(family->second, size, traits, 0, &font))
    font = baseFont_.WithSize(size).WithTraits(traits);
  a.font = font;
  a.underline = ch.underline;
  a.strikethrough = ch.strike;
  auto color = [&](int index) -> std::optional<gfx::Color> {
    // Index 0 always means no colour, whatever the table holds there.
    if (index <= 0 || static_cast<size_t>(index) >= colors_.size())
      return std::nullopt;
    return colors_[index];
  };
  a.foreground = color(ch.foreground);
  a.background = color(ch.background);
  return a;
}

// The one way characters reach the result. The order of the checks matters: a fallback between two
// surrogate halves is dropped before it can clear the half that is waiting.
void Reader::Text(char32_t c) {
  if (state_.destination != Destination::kText)
    return;
  if (skipCharacters_ > 0) {
    --skipCharacters_;
    return;
  }
  if (c >= 0xD800 && c < 0xDC00) {
    highSurrogate_ = static_cast<char16_t>(c);
    return;
  }
  if (c >= 0xDC00 && c < 0xE000) {
    if (!highSurrogate_)
      return;
    // 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600. A second half on
    // its own is dropped above.
    c = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (c - 0xDC00);
  }
  // A first half followed by any other character is forgotten here.
  highSurrogate_ = 0;
  // Of the control characters only tabs and paragraph ends are text.
  if (c < 0x20 && c != '\t' && c != '\n')
    return;
  // The line feed is appended before the paragraph is closed, so it carries the paragraph's style
  // too.
  text_.Append(EncodeUtf8(c), Attributes());
  if (c == '\n')
    EndParagraph();
}

// The paragraph settings in force at its end hold for the whole paragraph.
void Reader::EndParagraph() {
  const ParagraphState& para = state_.paragraph;
  // An empty stretch or default settings leave the attributes without a paragraph style.
  if (text_.Length() > paragraphStart_ && !(para == ParagraphState{})) {
    gfx::ParagraphStyle style;
    style.alignment = para.alignment;
    // Twips to points: \fi720 gives an indent of 36.
    style.firstLineHeadIndent = para.firstIndent / 20.0;
    style.paragraphSpacingBefore = para.spaceBefore / 20.0;
    style.paragraphSpacing = para.spaceAfter / 20.0;
    text_.ModifyAttributes(gfx::TextRange{paragraphStart_, text_.Length() - paragraphStart_},
                           [&](gfx::TextAttributes& a) { a.paragraph = style; });
  }
  paragraphStart_ = text_.Length();
}

}  // namespace

bool ReadRtf(std::string_view data, const gfx::Font& baseFont, gfx::AttributedString* out) {
  return Reader(data, baseFont).Read(out);
}

}  // namespace appkit
