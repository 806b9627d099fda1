/*
 * Drives the template page through a real preferences sheet and checks both the rows it shows and
 * the settings it leaves behind. Each test stores its settings first, queues answers for the
 * alerts or file panels it expects, and then acts on the page inside the RunPreferences callback.
 * Controls are addressed by the numeric ids that the page's source keeps to itself, so the numbers
 * here must change along with those. What the page shows is copied out inside the callback and
 * compared after the sheet has closed.
 */
#include "app/preferences/other_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/preferences/email_settings_dialog.h"
#include "app/preferences/preferences_sheet_for_testing.h"
#include "gui/byid/list_operations.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"

namespace {

using namespace tarvel::test;

// Must equal the page's own id for the template list; it is also the control at which the bubbles
// are expected.
constexpr int kTemplates = 23602;

// Writes the same "Word0", "Word1", ... layout that the page reads. The default is stored
// unchecked, so a test can pass -1 or an index past the end.
void StoreTemplates(const std::vector<std::string>& paths, int defaultIndex) {
  for (size_t i = 0; i < paths.size(); ++i)
    SetPreferencesSetting(("Word" + std::to_string(i)).c_str(), paths[i].c_str());
  SetPreferencesSetting("WordCount", std::to_string(paths.size()).c_str());
  SetPreferencesSetting("WordDefault", std::to_string(defaultIndex).c_str());
}

// Returns the displayed text, which includes the "[Default] " mark where a row has it.
std::vector<std::string> Rows(LWindow& page) {
  std::vector<std::string> rows;
  for (int row = 0; row < ListGetRowCount(&page, kTemplates); ++row) {
    std::string text;
    ListGetItemText(&page, kTemplates, row, &text);
    rows.push_back(text);
  }
  return rows;
}

using OtherPageTest = PreferencesTestBase;

// Covers removal before the default and after it. Removing rows 0 and 1 with default 3 must give
// index 1, still on "d", while removing row 2 with default 0 must leave the index alone.
TEST_F(OtherPageTest, RemovingTemplatesBeforeTheDefaultKeepsThatTemplateTheDefault) {
  struct Case {
    std::vector<std::string> stored;
    int defaultIndex;
    std::vector<int> removed;
    std::vector<std::string> rows;
  } cases[] = {
      {{"a", "b"}, 1, {0}, {"[Default] b"}},
      {{"a", "b", "c", "d", "e"}, 3, {0, 1}, {"c", "[Default] d", "e"}},
      {{"a", "b", "c"}, 0, {2}, {"[Default] a", "b"}},
  };
  for (const Case& c : cases) {
    StoreTemplates(c.stored, c.defaultIndex);
    // Has to be queued before the sheet runs, because the confirmation is asked while the remove
    // command is being handled.
    appkit::ScriptedAnswers::Get().QueueAlertAnswer({});  // "Remove"
    std::vector<std::string> rows;
    RunPreferences(kOtherPreferences, [&](LPropertySheet& sheet) {
      auto& page = PreferencesPageAt<LWindow>(sheet, kOtherPreferences);
      for (int row : c.removed)
        ListSelectRow(&page, kTemplates, row, true);
      // The remove button's command. It acts on the rows selected just above, so the selection has
      // to come first.
      SendCommandToWindow(&page, 23605);
      rows = Rows(page);
      // OK passes only with a valid default, so this also checks that the moved index still lies
      // inside the shortened list.
      EXPECT_TRUE(PressOk(sheet));
    });
    EXPECT_EQ(c.rows, rows);
    EXPECT_EQ(std::to_string(c.rows.size()), PreferencesSetting("WordCount"));
    // Checks the numbering after the gaps were closed: row i must be stored as "Word" plus i,
    // without the mark.
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const std::string& row = c.rows[i];
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      const bool isDefault = row.rfind("[Default] ", 0) == 0;
      // The mark "[Default] " is 10 characters long with its space, so the rest is the bare path.
      EXPECT_EQ(isDefault ? row.substr(10) : row,
                PreferencesSetting(("Word" + std::to_string(i)).c_str()));
      if (isDefault) {
        EXPECT_EQ(std::to_string(i), PreferencesSetting("WordDefault"));
      }
    }
  }
  const std::vector<appkit::AlertRecord>& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ("Are you sure you want to remove the selected document(s)?", alerts[0].informativeText);
  EXPECT_EQ((std::vector<std::string>{"Remove", "Cancel"}), alerts[0].buttons);
}

// The first half shows that a single template is made the default on opening. The second uses two
// templates, where no such choice is made and an unusable index has to be refused.
TEST_F(OtherPageTest, ASingleTemplateBecomesTheDefaultAndNoDefaultIsRefused) {
  StoreTemplates({"only.docx"}, -1);
  std::vector<std::string> rows;
  RunPreferences(kOtherPreferences, [&](LPropertySheet& sheet) {
    rows = Rows(PreferencesPageAt<LWindow>(sheet, kOtherPreferences));
    PressCancel(sheet);
  });
  EXPECT_EQ(std::vector<std::string>{"[Default] only.docx"}, rows);
  // The sheet was cancelled, so this value comes from filling the list and not from OK.
  EXPECT_EQ("0", PreferencesSetting("WordDefault"));

  // One index below the valid range 0 to 1 and one just past it.
  for (int defaultIndex : {-1, 2}) {
    StoreTemplates({"a.docx", "b.docx"}, defaultIndex);
    // Set again in each round, because the previous one ended by storing "0".
    SetPreferencesSetting("UseWordProc", "1");
    PageBubble bubble;
    RunPreferences(kOtherPreferences, [&](LPropertySheet& sheet) {
      auto& page = PreferencesPageAt<LWindow>(sheet, kOtherPreferences);
      EXPECT_FALSE(PressOk(sheet));
      // Copied before the second OK, which is accepted and closes the sheet.
      bubble = ShownPageBubble(page);
      // Without templates in use any default will do.
      SetButtonCheck(&page, 23601, false);
      EXPECT_TRUE(PressOk(sheet));
    });
    EXPECT_EQ((PageBubble{"Please select the default document and try again.", kTemplates}),
              bubble);
    EXPECT_EQ("0", PreferencesSetting("UseWordProc"));
  }
}

