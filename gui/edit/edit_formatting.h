#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/appkit/text/text_storage.h"
#include "platform/appkit/undo_manager.h"
#include "platform/graphics/attributed_string.h"

// The edit view's character and paragraph formatting over its text storage, typing attributes
// and own undo manager. A range of length 0 reads or changes the typing attributes (the text to be
// typed next) and registers nothing; a longer range changes the storage only when it lies inside
// the text, registers first the call that undoes it (the same setter with the old value, which
// registers its own inverse, so redo works alike) and brackets its storage changes by begin and
// end of editing. Fonts are converted by trait, size and family through gfx::Font; a family that
// is not installed keeps the run's font. Main thread.
class LEditFormatting {
 public:
  using Range = appkit::TextRange16;

  // `textChanged` is the view's change report; `baseFont` is the font of runs that carry none.
  LEditFormatting(appkit::TextStorage* storage,
                  gfx::TextAttributes* typingAttributes,
                  appkit::UndoManager* undoManager,
                  gfx::Font baseFont,
                  std::function<void()> textChanged);

  void setBold(bool on, Range range);
  void setItalic(bool on, Range range);
  void setUnderline(bool on, Range range);
  void setStrikeOut(bool on, Range range);
  void setFontSize(double points, Range range);
  void setFont(const std::string& family, Range range);
  void setFontColor(std::optional<gfx::Color> color, Range range);
  void setBackColor(std::optional<gfx::Color> color, Range range);

  bool getBoldForRange(Range range) const;
  bool getItalicForRange(Range range) const;
  bool getUnderlineForRange(Range range) const;
  bool getStrikeOutForRange(Range range) const;
  double getFontSizeForRange(Range range) const;
  gfx::Color getFontColorForRange(Range range) const;
  std::optional<gfx::Color> getBackColorForRange(Range range) const;
  // The one family of the whole range into `family`; false (and empty) for mixed families.
  bool getFontForRange(Range range, std::string* family) const;

  void setFirstLineHeadIndent(float points, Range range);
  void setParagraphSpaceBefore(float points, Range range);
  void setParagraphSpaceAfter(float points, Range range);
  // 0 left, 1 centre, 2 right; any other number left.
  void setAlignmentX(int alignment, Range range);
  float getFirstLineHeadIndent(Range range) const;
  float getParagraphSpaceBefore(Range range) const;
  float getParagraphSpaceAfter(Range range) const;
  // 0 left (and every alignment but centre and right), 1 centre, 2 right; 0 for an empty
  // paragraph range, -1 when the paragraph carries no paragraph style.
  int getAlignmentX(Range range) const;

  // Whether the attributes at the selection's start hold over the whole selection.
  bool isSelectionSameCharProperties(Range selection) const;

 private:
  using ParagraphField = double gfx::ParagraphStyle::*;
  using StyleFlag = bool gfx::TextAttributes::*;

  bool Inside(Range range) const;
  gfx::Font FontOf(const gfx::TextAttributes& attributes) const;
  gfx::Font TypingFont() const;
  // Changes every font run of the range with `convert`, between begin and end of editing.
  void ConvertFonts(Range range, const std::function<gfx::Font(const gfx::Font&)>& convert);
  void SetTrait(uint32_t trait, bool on, Range range, void (LEditFormatting::*setter)(bool, Range));
  bool HasTrait(uint32_t trait, Range range) const;
  // Underline or strike-out: on or off over the range; held when set over exactly the range.
  void SetFlag(StyleFlag flag, bool on, Range range, void (LEditFormatting::*setter)(bool, Range));
  bool HasFlag(StyleFlag flag, Range range) const;
  void SetParagraph(const std::function<void(gfx::ParagraphStyle&)>& change, Range widened);
  void SetParagraphValue(ParagraphField field,
                         float points,
                         Range range,
                         void (LEditFormatting::*setter)(float, Range));
  float ParagraphValue(ParagraphField field, Range range) const;
  // The paragraph style at the start of the widened range, if any.
  const std::optional<gfx::ParagraphStyle>& StyleAt(Range widened) const;

  appkit::TextStorage* storage_;
  gfx::TextAttributes* typing_;
  appkit::UndoManager* undo_;
  gfx::Font baseFont_;
  std::function<void()> textChanged_;
};
