/*
 * Reads and changes the formatting of a text storage. For character formatting, an empty range
 * means the typing attributes, which change without an undo action, and a non-empty range must lie
 * within the text or the setter does nothing. Paragraph formatting is widened to whole paragraphs
 * instead, also from an empty range. Undo actions call the same public setter with the earlier or
 * opposite value and are registered before the text changes, so undoing registers a step of its
 * own in turn.
 */
#include "gui/edit/edit_formatting.h"

#include <utility>

namespace {

constexpr gfx::Color kBlack{0, 0, 0, 1};

// Decides which neighbouring stretches ConvertFonts handles as one run; fonts that agree in these
// four properties count as the same.
bool SameFont(const gfx::Font& a, const gfx::Font& b) {
  return a.Family() == b.Family() && a.PointSize() == b.PointSize() && a.Traits() == b.Traits() &&
         a.Weight() == b.Weight();
}

// Touches just the given trait: taking bold from a bold italic font leaves it italic.
gfx::Font WithTrait(const gfx::Font& font, uint32_t trait, bool on) {
  return font.WithTraits(on ? font.Traits() | trait : font.Traits() & ~trait);
}

// The font in another family with the same size and traits; the font itself when the family is
// not installed.
gfx::Font WithFamily(const gfx::Font& font, const std::string& family) {
  gfx::Font converted = font;
  if (!gfx::Font::FromFamily(family, font.PointSize(), font.Traits(), 0, &converted))
    return font;
  return converted;
}

}  // namespace

// The storage, typing attributes and undo manager are used through pointers and must stay valid
// while this object works. Undo actions capture this, so they must not run after it is gone.
LEditFormatting::LEditFormatting(appkit::TextStorage* storage,
                                 gfx::TextAttributes* typingAttributes,
                                 appkit::UndoManager* undoManager,
                                 gfx::Font baseFont,
                                 std::function<void()> textChanged)
    : storage_(storage),
      typing_(typingAttributes),
      undo_(undoManager),
      baseFont_(std::move(baseFont)),
      textChanged_(std::move(textChanged)) {}

// An empty range is never inside, so callers that accept one must test the length before calling
// this. A range at 3 with length 4 needs a text of at least 7 units.
bool LEditFormatting::Inside(Range range) const {
  return range.length > 0 && range.End() <= storage_->Length();
}

// Text without a font of its own counts as having the base font.
gfx::Font LEditFormatting::FontOf(const gfx::TextAttributes& attributes) const {
  return attributes.font ? *attributes.font : baseFont_;
}

gfx::Font LEditFormatting::TypingFont() const {
  return FontOf(*typing_);
}

void LEditFormatting::ConvertFonts(Range range,
                                   const std::function<gfx::Font(const gfx::Font&)>& convert) {
  // Comparing through FontOf joins text that has no font with text that names the base font
  // outright.
  const auto sameFont = [this](const gfx::TextAttributes& a, const gfx::TextAttributes& b) {
    return SameFont(FontOf(a), FontOf(b));
  };
  // The changes to all runs are bracketed so that the storage takes them as one edit.
  storage_->BeginEditing();
  for (size_t position = range.location; position < range.End();) {
    // Converting run by run lets each keep its other font properties. With a font change at 5 and
    // a range from 3 to 8, the passes cover 3 to 5 and 5 to 8.
    const Range run = storage_->LongestEffectiveRange(position, range, sameFont);
    // The new font is worked out from the run's present one before the run is modified.
    const gfx::Font font = convert(FontOf(storage_->AttributesAt(position)));
    storage_->ModifyAttributes(run, [&](gfx::TextAttributes& a) { a.font = font; });
    position = run.End();
  }
  storage_->EndEditing();
}

void LEditFormatting::SetTrait(uint32_t trait,
                               bool on,
                               Range range,
                               void (LEditFormatting::*setter)(bool, Range)) {
  // Typing attributes without a font get one here, made from the base font with the trait changed.
  if (range.length == 0) {
    typing_->font = WithTrait(TypingFont(), trait, on);
    return;
  }
  if (!Inside(range))
    return;
  // The public setter comes in as a member pointer, so undo goes through it with the opposite
  // value and not straight to the storage.
  undo_->RegisterUndo([this, on, range, setter] { (this->*setter)(!on, range); });
  ConvertFonts(range, [&](const gfx::Font& font) { return WithTrait(font, trait, on); });
}

