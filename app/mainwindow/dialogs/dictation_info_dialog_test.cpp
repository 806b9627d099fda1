/*
 * Runs the dictation information dialog for real on records built from files in a test store. The
 * show call blocks until the dialog ends, so each test first registers a callback with
 * DuringNextModal, which reads the controls and sends the commands that close it. The dialog is
 * gone once the call returns; what it showed is therefore copied into InfoShown and checked
 * afterwards. The last test uses the same pattern to check the help topics of three dialogs.
 */
#include "app/mainwindow/dialogs/dictation_info_dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <functional>

#include "app/mainwindow/dialogs/find_dialog.h"
#include "app/mainwindow/dialogs/word_line_counter_dialog.h"
#include "core/settings/ini_file.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "platform/appkit/text_field.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/shown_bubble_tip_for_testing.h"

namespace {

using tarvel::test::ControlText;
using tarvel::test::DuringNextModal;

// Repeats an id that is private to the dialog's source, so the two must be changed together.
constexpr int kInfoOffsetId = 106;

// What the dialog showed: each field's text, and whether it was enabled.
struct InfoShown {
  std::map<int, std::string> text;
  std::map<int, bool> enabled;
  bool okEnabled = false;
  // Kept apart from `enabled`: two records with equal offsets give a field that is enabled but
  // read-only.
  bool offsetEditable = false;
};

class DictationInfoDialogTest : public ::testing::Test {
 protected:
  // AddRecord builds its paths from the current store folder, so the folders must be set up first.
  void SetUp() override { tarvel::test::SetUpStoreFoldersForTesting(); }
  // A loaded record with a 1.5 s sound and these [file] values.
  Dictation* AddRecord(const std::map<std::string, std::string>& values) {
    // The running number completes the file name: the first record is "00000001.dat" with
    // "00000001.wav" beside it.
    const std::string base = std::string(StoreSettings::Instance().currentFolder) + "/0000000" +
                             std::to_string(records_.size() + 1);
    for (const auto& [key, value] : values)
      IniFile::WriteString((base + ".dat").c_str(), "file", key.c_str(), value.c_str());
    IniFile::WriteString((base + ".dat").c_str(), "file", "loadcomplete", "true");
    // Makes silence from no input: 12000 samples at 8000 per second are 1.5 s.
    EXPECT_TRUE(tarvel::test::RunSox(
        {"-r", "8000", "-c", "1", "-n", "-b", "16", base + ".wav", "trim", "0s", "12000s"}));
    // The record is constructed after both of its files exist.
    records_.push_back(std::make_unique<Dictation>((base + ".dat").c_str()));
    // The dialog takes an array of plain pointers, while records_ owns the objects. They stay
    // valid when records_ grows, because only the owning pointers move.
    pointers_.push_back(records_.back().get());
    return records_.back().get();
  }
  static InfoShown Read(LMacWindow& dialog) {
    InfoShown shown;
    for (int id : {101, 103, 106, 110, 112, 114, 116, 118, 120, 123, 124, 125, 126}) {
      shown.text[id] = ControlText(dialog, id);
      shown.enabled[id] = GetControlView(&dialog, id)->IsEnabled();
    }
    shown.okEnabled = GetControlView(&dialog, static_cast<int>(kCommandOk))->IsEnabled();
    shown.offsetEditable =
        static_cast<appkit::TextField*>(GetControlView(&dialog, kInfoOffsetId))->IsEditable();
    return shown;
  }

