/*
 * Checks the counting functions directly and then the dialog built on them. The table test runs
 * each text through all three counts, and the trimming test covers both ends of a text. The dialog
 * tests work the counter inside DuringNextModal, registered before the modal call, and compare the
 * captured texts after it has closed. The last one goes through the main window's command, from
 * the selected dictation's notes file to the counter's view.
 */
#include "app/mainwindow/dialogs/word_line_counter_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "app/mainwindow/dialog/main_dialog.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/recording_main_window_shell_for_testing.h"
#include "tests/support/shown_bubble_tip_for_testing.h"

namespace {

using tarvel::test::ControlText;
using tarvel::test::DuringNextModal;

TEST(WordLineCounts, WordsCharactersAndWrappedLines) {
  struct Case {
    const char* text;
    int width;
    int words, characters, lines;
  };
  // At width 4, "café" takes four columns although its last letter is two bytes. The blank then
  // takes the first column of the next row, so "naï" fills it and "ve" opens a third line.
  const Case cases[] = {
      {"Don't stop.", 80, 2, 11, 1},
      {"abcdefghij", 5, 1, 10, 2},
      {"abcde     f", 5, 2, 11, 2},
      {"abcdef", 5, 1, 6, 2},
      {"a\r\nb", 80, 2, 3, 2},                    // CR LF is one character
      {"a\n\rb", 80, 2, 4, 2},                    // LF CR is two
      {"   \r\n  \n", 80, 0, 7, 0},               // lines of blanks are not counted
      {"12:30 x-y,z", 80, 4, 11, 1},              // colon joins, hyphen and comma separate
      {"caf\xC3\xA9 na\xC3\xAFve", 4, 2, 10, 3},  // "café" fills a line; "naïve" wraps once
      {"", 80, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountWords(c.text), c.words) << c.text;
    EXPECT_EQ(CountCharacters(c.text), c.characters) << c.text;
    EXPECT_EQ(CountLines(c.text, c.width), c.lines) << c.text << " at " << c.width;
  }
}

// Inner blanks must survive, and a text made up of blanks alone must come out empty.
TEST(WordLineCounts, TrimmingTakesControlBytesAndBlanksOffBothEnds) {
  LLongString out;
  TrimCounterText("\r\n\t  Notes here. \x01\r\n", &out);
  EXPECT_STREQ(out.c_str(), "Notes here.");
  TrimCounterText(" \t\n", &out);
  EXPECT_STREQ(out.c_str(), "");
}

class WordLineCounterDialogTest : public ::testing::Test {
 protected:
  tarvel::test::ScopedBubbleTipsForTesting bubbleTips_;
};

TEST_F(WordLineCounterDialogTest, CountsOnOpeningClearsOnEditsAndRefusesAWidthOfZero) {
  const LLongString notes("\r\n  Don't stop.\r\n ");
  struct Shown {
    std::string text, characters, words, lines;
  };
  Shown opened, edited, refused, recalculated;
  bool recalculateAfterOpening = true, recalculateAfterEdit = false;
  std::string bubble;
  DuringNextModal([&](LMacWindow& dialog) {
    // Reads the four fields afresh at each call, so every stage of the dialog can be kept and
    // compared later.
    auto shown = [&dialog] {
      return Shown{ControlText(dialog, kCounterTextId), ControlText(dialog, kCounterCharactersId),
                   ControlText(dialog, kCounterWordsId), ControlText(dialog, kCounterLinesId)};
    };
    opened = shown();
    recalculateAfterOpening = GetControlView(&dialog, kCounterRecalculateId)->IsEnabled();
    // Zero is set in the control and the change command is sent by hand; the command is what
    // clears the results and enables the button.
    SetControlText(&dialog, kCounterWidthId, "0");
    SendCommandToWindow(&dialog, kCounterWidthChanged);
    edited = shown();
    recalculateAfterEdit = GetControlView(&dialog, kCounterRecalculateId)->IsEnabled();
    // The refused count must leave the cleared fields empty and show the tip instead.
    SendCommandToWindow(&dialog, kCounterRecalculateId);
    refused = shown();
    bubble = tarvel::test::ShownBubbleTipText(dialog);
    SetControlText(&dialog, kCounterWidthId, "5");
    // Ten letters at width 5 fill exactly two lines, which proves that the count uses the new
    // width and the view's present text, not the caller's.
    SetControlText(&dialog, kCounterTextId, "abcdefghij");
    SendCommandToWindow(&dialog, kCounterRecalculateId);
    recalculated = shown();
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  ShowWordLineCounter(nullptr, &notes);

  EXPECT_EQ(opened.text, "Don't stop.");
  EXPECT_EQ(opened.characters, "11");
  EXPECT_EQ(opened.words, "2");
  EXPECT_EQ(opened.lines, "1");
  EXPECT_FALSE(recalculateAfterOpening);
  // Joining the three texts checks at once that each of them is empty.
  EXPECT_EQ(edited.characters + edited.words + edited.lines, "");
  EXPECT_TRUE(recalculateAfterEdit);
  EXPECT_EQ(refused.characters + refused.words + refused.lines, "");
  EXPECT_EQ(bubble, "Invalid number of characters per line");
  EXPECT_EQ(recalculated.characters, "10");
  EXPECT_EQ(recalculated.words, "1");
  EXPECT_EQ(recalculated.lines, "2");
}

TEST_F(WordLineCounterDialogTest, TheWordCountCommandCountsTheSelectedDictationsNotes) {
  tarvel::test::RecordingMainWindowShell shell;
  MainDialog dialog;
  const std::string base = tarvel::test::TempPath("00000003");
  tarvel::test::WriteText(base + ".dat", "[file]\r\nname=Notes\r\n");
  // The notes are in a text file beside the key file, with the same base name. Its leading blanks
  // and final line break must be gone in the counter, while the inner CR LF stays.
  tarvel::test::WriteText(base + ".txt", "  First line.\r\nSecond one\r\n");
  Dictation record((base + ".dat").c_str());
  // Without a selection the command still opens the counter, with an empty text and 0 words; with
  // the record, the two lines make 4 words.
  for (Dictation* selected : {static_cast<Dictation*>(nullptr), &record}) {
    dialog.selectedDictation = selected;
    std::string text, words;
    DuringNextModal([&](LMacWindow& counter) {
      text = ControlText(counter, kCounterTextId);
      words = ControlText(counter, kCounterWordsId);
      SendCommandToWindow(&counter, kCommandCancel);
    });
    dialog.WordCountCommand();
    EXPECT_EQ(text, selected ? "First line.\r\nSecond one" : "");
    EXPECT_EQ(words, selected ? "4" : "0");
  }
}

}  // namespace