bool LEditFormatting::HasTrait(uint32_t trait, Range range) const {
  // Only a font set in the typing attributes counts here; the base font is not asked.
  if (range.length == 0)
    return typing_->font && (typing_->font->Traits() & trait) != 0;
  if (!Inside(range))
    return false;
  for (const auto& run : storage_->AttributedString().Runs()) {
    // The string's runs are converted to UTF-16 units first, since the range is measured in those.
    const appkit::TextRange16 runRange = storage_->Utf16Range(run.range);
    // Ranges exclude their end: a run from 0 to 5 does not touch a range from 5 to 8. A single
    // overlapping run without the trait makes the answer false.
    if (runRange.End() > range.location && runRange.location < range.End() &&
        (FontOf(run.attributes).Traits() & trait) == 0)
      return false;
  }
  return true;
}

void LEditFormatting::setBold(bool on, Range range) {
  SetTrait(gfx::kBoldFontTrait, on, range, &LEditFormatting::setBold);
}

void LEditFormatting::setItalic(bool on, Range range) {
  SetTrait(gfx::kItalicFontTrait, on, range, &LEditFormatting::setItalic);
}

bool LEditFormatting::getBoldForRange(Range range) const {
  return HasTrait(gfx::kBoldFontTrait, range);
}

bool LEditFormatting::getItalicForRange(Range range) const {
  return HasTrait(gfx::kItalicFontTrait, range);
}

// The flag is a pointer to a bool member, so underline and strikethrough share this code.
void LEditFormatting::SetFlag(StyleFlag flag,
                              bool on,
                              Range range,
                              void (LEditFormatting::*setter)(bool, Range)) {
  if (range.length == 0) {
    typing_->*flag = on;
    return;
  }
  if (!Inside(range))
    return;
  undo_->RegisterUndo([this, on, range, setter] { (this->*setter)(!on, range); });
  storage_->BeginEditing();
  // Unlike a font, the flag does not depend on its old value, so the whole range is set at once
  // without splitting it into runs.
  storage_->ModifyAttributes(range, [flag, on](gfx::TextAttributes& a) { a.*flag = on; });
  storage_->EndEditing();
}

bool LEditFormatting::HasFlag(StyleFlag flag, Range range) const {
  if (range.length == 0)
    return typing_->*flag;
  // Checking the first character rules out a range that is evenly without the flag, which the run
  // test below would accept.
  if (!Inside(range) || !(storage_->AttributesAt(range.location).*flag))
    return false;
  // Looks at this flag alone, so a change of font or colour does not end the run.
  const auto same = [flag](const gfx::TextAttributes& a, const gfx::TextAttributes& b) {
    return a.*flag == b.*flag;
  };
  // The run is limited to the range, so equality means that the flag reaches its end. If only 0 to
  // 4 of a range from 0 to 8 is underlined, the run is shorter and the result is false.
  return storage_->LongestEffectiveRange(range.location, range, same) == range;
}

void LEditFormatting::setUnderline(bool on, Range range) {
  SetFlag(&gfx::TextAttributes::underline, on, range, &LEditFormatting::setUnderline);
}

void LEditFormatting::setStrikeOut(bool on, Range range) {
  SetFlag(&gfx::TextAttributes::strikethrough, on, range, &LEditFormatting::setStrikeOut);
}

bool LEditFormatting::getUnderlineForRange(Range range) const {
  return HasFlag(&gfx::TextAttributes::underline, range);
}

bool LEditFormatting::getStrikeOutForRange(Range range) const {
  return HasFlag(&gfx::TextAttributes::strikethrough, range);
}

void LEditFormatting::setFontSize(double points, Range range) {
  if (range.length == 0) {
    typing_->font = TypingFont().WithSize(points);
    return;
  }
  if (!Inside(range))
    return;
  const float old = static_cast<float>(getFontSizeForRange(range));
  undo_->RegisterUndo([this, old, range] { setFontSize(old, range); });
  ConvertFonts(range, [points](const gfx::Font& font) { return font.WithSize(points); });
}

double LEditFormatting::getFontSizeForRange(Range range) const {
  // The first character's size answers for the whole range. Empty ranges and ranges outside the
  // text fall through to the typing font, then to a default font.
  if (Inside(range))
    return FontOf(storage_->AttributesAt(range.location)).PointSize();
  return typing_->font ? typing_->font->PointSize() : gfx::Font().PointSize();
}