  tarvel::test::ScopedBubbleTipsForTesting bubbleTips_;
  std::vector<std::unique_ptr<Dictation>> records_;
  std::vector<Dictation*> pointers_;
};

TEST_F(DictationInfoDialogTest, DifferingValuesShowVariousDisabledAndOnlyOneRecordCanBeChanged) {
  AddRecord({{"sendername", "Anna Berg"}, {"senderemail", "anna@example.org"}, {"fax", "1"}});
  AddRecord({{"sendername", "Carl Ode"}, {"senderemail", "ANNA@example.org"}, {"fax", "1"}});
  // Written straight to the second record's file, which is where the dialog reads it. The first
  // record has no offset and counts as 0, so the two differ.
  IniFile::WriteInt64(pointers_[1]->path, "Time", "OffsetMS", 2000);
  InfoShown shown;
  DuringNextModal([&](LMacWindow& dialog) {
    shown = Read(dialog);
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  EXPECT_FALSE(ShowDictationInfoDialog(nullptr, pointers_.data(), pointers_.size()));

  EXPECT_EQ(shown.text[101], "2");
  EXPECT_EQ(shown.text[103], "0:03");  // 1.5 s + 1.5 s in the duration format
  for (int id : {kInfoOffsetId, 110}) {
    EXPECT_EQ(shown.text[id], "[Various]") << id;
    EXPECT_FALSE(shown.enabled[id]) << id;
  }
  EXPECT_EQ(shown.text[112], "anna@example.org");  // equal but for case: the first one's
  EXPECT_EQ(shown.text[120], "1");
  // Fields 114 and 123 were set in neither record: two missing values are equal, so they stay
  // enabled.
  for (int id : {112, 114, 120, 123})
    EXPECT_TRUE(shown.enabled[id]) << id;
  EXPECT_FALSE(shown.okEnabled);
  EXPECT_FALSE(shown.offsetEditable);
}

TEST_F(DictationInfoDialogTest, OneRecordsOffsetIsCheckedWrittenAndThenAddedToTheShownTime) {
  Dictation* record = AddRecord({{"address1", "1 High Street"}});
  InfoShown shown;
  std::string emptyBubble;
  DuringNextModal([&](LMacWindow& dialog) {
    shown = Read(dialog);
    // The refused text goes first. The second OK can work only if the dialog stayed open after the
    // first.
    SetInputText(&dialog, kInfoOffsetId, "");
    SendCommandToWindow(&dialog, kCommandOk);
    // Read between the two tries, while the dialog still exists.
    emptyBubble = tarvel::test::ShownBubbleTipText(dialog);
    SetInputText(&dialog, kInfoOffsetId, "1:00");
    SendCommandToWindow(&dialog, kCommandOk);
  });
  // Taken before the dialog runs, since OK changes the offset that this time includes.
  const int64_t shownBefore = Dictation::ToDisplayTime(record, 5000, 10000);
  EXPECT_TRUE(ShowDictationInfoDialog(nullptr, pointers_.data(), pointers_.size()));

  EXPECT_EQ(shown.text[101], "1");
  EXPECT_EQ(shown.text[106], "0:00:00.0");
  // No sender name was written, so the default appears.
  EXPECT_EQ(shown.text[110], "Unknown");
  EXPECT_EQ(shown.text[123], "1 High Street");
  EXPECT_TRUE(shown.okEnabled);
  EXPECT_TRUE(shown.offsetEditable);
  EXPECT_EQ(emptyBubble, "Invalid offset");
  // The default of -1 tells a missing key from a stored offset of 0.
  EXPECT_EQ(IniFile::GetInt64(record->path, "Time", "OffsetMS", -1), 60000);
  // The same record object gives the shifted time: it need not be made again after the dialog
  // writes its file.
  EXPECT_EQ(Dictation::ToDisplayTime(record, 5000, 10000), shownBefore + 60000);
}

TEST_F(DictationInfoDialogTest, HelpOfTheToolDialogsOpensTheirTopics) {
  std::vector<std::string> opened;
  // Catches the URL instead of opening it, until `opener` leaves the scope.
  ScopedRestore opener = sys::SetUrlOpenerForTesting([&](const char* url) {
    opened.emplace_back(url);
    return true;
  });
  Dictation* record = AddRecord({});
  const LLongString notes("text");
  const FindColumn column{0, "Dictation Name", 1};
  const std::vector<std::pair<const char*, std::function<void()>>> dialogs = {
      {"/dictation_info.html", [&] { (void)ShowDictationInfoDialog(nullptr, &record, 1); }},
      {"/hlpLFIND.html", [&] { (void)ShowFindDialog(nullptr, "FindMain", &column, 1); }},
      {"/wordlinecount.html", [&] { ShowWordLineCounter(nullptr, &notes); }},
  };
  for (const auto& [topic, run] : dialogs) {
    opened.clear();
    DuringNextModal([](LMacWindow& dialog) {
      // Help leaves the dialog running, so Cancel must follow or run() would not return.
      SendCommandToWindow(&dialog, kCommandHelp);
      SendCommandToWindow(&dialog, kCommandCancel);
    });
    run();
    // Stops the test here when no URL came, because the next line reads the first entry.
    ASSERT_EQ(opened.size(), 1u) << topic;
    EXPECT_NE(opened[0].find(topic), std::string::npos) << opened[0];
  }
}

}  // namespace
