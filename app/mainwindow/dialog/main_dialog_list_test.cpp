/*
 * Drives the main window's dictation list against records written to a temporary store folder.
 * Tests add the records first, then call RefreshDictationList to turn the files into rows, then
 * change the selection and read back cells, the notes pane, files and settings. A change of
 * selection is where most of the work happens: the record being left is saved and the newly
 * selected one is loaded. Alerts raised on the way are answered and recorded by the process-wide
 * ScriptedAnswers, so they have to be cleared between tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/edit/edit_view.h"
#include "gui/listview/list_view.h"
#include "gui/toolbar/cocoa_toolbar_impl.h"
#include "platform/appkit/presenter.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/folder_entries.h"
#include "tests/support/recording_dispatch_dialog_for_testing.h"

namespace {

using namespace tarvel::test;

// Members are built in declaration order and destroyed in reverse, so the store folders are there
// before the window is made and outlast it.
class MainDialogListTest : public ::testing::Test {
 protected:
  // googletest calls this after the members are built, so whatever was recorded while the window
  // was being made is dropped too. TearDown runs before the members go, so the window closes with
  // no answer left in the queue.
  void SetUp() override { appkit::ScriptedAnswers::Get().Clear(); }
  void TearDown() override { appkit::ScriptedAnswers::Get().Clear(); }
  StoreFoldersForTesting folders;
  DictationListWindow w;
};

// Each record pins one rule of the row's cells, and the priorities sit on both sides of each edge:
// 33 is Low, 34 to 74 Normal, 75 High, and a record without a priority counts as Normal.
TEST_F(MainDialogListTest, RowsShowPriorityTagsNotesAndImages) {
  const std::string tagged = "<Tag0>abc</Tag0>\tsecond";
  w.AddRecord(1, {{"name", "p33"}, {"priority", "33"}}, &tagged);
  w.AddRecord(2, {{"name", "p34"}, {"priority", "34"}});
  w.AddRecord(3, {{"name", "p74"}, {"priority", "74"}});
  w.AddRecord(4, {{"name", "p75"}, {"priority", "75"}, {"sendername", "Ann"}});
  w.AddRecord(5, {{"name", "none"}});
  w.AddRecord(6, {{"name", "p306"}, {"priority", "306"}});  // 306 as a byte is 50
  w.AddRecord(7, {{"name", "failed"}, {"loadcomplete", "false"}});
  w.AddRecord(8, {{"sendername", "no name"}});
  w.dialog->RefreshDictationList(-1);

  // Eight records were added; the eighth has a sender but no name, which leaves seven rows.
  EXPECT_EQ(7, w.RowCount()) << "the record without a name is not listed";
  // For 306 the byte value decides: 306 - 256 = 50 lies between 34 and 74, so it shows Normal,
  // where the full number would be past the High edge.
  const struct {
    const char* name;
    const char* priority;
  } kPriorities[] = {{"p33", "Low"},  {"p34", "Normal"},  {"p74", "Normal"},
                     {"p75", "High"}, {"none", "Normal"}, {"p306", "Normal"}};
  for (const auto& c : kPriorities) {
    SCOPED_TRACE(c.name);
    const int row = w.RowNamed(c.name);
    ASSERT_GE(row, 0);
    EXPECT_EQ(w.Cell(row, kPriorityColumn), c.priority);
  }
  // Columns 7 and 8 show the text inside the notes' Tag0 and Tag1. This record has only Tag0, so
  // column 8 stays empty. The notes cell keeps the tags as typed but shows the tab as a space, and
  // the missing sender reads "Unknown".
  const int tags = w.RowNamed("p33");
  EXPECT_EQ(w.Cell(tags, 7), "abc");
  EXPECT_EQ(w.Cell(tags, 8), "");
  EXPECT_EQ(w.Cell(tags, kNotesColumn), "<Tag0>abc</Tag0> second");
  EXPECT_EQ(w.Cell(tags, kSenderColumn), "Unknown");
  EXPECT_EQ(w.Cell(w.RowNamed("p75"), kSenderColumn), "Ann");

  // getItemImage returns an index into kDictationRowImages, not an image id: a failed load gives
  // index 4, which the table maps to 414.
  EXPECT_EQ(w.Manager()->getItemImage(w.RowNamed("failed"), 0, false), 4);
  EXPECT_EQ(kDictationRowImages[4], 414);
  EXPECT_EQ(w.Manager()->getItemImage(w.RowNamed("p34"), 0, false), 0);
}

TEST_F(MainDialogListTest, TagNamesLongNotesAndDurationColumns) {
  // Renames the tag that fills column 8 from Tag1 to Client, so this has to be set before the
  // refresh reads the notes.
  SettingsRegistry::SetUserString("Settings", "OtherTag1", "Client");
  // The opening tag carries an attribute and is never closed: the value still starts after its ">"
  // and ends at the next "<", which gives "ACME Ltd". The notes are 28 + 300 = 328 bytes long, so
  // the notes cell has to cut them to 127.
  const std::string notes = "x<Client id=\"7\">ACME Ltd<br>" + std::string(300, 'n');
  w.AddRecord(1, {{"name", "a"}}, &notes);
  // A two-byte character straddling byte 127 is dropped whole.
  const std::string straddling = std::string(126, 'z') + "\xc3\xa9" + "tail";
  w.AddRecord(2, {{"name", "b"}}, &straddling);
  w.dialog->RefreshDictationList(-1);

  const int a = w.RowNamed("a");
  EXPECT_EQ(w.Cell(a, 7), "");
  EXPECT_EQ(w.Cell(a, 8), "ACME Ltd");
  EXPECT_EQ(w.Cell(a, kNotesColumn).size(), 127u);
  EXPECT_EQ(w.Cell(w.RowNamed("b"), kNotesColumn), std::string(126, 'z'));

  // A changed duration format rewrites column 4 from the hidden milliseconds of column 10.
  ListSetItemText(w.dialog.get(), kDictationListId, a, kDurationMsColumn, "3723450");
  SettingsRegistry::SetUserString("Settings", "TimeFormatDuration", "6");
  w.dialog->RefreshDurationColumn();
  // 3723450 ms is 3600000 + 120000 + 3000 + 450, that is 1 h, 2 min, 3 s and a rest of 450 ms that
  // this format leaves out.
  EXPECT_EQ(w.Cell(a, kDurationColumn), "01:02:03");
}

TEST_F(MainDialogListTest, HiddenColumnsFollowHideColsAndEmptyTagTitles) {
  // Bit n of the mask stands for column n: 384 = 128 + 256 hides the tag columns 7 and 8, 2 hides
  // column 1, and 1024 is column 10. An empty setting acts like 384, and column 10 is hidden in
  // every case, even with "0".
  const struct {
    const char* hideCols;
    int hiddenMask;  // of columns 1 .. 10
  } kCases[] = {{"", 384 | 1024}, {"384", 384 | 1024}, {"2", 2 | 1024}, {"0", 1024}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.hideCols);
    SettingsRegistry::SetUserString("MainDialogLV100", "HideCols", c.hideCols);
    w.dialog->ShowColumnsBySettings();
    // The loop also covers column 0, whose bit is clear in each mask, so the name column has to
    // stay visible throughout.
    for (int column = 0; column <= 10; ++column)
      EXPECT_EQ(ListIsColumnHidden(w.dialog.get(), kDictationListId, column),
                (c.hiddenMask >> column & 1) != 0)
          << column;
  }
  // An empty tag title hides its column and keeps that in "HideCols".
  SettingsRegistry::SetUserString("Settings", "OtherLabel1", "");
  // The last case left "HideCols" at 0, so hiding column 8 adds 1 << 8 = 256 and nothing else. The
  // 1024 of column 10 is not part of the stored value, although that column is hidden.
  w.dialog->SetTagColumnTitles();
  EXPECT_TRUE(ListIsColumnHidden(w.dialog.get(), kDictationListId, 8));
  EXPECT_EQ(SettingsRegistry::GetUserInt("MainDialogLV100", "HideCols", -1), 256);
  w.dialog->SetColumnHidden(0, false);  // the name is never hidden
  EXPECT_FALSE(ListIsColumnHidden(w.dialog.get(), kDictationListId, 0));
}

TEST_F(MainDialogListTest, RefreshChoosesTheRowToSelect) {
  for (int i = 1; i <= 3; ++i)
    w.AddRecord(i, {{"name", "r" + std::to_string(i)}});
  // Names a record that is not in the folder, so the choice falls to the preferred row. Row 5 is
  // past the end of three rows, and the last one, row 2, is selected instead.
  const std::string gone = std::string(StoreSettings::Instance().currentFolder) + "/00000099.dat";
  SettingsRegistry::SetUserString("Settings", "currentfile", gone.c_str());
  w.dialog->RefreshDictationList(5);
  ASSERT_EQ(3, w.RowCount());
  EXPECT_EQ(GetListFirstSelectedRow(w.dialog.get(), kDictationListId), 2);
  ASSERT_NE(w.dialog->selectedDictation, nullptr);
  // The selection and the row share one Dictation object, so a change made through either is seen
  // through the other.
  EXPECT_EQ(w.dialog->selectedDictation, DictationOfRow(w.dialog.get(), 2));
  // Every listed record carries its place in the list.
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(IniValue(DictationOfRow(w.dialog.get(), row)->path, "file", "status"),
              "List " + std::to_string(row + 1) + " of 3");

  // "currentfile" found wins over the preferred row.
  const std::string first = DictationOfRow(w.dialog.get(), 0)->path;
  SettingsRegistry::SetUserString("Settings", "currentfile", first.c_str());
  w.dialog->RefreshDictationList(2);
  EXPECT_EQ(std::string(w.dialog->selectedDictation->path), first);

  // Deletes the records behind the window's back; "%.8d" pads the number to eight digits, so
  // record 1 is 00000001.dat. The rows go only with the next refresh.
  for (int i = 1; i <= 3; ++i) {
    char path[64];
    snprintf(path, sizeof path, "/%.8d.dat", i);
    unlink((std::string(StoreSettings::Instance().currentFolder) + path).c_str());
  }
  // A leftover position shows that a refresh which finds no records resets it to 0 along with the
  // selection, whatever row was preferred.
  w.dialog->position = 1234;
  w.dialog->RefreshDictationList(5);
  EXPECT_EQ(0, w.RowCount());
  EXPECT_EQ(w.dialog->selectedDictation, nullptr);
  EXPECT_EQ(w.dialog->position, 0);
}

// A window system for the test: the model reports to it and nothing is shown.
class StandInPresenter : public appkit::Presenter {
 public:
  // The object's lifetime is what decides whether a window system is present: it registers itself
  // here and its destructor takes the registration back, so only one should live at a time.
  StandInPresenter() { Install(this); }
  ~StandInPresenter() override { Install(nullptr); }
  void WindowChanged(appkit::Window&, appkit::WindowChange) override {}
  void WindowDestroyed(appkit::Window&) override {}
  void CursorChanged() override {}
  bool QueryModifierFlags(uint64_t*) override { return false; }
  bool QueryMouseLocation(gfx::Point*) override { return false; }
};

// The welcome dictation of a first start is listed beside the numbered ones, and selecting it
// plays it from the start without pauses on a window system; headless it is selected from its
// start but not played.
TEST(WelcomeDictationTest, TheWelcomeDictationIsListedAndPlayedFromItsStartOnAWindowSystem) {
  // The windows are made inside the loop, one per pass, so this test does without the fixture and
  // holds the store folders itself.
  StoreFoldersForTesting folders;
  const std::string root = TempPath("data");
  const std::string current = root + "/Current";
  ASSERT_EQ(0, mkdir(root.c_str(), 0700));
  ASSERT_EQ(0, mkdir(current.c_str(), 0700));
  // The store's current folder and the "DataFolderCurrent" setting are set together: the setting
  // holds the parent, the store the "Current" folder below it.
  snprintf(StoreSettings::Instance().currentFolder, kPathSize, "%s", current.c_str());
  SettingsRegistry::SetUserString("Settings", "DataFolderCurrent", root.c_str());
  WriteText(current + "/Welcome.dat", "[file]\r\nloadcomplete=true\r\nname=Welcome\r\n");
  for (const bool windowSystem : {true, false}) {
    // Declared ahead of the window, so at the end of a pass the window is destroyed first, while
    // the presenter is still installed.
    std::unique_ptr<StandInPresenter> presenter;
    if (windowSystem)
      presenter = std::make_unique<StandInPresenter>();
    auto made = std::make_unique<RecordingDispatchDialog>();
    // Kept because `made` is empty once it has been moved into the window; the pointer is good for
    // as long as `w` lives.
    RecordingDispatchDialog* dialog = made.get();
    DictationListWindow w(std::move(made));
    // Both passes write record 1 in the same folder, so the second pass also finds two rows,
    // Letter and Welcome.
    w.AddRecord(1, {{"name", "Letter"}});
    w.dialog->RefreshDictationList(-1);
    ASSERT_EQ(2, w.RowCount());
    ASSERT_GE(w.RowNamed("Welcome"), 0);

    // Discards what the refresh dispatched, so that the actions compared below come from
    // SelectWelcomeDictation alone.
    dialog->Take();
    w.dialog->SelectWelcomeDictation();
    ASSERT_NE(w.dialog->selectedDictation, nullptr);
    EXPECT_EQ(std::string(w.dialog->selectedDictation->path), current + "/Welcome.dat");
    EXPECT_EQ(GetListFirstSelectedRow(w.dialog.get(), kDictationListId), w.RowNamed("Welcome"));
    const std::vector<std::string> expected = windowSystem
                                                  ? std::vector<std::string>{"start", "play 0"}
                                                  : std::vector<std::string>{"start"};
    EXPECT_EQ(dialog->TakeActions(), expected)
        << (windowSystem ? "on a window system" : "headless");
  }
}

TEST_F(MainDialogListTest, SelectingTwoRowsLeavesNothingSelected) {
  const std::string notes = "first notes";
  w.AddRecord(1, {{"name", "a"}, {"PlaybackPosition", "4200"}}, &notes);
  w.AddRecord(2, {{"name", "b"}});
  w.dialog->RefreshDictationList(-1);
  // One selected row loads its record: the notes go to the pane and the stored 4200 ms becomes the
  // position. The second selection below then has something to clear.
  w.SelectRows({w.RowNamed("a")});
  EXPECT_EQ(w.NotesPane(), "first notes");
  EXPECT_EQ(w.dialog->position, 4200);
  w.SelectRows({0, 1});
  EXPECT_EQ(w.dialog->selectedDictation, nullptr);
  EXPECT_EQ(w.NotesPane(), "");
  EXPECT_EQ(w.dialog->position, 0);
  EXPECT_EQ(w.dialog->length, 0);
}

// The toolbar's Cleanup works on the selected dictations, so it is offered only while rows are
// selected.
TEST_F(MainDialogListTest, CleanupIsOfferedWhileRowsAreSelected) {
  constexpr int kCleanupButton = 1150;
  w.AddRecord(1, {{"name", "a"}});
  w.dialog->RefreshDictationList(-1);
  // Clears the selection first, so that the expectation does not depend on the row the refresh
  // chose.
  w.SelectRows({});
  EXPECT_FALSE(w.dialog->largeToolbar.impl->isItemEnabled(kCleanupButton));
  w.SelectRows({w.RowNamed("a")});
  EXPECT_TRUE(w.dialog->largeToolbar.impl->isItemEnabled(kCleanupButton));
  w.SelectRows({});
  EXPECT_FALSE(w.dialog->largeToolbar.impl->isItemEnabled(kCleanupButton));
}

TEST_F(MainDialogListTest, ASelectionChangeKeepsTheWindowOnItsScreenAndFocusesTheList) {
  w.AddRecord(1, {{"name", "a"}});
  w.AddRecord(2, {{"name", "b"}});
  w.dialog->RefreshDictationList(-1);
  appkit::Window* native = w.dialog->window.get();
  ASSERT_NE(native, nullptr);
  ASSERT_NE(native->GetScreen(), nullptr);
  const gfx::Rect screen = native->GetScreen()->VisibleFrame();
  gfx::Rect away = native->Frame();
  // Puts the window wholly to the right of the visible area, and the next step moves the focus to
  // the notes pane, so that both have to be put right by the selection change.
  away.origin.x = screen.MaxX() + 500;
  native->SetFrame(away);
  ASSERT_TRUE(native->MakeFirstResponder(GetEditViewOfControl(w.dialog.get(), kNotesPaneId)));

  w.SelectRows({w.RowNamed("b")});
  const gfx::Rect frame = native->Frame();
  EXPECT_GE(frame.MinX(), screen.MinX());
  EXPECT_LE(frame.MaxX(), screen.MaxX());
  EXPECT_EQ(native->FirstResponder(), static_cast<appkit::Responder*>(
                                          GetListViewOfControl(w.dialog.get(), kDictationListId)));

  // In the mini view the window takes the mini layout's size again.
  w.dialog->ShowMiniView(true);
  // A size that is not the mini layout's, so the match below can only come from the selection
  // change.
  native->SetContentSize(gfx::Size(900, 700));
  w.SelectRows({w.RowNamed("a")});
  MainDialog::MiniLayout mini;
  w.dialog->MeasureMiniLayout(&mini);
  // The layout is measured in device pixels while the window's size is in points, hence the
  // division: at a scale of 2, 600 pixels are 300 points.
  const double scale = w.dialog->BackingScale();
  EXPECT_EQ(native->ContentRect().size, gfx::Size(mini.width / scale, mini.height / scale));
}

// Leaving a row writes its record back: the pane's text to the .txt beside the .dat, the position
// to the .dat, and the tag's new value to column 8 of the row. The last four characters of the
// path are ".dat", which the test cuts off to reach the .txt.
TEST_F(MainDialogListTest, NotesAreSavedWhenTheSelectionMoves) {
  const std::string notes = "old";
  const std::string a = w.AddRecord(1, {{"name", "a"}}, &notes);
  w.AddRecord(2, {{"name", "b"}});
  w.dialog->RefreshDictationList(-1);
  w.SelectRows({w.RowNamed("a")});
  SetControlText(w.dialog.get(), kNotesPaneId, "new <Tag1>v</Tag1>");
  w.dialog->position = 777;
  w.SelectRows({w.RowNamed("b")});
  EXPECT_EQ(ReadFileText(a.substr(0, a.size() - 4) + ".txt"), "new <Tag1>v</Tag1>");
  EXPECT_EQ(IniValue(a, "file", "PlaybackPosition"), "777");
  EXPECT_EQ(w.Cell(w.RowNamed("a"), 8), "v");
  EXPECT_EQ(w.NotesPane(), "");
}

TEST_F(MainDialogListTest, LongNotesBecomeAnAttachmentFromTheLimitOn) {
  // Lines of notes, as typed, 102399 and 102400 bytes long.
  std::string shown;
  // Each line is 80 bytes with its newline, so the loop stops after 1280 lines at 102400 bytes;
  // the resize then drops the last newline. Adding "!" gives the second text, one byte longer and
  // exactly at the limit.
  while (shown.size() < 102399)
    shown += std::string(79, 's') + "\n";
  shown.resize(102399);
  const std::string moved = shown + "!";
  w.AddRecord(1, {{"name", "short"}}, &shown);
  const std::string longPath = w.AddRecord(2, {{"name", "long"}}, &moved);
  w.dialog->RefreshDictationList(-1);

  w.SelectRows({w.RowNamed("short")});
  EXPECT_EQ(w.NotesPane().size(), 102399u);
  EXPECT_TRUE(appkit::ScriptedAnswers::Get().Alerts().empty());

  w.SelectRows({w.RowNamed("long")});
  EXPECT_EQ(w.NotesPane(), "");
  const std::string base = longPath.substr(0, longPath.size() - 4);
  // On disk the attachment's name follows the record's number, as in 00000002long.txt, while the
  // record and the alert call it just "long.txt".
  EXPECT_EQ(ReadFileText(base + "long.txt"), moved);
  ASSERT_EQ(appkit::ScriptedAnswers::Get().Alerts().size(), 1u);
  const appkit::AlertRecord& alert = appkit::ScriptedAnswers::Get().Alerts()[0];
  EXPECT_EQ(alert.messageText, "Dictation Load");
  EXPECT_EQ(alert.informativeText,
            "The notes for this dictation are too long to display in the notes window. They have "
            "been moved to an attachment called \"long.txt\".");
  // Index 1 marks the row once the record has an attachment; the row is updated at once, before
  // the record is saved.
  EXPECT_EQ(w.Manager()->getItemImage(w.RowNamed("long"), 0, false), 1);
  w.SelectRows({w.RowNamed("short")});  // the record is saved with its new attachment
  EXPECT_EQ(IniValue(longPath, "attachments", "0"), "long.txt");
}

TEST_F(MainDialogListTest, NotesThatCannotMoveAreLeftUntouched) {
  const std::string moved(102400, 'm');
  const std::string path = w.AddRecord(1, {{"name", "long"}}, &moved);
  const std::string base = path.substr(0, path.size() - 4);
  WriteText(base + "long.txt", "an older attachment");
  // Lists the older attachment in the record itself, ahead of the refresh that reads it, so that
  // moving the notes meets a name already taken.
  WriteText(path, ReadFileText(path) + "[attachments]\r\ncount=1\r\n0=long.txt\r\n");
  w.AddRecord(2, {{"name", "other"}});
  w.dialog->RefreshDictationList(-1);

  // The overwrite question is answered "Cancel": the attachment cannot be added. While it is
  // asked, the notes wait in a private temporary file, whatever the process's file mask.
  std::vector<std::string> tempModes;
  // Runs while the question is open and notes each file whose name is a "0" and six more
  // characters, as name:mode:size. The name's fixed seven characters are what substr(7) cuts
  // below, and the mode is printed in decimal, so 0600 appears as 6 * 64 = 384.
  auto findTempFiles = [&] {
    for (const std::string& name : FolderEntries(getenv("TMPDIR"))) {
      struct stat info {};
      std::string path = std::string(getenv("TMPDIR")) + "/" + name;
      if (name.size() == 7 && name[0] == '0' && stat(path.c_str(), &info) == 0)
        tempModes.push_back(name + ":" + std::to_string(info.st_mode & 0777) + ":" +
                            std::to_string(info.st_size));
    }
  };
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(
      appkit::AlertAnswer{1, std::nullopt, findTempFiles});
  // With no mask the file shows the very mode it was created with; a mask such as 077 would hide a
  // wider one. The old mask is restored before any assertion can leave the test.
  const mode_t mask = umask(0);
  w.SelectRows({w.RowNamed("long")});
  umask(mask);
  ASSERT_EQ(tempModes.size(), 1u);
  EXPECT_EQ(tempModes[0].substr(7), ":384:102400");  // 0600, the whole notes
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  // The order counts: the question about the existing attachment comes first, and the notice that
  // the notes stayed where they are follows from its answer.
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].messageText, "Attachment Exists");
  EXPECT_EQ(alerts[1].messageText, "Dictation Load");
  EXPECT_NE(alerts[1].informativeText.find("could not be moved"), std::string::npos);
  EXPECT_EQ(w.NotesPane(), "");

  // Typing into the read-only pane and moving on saves nothing over the notes.
  SetControlText(w.dialog.get(), kNotesPaneId, "typed");
  w.SelectRows({w.RowNamed("other")});
  EXPECT_EQ(ReadFileText(base + ".txt"), moved);
  EXPECT_EQ(ReadFileText(base + "long.txt"), "an older attachment");
}

TEST_F(MainDialogListTest, ServerAndSpeechTestsLookAtTheSelectedRows) {
  w.AddRecord(1, {{"name", "server"}});
  w.AddRecord(2, {{"name", "local"}});
  w.dialog->RefreshDictationList(-1);
  // The changes below are made on the rows' own objects, which is why the refresh has to come
  // first.
  Dictation* server = DictationOfRow(w.dialog.get(), w.RowNamed("server"));
  server->WriteString("Velmora", "RecordingID", "0123456789abcdef");
  Dictation* local = DictationOfRow(w.dialog.get(), w.RowNamed("local"));
  // A recording id of "0" counts as none, so this record is local, while any real id marks one
  // held by the server.
  local->WriteString("Velmora", "RecordingID", "0");
  // A speech value of 0 is what makes the selected row count as busy; the server record keeps its
  // initial value and does not.
  local->speech = 0;

  w.SelectRows({w.RowNamed("local")});
  EXPECT_FALSE(w.dialog->HasServerDictationSelected());
  EXPECT_TRUE(w.dialog->IsSpeechToTextBusy());
  w.SelectRows({w.RowNamed("server")});
  EXPECT_TRUE(w.dialog->HasServerDictationSelected());
  EXPECT_FALSE(w.dialog->IsSpeechToTextBusy());
}

}  // namespace