void LEditFormatting::setFont(const std::string& family, Range range) {
  if (range.length == 0) {
    typing_->font = WithFamily(TypingFont(), family);
    return;
  }
  if (!Inside(range))
    return;
  std::string old;
  // A mix of families has no single name to go back to; the lookup then fails and no undo action
  // is registered.
  if (getFontForRange(range, &old))
    undo_->RegisterUndo([this, old, range] { setFont(old, range); });
  // The family is replaced run by run, so each run keeps its size and traits; if the family is not
  // installed, the fonts stay as they are.
  ConvertFonts(range, [&family](const gfx::Font& font) { return WithFamily(font, family); });
}

bool LEditFormatting::getFontForRange(Range range, std::string* family) const {
  // Cleared first, so the caller finds an empty name whenever the result is false.
  family->clear();
  if (range.length == 0) {
    if (!typing_->font)
      return false;
    *family = typing_->font->Family();
    return !family->empty();
  }
  if (!Inside(range))
    return false;
  std::string first;
  for (const auto& run : storage_->AttributedString().Runs()) {
    const appkit::TextRange16 runRange = storage_->Utf16Range(run.range);
    // Runs that end where the range starts, or start where it ends, do not count.
    if (runRange.End() <= range.location || runRange.location >= range.End())
      continue;
    const std::string name = FontOf(run.attributes).Family();
    // An empty first means that no name has been noted yet; later runs must match the noted one.
    if (first.empty())
      first = name;
    else if (name != first)
      return false;
  }
  *family = first;
  return true;
}

void LEditFormatting::setFontColor(std::optional<gfx::Color> color, Range range) {
  if (range.length == 0) {
    // Typing attributes can hold no colour at all, whereas text in the storage gets black for a
    // missing one.
    typing_->foreground = color;
    return;
  }
  if (!Inside(range))
    return;
  // Read before the change, since both the undo action and the comparison at the end need the old
  // colour.
  const gfx::Color old = getFontColorForRange(range);
  undo_->RegisterUndo([this, old, range] { setFontColor(old, range); });
  const gfx::Color next = color.value_or(kBlack);
  storage_->BeginEditing();
  // The underline colour is set along with the text colour, so an underline matches its text.
  storage_->ModifyAttributes(range, [next](gfx::TextAttributes& a) {
    a.foreground = next;
    a.underlineColor = next;
  });
  storage_->EndEditing();
  // The callback runs only if the new colour differs from the one the range's first character had.
  if (next != old && textChanged_)
    textChanged_();
}

gfx::Color LEditFormatting::getFontColorForRange(Range range) const {
  // The first character stands for the range; an empty range, or one outside the text, reads the
  // typing attributes.
  const gfx::TextAttributes& a = Inside(range) ? storage_->AttributesAt(range.location) : *typing_;
  return a.foreground.value_or(kBlack);
}

void LEditFormatting::setBackColor(std::optional<gfx::Color> color, Range range) {
  if (range.length == 0) {
    typing_->background = color;
    return;
  }
  if (!Inside(range))
    return;
  // Kept optional, unlike the text colour, so that undo can bring back the state of having no
  // background.
  const std::optional<gfx::Color> old = getBackColorForRange(range);
  undo_->RegisterUndo([this, old, range] { setBackColor(old, range); });
  storage_->BeginEditing();
  storage_->ModifyAttributes(range, [color](gfx::TextAttributes& a) { a.background = color; });
  storage_->EndEditing();
}

std::optional<gfx::Color> LEditFormatting::getBackColorForRange(Range range) const {
  return (Inside(range) ? storage_->AttributesAt(range.location) : *typing_).background;
}

// Returns a reference into the storage's attributes, so the style must be read or copied before
// the storage changes. The range must not be empty, as its first character is looked up.
const std::optional<gfx::ParagraphStyle>& LEditFormatting::StyleAt(Range widened) const {
  return storage_->AttributesAt(widened.location).paragraph;
}

void LEditFormatting::SetParagraph(const std::function<void(gfx::ParagraphStyle&)>& change,
                                   Range widened) {
  // Works on a copy of the style at the start of the range, or on a default one. The changed copy
  // then goes on every paragraph in the range.
  gfx::ParagraphStyle style = StyleAt(widened).value_or(gfx::ParagraphStyle{});
  change(style);
  storage_->BeginEditing();
  storage_->ModifyAttributes(widened, [&style](gfx::TextAttributes& a) { a.paragraph = style; });
  storage_->EndEditing();
}

