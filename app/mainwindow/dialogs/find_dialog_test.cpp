/*
 * Tests the main window's dictation search together with the Find dialog that feeds it.
 * FindDictation(false) opens the dialog, which a callback registered beforehand fills in and
 * closes; FindDictation(true) goes straight on with the saved search. The two halves meet in the
 * "FindMain" settings, which the tests also write directly to skip the dialog. Results are read
 * from the list's selection and from the recorded alerts.
 */
#include "app/mainwindow/dialogs/find_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/listview/list_view_columns.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/recording_main_window_shell_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::DuringNextModal;

// FindDictation takes no list argument, so the list must be created under the id it works on.
constexpr int kListId = 1000;

// Name, sender, priority, notes of the rows.
struct FindRow {
  const char* name;
  const char* sender;
  const char* priority;
  const char* notes;
};
// Rows 1 and 3 are the ones to hit: both senders contain "smith" in different case, and both notes
// contain "budget", once in capitals. Row 2 lies between them without a match and has no notes.
const FindRow kFindRows[] = {
    {"Interview", "Anna Berg", "Normal", "Call back on Monday."},
    {"Minutes", "John McSmith", "High", "The BUDGET for next year."},
    {"Letter", "Carla Diaz", "Low", ""},
    {"Report", "SMITHSON, Jane", "Normal", "budget figures attached"},
};

// A main window (only its native window, not set up) with the dictation list's eleven columns and
// one row per entry of kFindRows, each row keeping its record.
class FindDictationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The alert record is shared by the whole process, so alerts from earlier tests must go before
    // any are counted.
    appkit::ScriptedAnswers::Get().Clear();
    dialog_ = std::make_unique<MainDialog>();
    // The qualified call runs LMacWindow's own version even if MainDialog overrides it.
    dialog_->LMacWindow::CreateNativeWindow(700, 400, appkit::kWindowStyleTitled, false, nullptr);
    CreateListView(dialog_.get(), kListId, LListFlags{}, 0, 0, 700, 400);
    // Columns are numbered from 0 in this order, which makes Sender 1, Length 4, Priority 5 and
    // Notes 9. The entry with a null title ends the table.
    const LVColDynamicGlobal columns[] = {
        {"Name", 10, 0, false},    {"Sender", 10, 0, false}, {"Date", 8, 0, false},
        {"Time", 8, 0, false},     {"Length", 8, 0, false},  {"Priority", 8, 0, false},
        {"Deadline", 8, 0, false}, {"Tag 1", 8, 0, false},   {"Tag 2", 8, 0, false},
        {"Notes", 10, 0, false},   {"Ms", 4, 0, false},      {nullptr, 0, 0, false}};
    CreateListWithColumns(dialog_.get(), kListId, columns, "Lists/FindTest", nullptr, nullptr);
    int number = 1;
    for (const FindRow& row : kFindRows) {
      const std::string base = tarvel::test::TempPath(std::to_string(number++));
      tarvel::test::WriteText(base + ".dat", "[file]\r\nname=x\r\n");
      // A row with empty notes gets no text file at all.
      if (*row.notes)
        tarvel::test::WriteText(base + ".txt", row.notes);
      records_.push_back(std::make_unique<Dictation>((base + ".dat").c_str()));
      // The row's data is the bare record pointer, so the records must outlive the list. TearDown
      // destroys the window while records_ still holds them.
      const int index = ListAddRow(dialog_.get(), kListId, row.name, 0,
                                   reinterpret_cast<uint64_t>(records_.back().get()));
      ListSetItemText(dialog_.get(), kListId, index, 1, row.sender);
      ListSetItemText(dialog_.get(), kListId, index, 5, row.priority);
      // The cell text differs from the real notes on purpose: a search for "notes bytes" would
      // match here if cells were searched.
      ListSetItemText(dialog_.get(), kListId, index, 9, "(first notes bytes)");
    }
    // The tag columns are hidden, as they are by default.
    ListShowColumn(dialog_.get(), kListId, 7, false);
    ListShowColumn(dialog_.get(), kListId, 8, false);
  }
  // The list is released while its window exists, then the window goes. Work still queued on the
  // run loop is finished last, before the fixture's records and shell are destroyed.
  void TearDown() override {
    ListReleaseManager(dialog_.get(), kListId);
    dialog_->Destroy();
    dialog_.reset();
    runloop::Main().RunUntilIdle();
  }
  std::vector<int> Selected() {
    std::vector<int> rows;
    for (int row = 0; row < ListGetRowCount(dialog_.get(), kListId); ++row) {
      if (ListIsRowSelected(dialog_.get(), kListId, row))
        rows.push_back(row);
    }
    return rows;
  }
  static std::string Setting(const char* name) {
    char value[260];
    SettingsRegistry::GetUserString("Settings", name, "<none>", value);
    return value;
  }
  static size_t AlertCount() { return appkit::ScriptedAnswers::Get().Alerts().size(); }

  tarvel::test::RecordingMainWindowShell shell_;
  std::vector<std::unique_ptr<Dictation>> records_;
  std::unique_ptr<MainDialog> dialog_;
};

