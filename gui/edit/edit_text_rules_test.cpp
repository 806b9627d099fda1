/*
 * Runs the input filter and the line queries over tables of cases, and checks the reported
 * selection and the flattening directly. The cases centre on the edges: the length limit, a final
 * line break, an empty text and positions at or past the end.
 */
#include "gui/edit/edit_text_rules.h"

#include <gtest/gtest.h>

namespace {

using Kind = LEditInputDecision::Kind;

appkit::TextStorage Storage(const char* text) {
  return appkit::TextStorage(gfx::AttributedString(text));
}

TEST(EditTextRulesTest, FilterConvertsOrStripsInputAndRefusesAtTheLimit) {
  // `textLength` and `replaced` describe the text before the edit, and rules a case does not name
  // keep their defaults. `filtered` stays empty unless the kind is kReplace.
  struct Case {
    LEditInputRules rules;
    size_t textLength, replaced;
    const char* input;
    Kind kind;
    const char* filtered;
  } cases[] = {
      {{}, 0, 0, "a1b2", Kind::kAccept, ""},
      {{.digitsOnly = true}, 0, 0, "a1b2", Kind::kReplace, "12"},
      {{.uppercase = true, .digitsOnly = true}, 0, 0, "a1b2", Kind::kReplace, "A1B2"},
      {{.uppercase = true, .lowercase = true}, 0, 0, "a\xC3\xA9", Kind::kReplace, "A\xC3\x89"},
      {{.lowercase = true}, 0, 0, "AbC", Kind::kReplace, "abc"},
      // Maximum 5: four characters fit, the fifth and a paste of six do not.
      {{.maximumLength = 5}, 3, 0, "x", Kind::kAccept, ""},
      {{.maximumLength = 5}, 4, 0, "x", Kind::kRefuseLimit, ""},
      {{.maximumLength = 5}, 0, 0, "abcdef", Kind::kRefuseLimit, ""},
      {{.maximumLength = 5}, 4, 2, "xy", Kind::kAccept, ""},
      // The limit counts UTF-16 units: an emoji takes two.
      {{.maximumLength = 5}, 3, 0, "\xF0\x9F\x98\x80", Kind::kRefuseLimit, ""},
      // The limit is checked on the input as given, before filtering.
      {{.digitsOnly = true, .maximumLength = 5}, 1, 0, "a1b2", Kind::kRefuseLimit, ""},
  };
  for (const Case& c : cases) {
    const LEditInputDecision d = FilterEditInput(c.rules, c.textLength, c.replaced, c.input);
    EXPECT_EQ(d.kind, c.kind) << c.input << " " << c.textLength;
    EXPECT_EQ(d.filtered, c.filtered) << c.input;
  }
}

TEST(EditTextRulesTest, LineQueriesStepByLineBreaks) {
  const appkit::TextStorage twoLines = Storage("ab\ncd");
  const appkit::TextStorage finalBreak = Storage("ab\ncd\n");
  const appkit::TextStorage empty = Storage("");
  EXPECT_EQ(NumberOfLinesBasedOnLineBreaks(twoLines), 2u);
  EXPECT_EQ(NumberOfLinesBasedOnLineBreaks(finalBreak), 2u);
  EXPECT_EQ(NumberOfLinesBasedOnLineBreaks(empty), 0u);
  // Each break ends a line, so two breaks alone make two empty lines.
  EXPECT_EQ(NumberOfLinesBasedOnLineBreaks(Storage("\n\n")), 2u);

  struct Case {
    size_t line, index;
  } starts[] = {{0, 0}, {1, 3}, {2, 0}, {3, 0}};
  for (const Case& c : starts)
    EXPECT_EQ(CharIndexOfLine(twoLines, c.line), c.index) << c.line;
  EXPECT_EQ(CharIndexOfLine(empty, 1), 0u);

  struct LineCase {
    const appkit::TextStorage* storage;
    size_t index, line, length;
  } lines[] = {
      {&twoLines, 0, 0, 3}, {&twoLines, 2, 0, 3},   {&twoLines, 3, 1, 2},   {&twoLines, 5, 1, 2},
      {&twoLines, 9, 0, 2}, {&finalBreak, 4, 1, 3}, {&finalBreak, 6, 2, 0},
  };
  for (const LineCase& c : lines) {
    EXPECT_EQ(LineFromCharIndex(*c.storage, c.index), c.line) << c.index;
    EXPECT_EQ(LineLength(*c.storage, c.index), c.length) << c.index;
  }
}

TEST(EditTextRulesTest, ReportedSelectionIsTheCharacterBeforeAnEmptySelection) {
  EXPECT_EQ(ReportedSelectionRange({5, 0}, 9), (appkit::TextRange16{4, 1}));
  EXPECT_EQ(ReportedSelectionRange({0, 0}, 9), (appkit::TextRange16{0, 1}));
  EXPECT_EQ(ReportedSelectionRange({3, 4}, 9), (appkit::TextRange16{3, 4}));
  EXPECT_EQ(ReportedSelectionRange({0, 0}, 0), (appkit::TextRange16{0, 0}));
  // The final break becomes a blank too, so the length does not change.
  EXPECT_EQ(FlattenToOneLine("one\ntwo\n"), "one two ");
}

}  // namespace