TEST_F(OtherPageTest, AddingRefusesDatFilesInAnyCase) {
  StoreTemplates({"a.docx"}, 0);
  appkit::FilePanelAnswer answer;
  answer.ok = true;
  // Two refused files surround an accepted one, so the test would notice if a refusal ended the
  // loop or used up a number.
  answer.paths = {"/docs/letter.DAT", "/docs/memo.dotx", "/docs/x.dat"};
  appkit::ScriptedAnswers::Get().QueueFilePanelAnswer(answer);
  std::vector<std::string> rows;
  RunPreferences(kOtherPreferences, [&](LPropertySheet& sheet) {
    auto& page = PreferencesPageAt<LWindow>(sheet, kOtherPreferences);
    SendCommandToWindow(&page, 23604);
    rows = Rows(page);
    PressCancel(sheet);
  });
  EXPECT_EQ((std::vector<std::string>{"[Default] a.docx", "/docs/memo.dotx"}), rows);
  // The added template stays stored although the sheet was cancelled, as adding writes straight to
  // the settings.
  EXPECT_EQ("2", PreferencesSetting("WordCount"));
  EXPECT_EQ("/docs", PreferencesSetting("WordDir"));
  const appkit::ScriptedAnswers& answers = appkit::ScriptedAnswers::Get();
  ASSERT_EQ(1u, answers.FilePanels().size());
  EXPECT_EQ("Locate Wordprocessor Template(s)", answers.FilePanels()[0].title);
  EXPECT_TRUE(answers.FilePanels()[0].allowsMultipleSelection);
  // One message for each refused file, and none for memo.dotx.
  ASSERT_EQ(2u, answers.Alerts().size());
  EXPECT_EQ(
      "The file \"/docs/letter.DAT\" cannot be added to the word template list. Please do not "
      "select a file with extension \".dat\" as word proccessor template.",
      answers.Alerts()[0].informativeText);
  EXPECT_EQ("Tarvel Transcription", answers.Alerts()[0].messageText);
}

TEST_F(OtherPageTest, TheTemplateHintShowsOnceASecondAfterOpening) {
  // Time moves only when the test advances it; the returned object restores the clock at the end
  // of the test.
  ScopedRestore clock = runloop::Main().UseVirtualClockForTesting();
  SetPreferencesSetting("WordTip", "1");
  PageBubble before, after;
  std::string tipAfterOpening;
  RunPreferences(kOtherPreferences, [&](LPropertySheet& sheet) {
    auto& page = PreferencesPageAt<LWindow>(sheet, kOtherPreferences);
    // Read while the page is still open, to show that the flag is cleared on opening and not when
    // the bubble appears.
    tipAfterOpening = PreferencesSetting("WordTip");
    // Stops one millisecond short of the 1000 ms delay; the single millisecond added later must
    // bring up the bubble.
    runloop::Main().AdvanceClockForTesting(999);
    runloop::Main().RunUntilIdle();
    before = ShownPageBubble(page);
    runloop::Main().AdvanceClockForTesting(1);
    runloop::Main().RunUntilIdle();
    after = ShownPageBubble(page);
    PressCancel(sheet);
  });
  EXPECT_EQ("0", tipAfterOpening);
  EXPECT_EQ(PageBubble{}, before);
  EXPECT_EQ((PageBubble{"You need to set up a template and check the use default word document "
                        "option in order to click the default word processor option.",
                        kTemplates}),
            after);
}

TEST_F(OtherPageTest, SetToDefaultAndTheEmailSettingsButton) {
  // Stands in for the real dialog and notes which window it was run for.
  struct RecordingEmailSettings : LEmailSettingsDialog {
    void Run(LWindow* owner) override { owners.push_back(owner); }
    std::vector<LWindow*> owners;
  } email;
  LEmailSettingsDialog::Install(&email);
  StoreTemplates({"a", "b", "c"}, 0);
  std::vector<std::string> rows;
  bool setDefaultEnabled = false;
  LWindow* page = nullptr;
  RunPreferences(kOtherPreferences, [&](LPropertySheet& sheet) {
    page = &PreferencesPageAt<LWindow>(sheet, kOtherPreferences);
    ListSelectOnly(page, kTemplates, 2);
    // Sends the list's selection command explicitly, so that UpdateUI runs and the button state
    // read next reflects row 2. Row 2 is not the default 0, so the button must be enabled.
    SendCommandToWindow(page, 2010);
    setDefaultEnabled = GetControlView(page, 23606)->IsEnabled();
    SendCommandToWindow(page, 23606);
    rows = Rows(*page);
    SendCommandToWindow(page, 23607);
    EXPECT_TRUE(PressOk(sheet));
  });
  // The recorder is a local object, so the global pointer to it has to be cleared before the test
  // ends.
  LEmailSettingsDialog::Install(nullptr);
  EXPECT_TRUE(setDefaultEnabled);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "[Default] c"}), rows);
  EXPECT_EQ("2", PreferencesSetting("WordDefault"));
  // The page pointer is only compared here, not followed, so it does not matter that the sheet has
  // already closed.
  EXPECT_EQ(std::vector<LWindow*>{page}, email.owners);
}

}  // namespace