void LEditFormatting::SetParagraphValue(ParagraphField field,
                                        float points,
                                        Range range,
                                        void (LEditFormatting::*setter)(float, Range)) {
  // An empty range passes, because a bare insertion point still names the paragraph it is in.
  if (range.length > 0 && !Inside(range))
    return;
  const Range widened = storage_->ParagraphRange(range);
  // An empty paragraph range has no character that could carry a style.
  if (widened.length == 0)
    return;
  const float old = static_cast<float>(StyleAt(widened).value_or(gfx::ParagraphStyle{}).*field);
  // The undo action keeps the widened range, so it covers the same whole paragraphs that are
  // changed here.
  undo_->RegisterUndo([this, old, widened, setter] { (this->*setter)(old, widened); });
  SetParagraph([&](gfx::ParagraphStyle& style) { style.*field = points; }, widened);
}

float LEditFormatting::ParagraphValue(ParagraphField field, Range range) const {
  if (range.length > 0 && !Inside(range))
    return 0;
  const Range widened = storage_->ParagraphRange(range);
  const std::optional<gfx::ParagraphStyle>& style = StyleAt(widened);
  // Text without a paragraph style reads as 0.
  return widened.length == 0 || !style ? 0 : static_cast<float>((*style).*field);
}

// Hands over its own address as the setter, so undo comes back through this method; the two
// spacing setters do likewise.
void LEditFormatting::setFirstLineHeadIndent(float points, Range range) {
  SetParagraphValue(&gfx::ParagraphStyle::firstLineHeadIndent, points, range,
                    &LEditFormatting::setFirstLineHeadIndent);
}

void LEditFormatting::setParagraphSpaceBefore(float points, Range range) {
  SetParagraphValue(&gfx::ParagraphStyle::paragraphSpacingBefore, points, range,
                    &LEditFormatting::setParagraphSpaceBefore);
}

// The space after a paragraph is the style's paragraph spacing.
void LEditFormatting::setParagraphSpaceAfter(float points, Range range) {
  SetParagraphValue(&gfx::ParagraphStyle::paragraphSpacing, points, range,
                    &LEditFormatting::setParagraphSpaceAfter);
}

float LEditFormatting::getFirstLineHeadIndent(Range range) const {
  return ParagraphValue(&gfx::ParagraphStyle::firstLineHeadIndent, range);
}

float LEditFormatting::getParagraphSpaceBefore(Range range) const {
  return ParagraphValue(&gfx::ParagraphStyle::paragraphSpacingBefore, range);
}

float LEditFormatting::getParagraphSpaceAfter(Range range) const {
  return ParagraphValue(&gfx::ParagraphStyle::paragraphSpacing, range);
}

void LEditFormatting::setAlignmentX(int alignment, Range range) {
  if (range.length > 0 && !Inside(range))
    return;
  const Range widened = storage_->ParagraphRange(range);
  if (widened.length == 0)
    return;
  // This is -1 when the text has no paragraph style; passed back by undo, -1 falls into the left
  // case below.
  const int old = getAlignmentX(range);
  undo_->RegisterUndo([this, old, range] { setAlignmentX(old, range); });
  // 1 is centre and 2 is right; every other number means left.
  const gfx::TextAlignment value = alignment == 1   ? gfx::TextAlignment::kCenter
                                   : alignment == 2 ? gfx::TextAlignment::kRight
                                                    : gfx::TextAlignment::kLeft;
  SetParagraph([value](gfx::ParagraphStyle& style) { style.alignment = value; }, widened);
}

// Gives 0 for left, 1 for centre, 2 for right and -1 where no paragraph style is set. A range
// outside the text or an empty paragraph also gives 0.
int LEditFormatting::getAlignmentX(Range range) const {
  if (range.length > 0 && !Inside(range))
    return 0;
  const Range widened = storage_->ParagraphRange(range);
  if (widened.length == 0)
    return 0;
  const std::optional<gfx::ParagraphStyle>& style = StyleAt(widened);
  if (!style)
    return -1;
  // Any alignment other than right and centre is reported as 0.
  return style->alignment == gfx::TextAlignment::kRight    ? 2
         : style->alignment == gfx::TextAlignment::kCenter ? 1
                                                           : 0;
}

bool LEditFormatting::isSelectionSameCharProperties(Range selection) const {
  // Compares the complete attributes, so a difference in colour alone is enough to end the run.
  const auto same = [](const gfx::TextAttributes& a, const gfx::TextAttributes& b) {
    return a == b;
  };
  // True only when one run spans the whole selection: if 0 to 6 of a selection from 0 to 10 is
  // uniform, the run ends at 6 and the result is false. The selection is not checked against the
  // text length here.
  return storage_->LongestEffectiveRange(selection.location, selection, same) == selection;
}
