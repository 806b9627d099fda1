#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/appkit/text/text_storage.h"

// The edit view's rules for its text that need no view: the input filter, the line queries and
// the range it reports as the selection. Positions are UTF-16 units, as the text storage counts.

// The input filter's settings: case and digit conversion and the maximum length (an edit is
// accepted only when the resulting length is below it).
struct LEditInputRules {
  bool uppercase = false;
  bool lowercase = false;
  bool digitsOnly = false;
  uint32_t maximumLength = UINT32_MAX;
};

// What the filter makes of a proposed change.
struct LEditInputDecision {
  enum class Kind {
    kAccept,       // the change goes in as proposed
    kRefuseLimit,  // refused; the view sends its limit command
    kReplace,      // `filtered` goes in place of the range instead (not reported as a change)
  };
  Kind kind = Kind::kAccept;
  std::string filtered;
};

// Decides on replacing `replacedLength` of `textLength` units with `replacement`: the length is
// checked on the replacement as given; then upper case wins over lower case, which wins over
// keeping only the decimal digits.
LEditInputDecision FilterEditInput(const LEditInputRules& rules,
                                   size_t textLength,
                                   size_t replacedLength,
                                   std::string_view replacement);

// Line feeds become blanks (what a single-line view makes of the text it is given).
std::string FlattenToOneLine(std::string text);

// Lines separated by line breaks; 0 for an empty text, and a final break starts no further line.
size_t NumberOfLinesBasedOnLineBreaks(const appkit::TextStorage& storage);
// Where line `line` begins; 0 for line 0, an empty text and a line that would begin at or past the
// end.
size_t CharIndexOfLine(const appkit::TextStorage& storage, size_t line);
// The length of the line that holds `index`, with its line break.
size_t LineLength(const appkit::TextStorage& storage, size_t index);
// The number (from 0) of the line that holds `index`; 0 past the text.
size_t LineFromCharIndex(const appkit::TextStorage& storage, size_t index);
// The selection as the edit view reports it: itself when not empty; with an empty selection in a
// non-empty text the character before the caret (the first at the start); in an empty text the
// caret.
appkit::TextRange16 ReportedSelectionRange(appkit::TextRange16 selection, size_t textLength);