TEST_F(FindDictationTest, TheDialogOffersShownColumnsAndAnUpperCaseTextFindsMixedCaseSenders) {
  // The saved column must be one that is offered, or the dialog would fall back to its first item.
  SettingsRegistry::SetUserString("Settings", "FindMainColumn", "5");
  SettingsRegistry::SetUserString("Settings", "FindMainText", "high");
  std::vector<std::string> items;
  std::string selectedItem, shownText;
  DuringNextModal([&](LMacWindow& find) {
    // Each item is noted as title=column, so the check below covers the order, the titles and the
    // item data together.
    for (int i = 0; i < GetPullDownItemCount(&find, 101); ++i) {
      char title[260];
      GetPullDownItemTitle(&find, 101, i, title);
      items.push_back(title + std::string("=") +
                      std::to_string(GetPullDownItemData(&find, 101, i)));
    }
    char title[260];
    GetPullDownItemTitle(&find, 101, GetPullDownSelection(&find, 101), title);
    selectedItem = title;
    shownText = tarvel::test::ControlText(find, 103);
    SelectPullDownItem(&find, 101, 1);  // Sender
    SetInputText(&find, 103, "SMITH");
    SendCommandToWindow(&find, kCommandOk);
  });
  // Returns after the callback has pressed OK and the search has run.
  dialog_->FindDictation(false);

  // The tag columns are absent because they are hidden. Length, Deadline and Ms are visible in the
  // list but are not offered either.
  EXPECT_EQ(items, (std::vector<std::string>{"Dictation Name=0", "Sender=1", "Date=2", "Time=3",
                                             "Priority=5", "Notes=9"}));
  // Column 5 sits at item 4, which shows that the saved value is matched by column index and not
  // by position.
  EXPECT_EQ(selectedItem, "Priority");
  EXPECT_EQ(shownText, "high");
  EXPECT_EQ(Setting("FindMainColumn"), "1");
  EXPECT_EQ(Setting("FindMainText"), "smith");
  // "smith" is found inside "McSmith", so a match may start in the middle of a word.
  EXPECT_EQ(Selected(), std::vector<int>{1});

  // Find next goes on after the selected row; past the last match nothing stays selected.
  dialog_->FindDictation(true);
  // The search starts behind row 1, passes row 2 and finds "SMITHSON" in row 3.
  EXPECT_EQ(Selected(), std::vector<int>{3});
  EXPECT_EQ(AlertCount(), 0u);
  // With row 3 selected no rows are left. The search does not wrap round to row 1, and the alert
  // reports the failure.
  dialog_->FindDictation(true);
  EXPECT_EQ(Selected(), std::vector<int>{});
  // Must hold before the next line, since back() on an empty list is undefined.
  ASSERT_EQ(AlertCount(), 1u);
  const appkit::AlertRecord& alert = appkit::ScriptedAnswers::Get().Alerts().back();
  EXPECT_EQ(alert.messageText, "Find Dictation");
  EXPECT_EQ(alert.informativeText, "No match found.");
  EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
}

TEST_F(FindDictationTest, NotesAreSearchedInTheRecordAndCancelOrAnUnsearchableColumnEndQuietly) {
  struct Case {
    const char* column;
    const char* text;
    bool next;
    std::vector<int> selectedBefore;
    std::vector<int> selectedAfter;
  };
  // All cases continue a saved search, so no dialog opens. The selection beforehand decides where
  // the search starts: none means from the top, {1} means from row 2.
  const Case cases[] = {
      // The whole notes of the record, not the cell's first bytes.
      {"9", "budget", true, {}, {1}},
      {"9", "budget", true, {1}, {3}},
      {"9", "notes bytes", true, {}, {}},
      // Length (4) is not searchable: the selection is cleared and nothing more happens.
      {"4", "", true, {2}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.text);
    appkit::ScriptedAnswers::Get().Clear();
    SettingsRegistry::SetUserString("Settings", "FindMainColumn", c.column);
    SettingsRegistry::SetUserString("Settings", "FindMainText", c.text);
    // Clears what the previous case left selected; the loop then builds this case's starting
    // selection.
    ListSelectOnly(dialog_.get(), kListId, -1);
    for (int row : c.selectedBefore)
      ListSelectRow(dialog_.get(), kListId, row, true);
    dialog_->FindDictation(c.next);
    EXPECT_EQ(Selected(), c.selectedAfter);
    // One alert is expected when a searchable column has no match. A hit, or column 4, must give
    // none.
    EXPECT_EQ(AlertCount(), c.selectedAfter.empty() && std::string(c.column) != "4" ? 1u : 0u);
  }

  // Cancelling the dialog keeps the selection and the saved search.
  ListSelectOnly(dialog_.get(), kListId, 2);
  DuringNextModal([](LMacWindow& find) {
    SetInputText(&find, 103, "anna");
    SendCommandToWindow(&find, kCommandCancel);
  });
  dialog_->FindDictation(false);
  EXPECT_EQ(Selected(), std::vector<int>{2});
  // The empty text comes from the last case above. "anna" would show here if Cancel had saved the
  // input.
  EXPECT_EQ(Setting("FindMainText"), "");
}

}  // namespace
