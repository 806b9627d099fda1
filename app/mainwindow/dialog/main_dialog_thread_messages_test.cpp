/*
 * Drives the main dialog with the numbered messages its workers post and checks what the user and
 * the disk then see. Payloads are handed straight to OnThreadMessage, so the effect on the list,
 * notes pane, counters, status bar or files can be read after the call, or after the run loop has
 * been run where work is deferred. Alert answers are scripted beforehand, since the question comes
 * up while the message is being handled. Scripted answers, the speech queue and the key prompt's
 * answer are shared by the whole process, so they are reset between uses.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/mainwindow/common/time_formats.h"
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialog/main_dialog_folders.h"
#include "core/settings/settings_registry.h"
#include "dictation/dct/dct_dictation_load.h"
#include "dictation/load/process_load_job.h"
#include "dictation/queue/load_messages.h"
#include "dictation/queue/post_path_and_text.h"
#include "dictation/queue/speech_queue.h"
#include "dictation/record/dictation.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/toolbar/cocoa_toolbar_impl.h"
#include "gui/toolbar/cocoa_toolbar_item_impl.h"
#include "platform/appkit/button.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/user_notification_center.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/load_port_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/recording_notification_server_for_testing.h"

namespace {

using namespace tarvel::test;

constexpr char kAnalyzing[] = "[ Analyzing audio, this may take a minute, please be patient... ]";

class ThreadMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { appkit::ScriptedAnswers::Get().Clear(); }
  // The answers and the speech queue outlive the fixture, so a job or an answer left here would
  // reach the next test.
  void TearDown() override {
    appkit::ScriptedAnswers::Get().Clear();
    SpeechQueue::Instance().RemoveAllJobs();
  }

  MainDialog& D() { return *w.dialog; }
  void PostPath(int code, const std::string& path) {
    // The size counts the terminating NUL, because a path payload without one is ignored.
    D().OnThreadMessage(code, path.c_str(), path.size() + 1);
  }
  // The message as the speech-to-text worker lays it out.
  void PostSpeech(int code, const std::string& path, const std::string& text) {
    // The bytes are built by the real PostPathAndText and caught by a port, so the test does not
    // repeat the payload's layout. They are then given to the dialog directly on this thread.
    LoadPortForTesting port;
    LQueuedNotifyDataHandler* slot = &port;
    PostPathAndText(&slot, code, path.c_str(), text.c_str());
    port.Deliver();
    ASSERT_EQ(port.messages.size(), 1u);
    const std::string& bytes = port.messages[0].bytes;
    D().OnThreadMessage(code, bytes.data(), bytes.size());
  }
  // The row's item data is the record's address. Look the row up by name again after the list
  // changes, as a row number may then mean another record.
  Dictation* RecordOfRow(int row) {
    return reinterpret_cast<Dictation*>(ListGetItemData(&D(), kDictationListId, row));
  }
  int SelectedRow() { return static_cast<int>(ListGetFirstSelected(&D(), kDictationListId)); }
  std::vector<std::string> AlertTexts() {
    std::vector<std::string> texts;
    for (const appkit::AlertRecord& alert : appkit::ScriptedAnswers::Get().Alerts())
      texts.push_back(alert.messageText + "|" + alert.informativeText);
    return texts;
  }

  // Members are built in this order and destroyed in reverse, so the store root and its folders
  // exist for the window's whole life.
  StoreRootForTesting root;
  StoreFoldersForTesting folders;
  DictationListWindow w;
};

TEST_F(ThreadMessagesTest, NewDictationIsListedOnceNotifiedAndSelected) {
  appkit::RecordingNotificationServerForTesting server;
  ScopedRestore useServer = appkit::UserNotificationCenter::UseServerForTesting(&server);
  ScopedRestore clock = runloop::Main().UseVirtualClockForTesting();
  w.AddRecord(1, {{"name", "first"}});
  D().RefreshDictationList(-1);
  const std::string second = w.AddRecord(2, {{"name", "second"}});

  const int row = D().OnNewDictation(second.c_str());
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(D().OnNewDictation(second.c_str()), row) << "the listed row is found again";
  // The same path is now delivered a third time, through the message. The row count and the single
  // notification below show that repeats add nothing.
  PostPath(kLoadMsgRecordChanged, second);
  EXPECT_EQ(w.RowCount(), 2);
  EXPECT_EQ(w.RowNamed("second"), row);
  EXPECT_EQ(SelectedRow(), row);
  ASSERT_EQ(server.shown.size(), 1u);
  EXPECT_EQ(server.shown[0].informativeText, "You have a new dictation");
  EXPECT_EQ(IniValue(second, "file", "status"), "List 2 of 2");

  // With notifyTime at 0 the third arrival is listed without a notification, and with
  // ArrivedDictSelect at 0 the selection stays on the second.
  SettingsRegistry::SetUserString("Settings", "notifyTime", "0");
  SettingsRegistry::SetUserString("Settings", "ArrivedDictSelect", "0");
  const std::string third = w.AddRecord(3, {{"name", "third"}});
  PostPath(kLoadMsgRecordChanged, third);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(w.RowCount(), 3);
  EXPECT_EQ(server.shown.size(), 1u);
  EXPECT_EQ(SelectedRow(), w.RowNamed("second"));

  // No record, an empty or unterminated payload: nothing.
  EXPECT_EQ(D().OnNewDictation(TempPath("current/00000009.dat").c_str()), -1);
  // Three malformed payloads: a terminator alone, which is an empty path; four bytes of a path
  // with no terminator among them; and no data at all.
  D().OnThreadMessage(kLoadMsgRecordChanged, "", 1);
  D().OnThreadMessage(kLoadMsgRecordChanged, third.data(), 4);
  D().OnThreadMessage(kLoadMsgRecordChanged, nullptr, 0);
  EXPECT_EQ(w.RowCount(), 3);
}

TEST_F(ThreadMessagesTest, LoadCompleteFillsTheDurationAndQueuesSpeechOnlyWhenEnabled) {
  const std::string dat = w.AddRecord(1, {{"name", "sound"}});
  // The sound lies beside the record under the same name, with the four characters of ".dat"
  // replaced. It lasts 1.5 s, hence the 1500 ms expected in the list.
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", "1", "-b", "16",
                      dat.substr(0, dat.size() - 4) + ".wav", "trim", "0", "1.5"}));
  struct Case {
    const char* enable;
    bool queued;
  };
  SettingsRegistry::SetUserString("Settings", "TimeFormatDuration", "3");
  SpeechQueue::Instance().StopAndWait();  // the window's own worker would take the job
  for (const Case& c : {Case{"", false}, Case{"0", false}, Case{"1", true}}) {
    SCOPED_TRACE(c.enable);
    SettingsRegistry::SetUserString("SpeechToText", "Enable", c.enable);
    // Reset on each pass, so the 1 expected below stands for exactly one completed load.
    D().filesLoaded = 0;
    PostPath(kLoadMsgLoadCompleted, dat);
    const int row = w.RowNamed("sound");
    ASSERT_GE(row, 0);
    EXPECT_EQ(w.Cell(row, kDurationMsColumn), "1500");
    char duration[kTimeTextSize];
    FormatTimePosition(duration, 3, 1500, kTimePlain);
    EXPECT_EQ(w.Cell(row, kDurationColumn), duration);
    EXPECT_EQ(D().filesLoaded, 1);
    SpeechJob job;
    // PopNext reports whether there was a job, and also takes it out, so the next pass starts with
    // an empty queue.
    EXPECT_EQ(SpeechQueue::Instance().PopNext(job), c.queued);
    EXPECT_EQ(RecordOfRow(row)->speech, c.queued ? 0 : 1);
    // Puts the flag back to 1, so that a 0 seen after a load was set by that load.
    RecordOfRow(row)->speech = 1;
  }
  // A failed job takes one from the queued count, 3 to 2, and needs no payload.
  D().filesQueued = 3;
  D().OnThreadMessage(kLoadMsgJobFailed, nullptr, 0);
  EXPECT_EQ(D().filesQueued, 2);
  // These codes must leave both counters as they are, even with a null payload.
  for (int ignored : {18, 25, 26, 33, 36, 37, 38})
    D().OnThreadMessage(ignored, nullptr, 0);
  EXPECT_EQ(D().filesQueued, 2);
  EXPECT_EQ(D().filesLoaded, 1);
}

// A list refresh while a file loads lists its record early; its completion still selects it, as
// any arriving dictation, unless arrivals are not to be selected.
TEST_F(ThreadMessagesTest, ARecordListedWhileLoadingIsSelectedWhenItsLoadCompletes) {
  // The empty setting stands for the default, which selects arrivals; "0" turns that off. The
  // second pass adds the same two record numbers again and still ends with two rows.
  for (const char* select : {"", "0"}) {
    SCOPED_TRACE(select);
    SettingsRegistry::SetUserString("Settings", "ArrivedDictSelect", select);
    const std::string first = w.AddRecord(1, {{"name", "first"}});
    const std::string loading = w.AddRecord(2, {{"name", "loading"}, {"loadcomplete", "false"}});
    D().RefreshDictationList(0);
    // The selection is put on the other row first, otherwise a completion that selects nothing
    // could not be told from one that does.
    w.SelectRows({w.RowNamed("first")});
    ASSERT_EQ(SelectedRow(), w.RowNamed("first"));

    PostPath(kLoadMsgLoadCompleted, loading);
    // The first character is NUL for the empty setting, so that pass expects "loading"; for "0"
    // the selection has to stay on "first".
    EXPECT_EQ(SelectedRow(), w.RowNamed(*select ? "first" : "loading"));
    EXPECT_EQ(w.RowCount(), 2) << "listed once";
  }
}

TEST_F(ThreadMessagesTest, SpeechBlockFollowsTheTypistsEditsAndTheFinalTextIsSaved) {
  appkit::RecordingNotificationServerForTesting server;
  ScopedRestore useServer = appkit::UserNotificationCenter::UseServerForTesting(&server);
  ScopedRestore clock = runloop::Main().UseVirtualClockForTesting();
  // The record starts with notes of its own, so the speech block has to be placed after existing
  // text.
  const std::string notes = "Notes";
  const std::string shown = w.AddRecord(1, {{"name", "shown"}}, &notes);
  const std::string other = w.AddRecord(2, {{"name", "other"}});
  D().RefreshDictationList(-1);
  w.SelectRows({w.RowNamed("shown")});
  ASSERT_EQ(w.NotesPane(), "Notes");

  PostSpeech(kSpeechMsgStarted, shown, "");
  EXPECT_EQ(w.NotesPane(), std::string("Notes\n-- Speech to Text\n") + kAnalyzing);
  // The typist writes before the block (with a character of two UTF-16 units) and after it.
  SetSelectedRange(&D(), kNotesPaneId, 0, 0);
  InsertEditText(&D(), kNotesPaneId, "\xF0\x9F\x93\x9D Dr. ");
  SetSelectedRange(&D(), kNotesPaneId, 0, 4);
  // Message 22 carries interim text: it replaces the block's content but keeps the analyzing line
  // below it, because more is to come.
  PostSpeech(22, shown, "partial words");
  int selectedStart = -1, selectedEnd = -1;
  GetSelectedRange(&D(), kNotesPaneId, &selectedStart, &selectedEnd);
  EXPECT_EQ(std::vector<int>({selectedStart, selectedEnd}), std::vector<int>({0, 4}))
      << "the typist's selection stays";
  EXPECT_EQ(w.NotesPane(), std::string("\xF0\x9F\x93\x9D Dr. Notes\n-- Speech to Text\npartial "
                                       "words\n") +
                               kAnalyzing);
  // The typist now writes directly behind the analyzing line. The final text replaces the interim
  // words and that line, and " [typed]" must survive right after it.
  const int end = GetTextUtf8Length(&D(), kNotesPaneId);
  SetSelectedRange(&D(), kNotesPaneId, end, end);
  InsertEditText(&D(), kNotesPaneId, " [typed]");
  PostSpeech(kSpeechMsgText, shown, "final words");
  const std::string expected = "\xF0\x9F\x93\x9D Dr. Notes\n-- Speech to Text\nfinal words [typed]";
  EXPECT_EQ(w.NotesPane(), expected);
  // The final text is also written to disk: the whole pane, edits included, goes to the .txt file
  // beside the record.
  EXPECT_EQ(ReadFileText(shown.substr(0, shown.size() - 4) + ".txt"), expected);
  ASSERT_EQ(server.shown.size(), 1u);
  EXPECT_EQ(server.shown[0].informativeText,
            "Speech to Text has completed for shown. The text has been placed in the Notes.");

  // Another dictation: 21 does nothing, 22 and 23 keep their text in its record.
  PostSpeech(kSpeechMsgStarted, other, "");
  PostSpeech(22, other, "not yet");
  // The record is not the selected one, so its text is held in memory with speechFinal telling
  // interim (0) from final (1), and the visible pane must not change.
  Dictation* record = RecordOfRow(w.RowNamed("other"));
  EXPECT_STREQ(record->speechText.c_str(), "not yet");
  EXPECT_EQ(record->speechFinal, 0);
  PostSpeech(kSpeechMsgText, other, "done there");
  EXPECT_STREQ(record->speechText.c_str(), "done there");
  EXPECT_EQ(record->speechFinal, 1);
  EXPECT_EQ(w.NotesPane(), expected);
  // Shown when selected, at the end of its notes.
  w.SelectRows({w.RowNamed("other")});
  // This record has no notes, so the pane holds only the block, including the newline that
  // separates it from notes when there are some.
  EXPECT_EQ(w.NotesPane(), "\n-- Speech to Text\ndone there");

  // A final text that is empty notifies nothing.
  w.SelectRows({w.RowNamed("shown")});
  PostSpeech(kSpeechMsgText, shown, "");
  // The count is still 1, so neither this empty text nor the final text posted for the other
  // record has reached the server.
  EXPECT_EQ(server.shown.size(), 1u);
}

TEST_F(ThreadMessagesTest, ABlockTheTypistBrokeIsNotOverwritten) {
  const std::string notes = "Keep";
  const std::string path = w.AddRecord(1, {{"name", "one"}}, &notes);
  D().RefreshDictationList(0);
  PostSpeech(kSpeechMsgStarted, path, "");
  // The typist replaces the block's first line and the text before it.
  SetSelectedRange(&D(), kNotesPaneId, 2, 8);
  InsertEditText(&D(), kNotesPaneId, "X");
  const std::string typed = w.NotesPane();
  PostSpeech(kSpeechMsgText, path, "text");
  // With its place lost, the block is added afresh at the end and what the typist left of the old
  // one is not touched.
  EXPECT_EQ(w.NotesPane(), typed + "\n-- Speech to Text\ntext");

  // An empty notes pane takes the block as its whole text.
  SetControlText(&D(), kNotesPaneId, "");
  PostSpeech(22, path, "again");
  EXPECT_EQ(w.NotesPane(), std::string("\n-- Speech to Text\nagain\n") + kAnalyzing);
}

// The block is the range 10 to 20, and an edit replaces some characters at a position with others.
// An edit before it moves both ends: 3 typed at 2 gives 13 to 23. One inside moves only the end: 2
// typed at 15 gives 10 to 22. Text typed exactly at the start counts as before the block, and at
// the end as after it. Replacing 8 to 12 crosses the start, and both ends become UINT32_MAX, the
// mark for a lost block.
TEST(SpeechRangeTest, EditsMoveTheRangeByWhereTheyFall) {
  struct Case {
    const char* name;
    size_t at, replaced, inserted;
    uint32_t start, end;
  };
  const Case cases[] = {
      {"typed before", 2, 0, 3, 13, 23},
      {"deleted before", 0, 4, 0, 6, 16},
      {"typed at its start", 10, 0, 1, 11, 21},
      {"typed inside", 15, 0, 2, 10, 22},
      {"typed after", 20, 0, 5, 10, 20},
      {"across its start", 8, 4, 0, UINT32_MAX, UINT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t start = 10, end = 20;
    MainDialog::ShiftSpeechRange(start, end, c.at, c.replaced, c.inserted);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
  // A range of 0 to 0 means there is no block. Without a special case, 4 characters typed at 0
  // would count as typed before it and turn the range into 4 to 4.
  uint32_t none = 0, noneEnd = 0;
  MainDialog::ShiftSpeechRange(none, noneEnd, 0, 0, 4);
  EXPECT_EQ(noneEnd, 0u) << "a record without a block keeps none";
}

TEST_F(ThreadMessagesTest, CancelNoticeAsksForRecordsOfTheSameSenderAndNumber) {
  const std::string match = w.AddRecord(
      1, {{"name", "match"}, {"senderid", "7"}, {"number", "12"}, {"sendername", "Ann"}});
  // Each of these two shares just one of the two values with the notice, so a match on sender or
  // number alone would ask about too many records.
  w.AddRecord(2, {{"name", "other number"}, {"senderid", "7"}, {"number", "13"}});
  w.AddRecord(3, {{"name", "other sender"}, {"senderid", "8"}, {"number", "12"}});
  D().RefreshDictationList(0);
  // The notice is itself a record file, added after the refresh. It names the sender and number to
  // cancel and is deleted once handled.
  const std::string notice = w.AddRecord(9, {{"senderid", "7"}, {"number", "12"}});
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(AlertButtonForTesting(1));  // "Delete"
  PostPath(kLoadMsgNotice, notice);
  EXPECT_EQ(AlertTexts(),
            std::vector<std::string>{
                "Tarvel Transcription|\"Ann\" has sent a dictation cancel and recover notice for "
                "the file \"match\". Do you want to delete this file from the list?"});
  EXPECT_FALSE(Exists(match));
  EXPECT_FALSE(Exists(notice));
  EXPECT_EQ(w.RowCount(), 2);
  EXPECT_EQ(w.RowNamed("match"), -1);

  // "Cancel" keeps the record.
  const std::string again = w.AddRecord(10, {{"senderid", "8"}, {"number", "12"}});
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(
      AlertButtonForTesting(0));  // "Cancel", the default
  PostPath(kLoadMsgNotice, again);
  EXPECT_EQ(AlertTexts().size(), 2u);
  EXPECT_EQ(w.RowCount(), 2);
}

TEST_F(ThreadMessagesTest, ServerDeletionAsksAndDeletesOnDelete) {
  const std::string path = w.AddRecord(1, {{"name", "gone"}});
  w.AddRecord(2, {{"name", "stays"}});
  D().RefreshDictationList(0);
  // The first answer leaves file and row in place, so the same message can be posted again and
  // asks the same question a second time.
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(
      AlertButtonForTesting(0));  // "Cancel", the default
  PostPath(30, path);
  EXPECT_TRUE(Exists(path));
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(AlertButtonForTesting(1));  // "Delete"
  PostPath(30, path);
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(w.RowCount(), 1);
  const std::string asked =
      "Dictation Deleted|The following dictation has been deleted from the Velmora server:\n\n"
      "gone\n\nDelete this dictation?";
  // Two equal entries: a refused deletion is not remembered, and the next message asks anew.
  EXPECT_EQ(AlertTexts(), (std::vector<std::string>{asked, asked}));
}

// The workers' questions and notices (the intake's cancel notice and server deletion, low disk
// space) take no keys the typist types: while the typist works they wait, and each is asked once
// the typist has paused for 10 s.
TEST_F(ThreadMessagesTest, TheWorkersQuestionsWaitUntilTheTypistPauses) {
  ScopedRestore clock = runloop::Main().UseVirtualClockForTesting();
  const std::string gone = w.AddRecord(
      1, {{"name", "gone"}, {"senderid", "7"}, {"number", "12"}, {"sendername", "Ann"}});
  D().RefreshDictationList(0);
  const std::string notice = w.AddRecord(9, {{"senderid", "7"}, {"number", "12"}});
  const struct {
    const char* caption;
    std::function<void()> post;
  } cases[] = {
      {"Tarvel Transcription", [&] { PostPath(kLoadMsgNotice, notice); }},
      {"Dictation Deleted", [&] { PostPath(30, gone); }},
      {"Disk Space", [&] { D().OnThreadMessage(32, nullptr, 0); }},
  };
  // Moving the virtual clock only makes timers due; the run loop has to turn before their work is
  // done.
  auto advance = [](int64_t ms) {
    runloop::Main().AdvanceClockForTesting(ms);
    runloop::Main().RunUntilIdle();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    // Drops the alerts of the case before, so the counts below belong to this caption alone.
    appkit::ScriptedAnswers::Get().Clear();
    // Starts the pause afresh. At 9000 ms it is still under 10 s and nothing may be asked; 2000 ms
    // more brings it to 11000 ms and the question is due.
    D().NoteTypistInput();
    c.post();
    advance(9000);
    EXPECT_TRUE(AlertTexts().empty()) << "asked while the typist typed";
    advance(2000);
    const std::vector<std::string> asked = AlertTexts();
    ASSERT_EQ(asked.size(), 1u) << "asked once the typist paused";
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the alert's title comes first.
    EXPECT_EQ(asked[0].rfind(c.caption, 0), 0u) << asked[0];
  }
}

TEST_F(ThreadMessagesTest, SyncEndRelabelsTheSyncItemAndRefillsThePriorities) {
  const std::string path = w.AddRecord(1, {{"name", "p"}, {"priority", "80"}});
  D().RefreshDictationList(0);
  // The loop below reads the toolbar's items through impl, so it has to exist.
  ASSERT_NE(D().largeToolbar.impl, nullptr);
  D().largeToolbar.SetItemLabel(1021, "Syncing");
  D().largeToolbar.SelectItem(1021, true);
  // The priority changes on disk only, as a sync would leave it. The list shows "Low" for 10 only
  // because message 28 reads the records again.
  IniFile::WriteString(path.c_str(), "file", "priority", "10");
  IniFile::Flush(path.c_str());
  D().OnThreadMessage(28, nullptr, 0);
  const LCocoaToolbarItemImpl* sync = nullptr;
  for (const auto& item : D().largeToolbar.impl->createdItems()) {
    if (item && item->commandID() == 1021)
      sync = item.get();
  }
  ASSERT_NE(sync, nullptr);
  EXPECT_EQ(sync->itemString(), "Sync");
  EXPECT_EQ(sync->button()->State(), appkit::kOffState) << "shown not pressed";
  EXPECT_EQ(w.Cell(0, kPriorityColumn), "Low");
}

// The replacement for the disk query is a plain function pointer and can carry no state, so the
// size it reports and the paths it was asked about pass through these globals.
uint64_t g_lowSpaceFreeBytes = 0;
std::vector<std::string> g_lowSpaceMeasured;
uint64_t RecordingFreeBytes(const char* path) {
  g_lowSpaceMeasured.push_back(path);
  return g_lowSpaceFreeBytes;
}

TEST_F(ThreadMessagesTest, LowDiskSpaceMeasuresTheRootForAnUnmountedDataFolder) {
  ScopedRestore fake = SetFreeDiskSpaceForTesting(&RecordingFreeBytes);
  // The 5 bytes over 123 times 1048576 do not show in the alert, which names whole megabytes.
  g_lowSpaceFreeBytes = uint64_t{123} * 1048576 + 5;
  // The folder lies on a volume that is not mounted and cannot be measured, so the query is
  // expected to go to the root.
  snprintf(StoreSettings::Instance().currentFolder, kPathSize, "%s", "/Volumes/gone/Current");
  D().OnThreadMessage(32, nullptr, 0);
  EXPECT_EQ(g_lowSpaceMeasured, std::vector<std::string>{"/"});
  EXPECT_STREQ(D().statusBar.parts[2].text, "Free disk space is low");
  EXPECT_EQ(AlertTexts(), std::vector<std::string>{
                              "Disk Space|The space on the hard drive is running low. Currently "
                              "only 123MB is free. Please free space by deleting unused files."});
  // Brings back folders that exist, so the next query is made for the data folder itself.
  SetUpStoreFoldersForTesting();
  g_lowSpaceFreeBytes = 0;  // a failed query
  D().OnThreadMessage(32, nullptr, 0);
  EXPECT_EQ(g_lowSpaceMeasured.back(), StoreSettings::Instance().currentFolder);
  EXPECT_NE(AlertTexts().back().find("only 0MB"), std::string::npos);

  // Message 31 reports that there is room again and clears both the text and the image of the
  // status bar part.
  D().OnThreadMessage(31, nullptr, 0);
  EXPECT_STREQ(D().statusBar.parts[2].text, "");
  EXPECT_TRUE(D().statusBar.parts[2].image.IsEmpty());
}

// The notice that the disk holding the dictations is full goes once a dictation was written, or
// once the disk-space watch finds room again; another notice stays.
TEST_F(ThreadMessagesTest, TheDiskFullNoticeGoesOnceThereIsRoomAgain) {
  const std::string dat = w.AddRecord(1, {{"name", "arrived"}});
  // Either event takes the notice away: a completed load, which needs the record's path, or
  // message 31, which has no payload.
  for (const int code : {kLoadMsgLoadCompleted, 31}) {
    SCOPED_TRACE(code);
    D().ReportMessage(kDiskFull);
    ASSERT_TRUE(D().infoBar.shown);
    ASSERT_STREQ(D().infoBar.message, kDiskFull);
    if (code == kLoadMsgLoadCompleted)
      PostPath(code, dat);
    else
      D().OnThreadMessage(code, nullptr, 0);
    EXPECT_FALSE(D().infoBar.shown);
  }
  // The same two messages follow, but the bar now shows a different text, so they must leave it
  // alone.
  D().ReportMessage("Another notice.");
  ASSERT_TRUE(D().infoBar.shown);
  PostPath(kLoadMsgLoadCompleted, dat);
  D().OnThreadMessage(31, nullptr, 0);
  EXPECT_TRUE(D().infoBar.shown) << "a notice of something else stays";
}

TEST_F(ThreadMessagesTest, KeyPromptAnswersTheWaitingLoad) {
  // The payload is the file name, a NUL, then the sender id as four raw bytes in the machine's own
  // order: 10 + 1 + 4 = 15 bytes for "letter.dct".
  std::string payload = std::string("letter.dct") + '\0';
  const uint32_t sender = 7;
  payload.append(reinterpret_cast<const char*>(&sender), sizeof sender);
  const std::string asked =
      "Decryption Key Not Set|The file 'letter.dct' that Tarvel is attempting to load is "
      "encrypted. A decryption key has not been set so it cannot load the file. Would you like "
      "to set one now?";

  // "Cancel".
  KeyPromptAnswer().store(0);
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(AlertButtonForTesting(1));
  D().OnThreadMessage(kLoadMsgKeyPrompt, payload.data(), payload.size());
  EXPECT_EQ(KeyPromptAnswer().load(), 1u);
  EXPECT_EQ(AlertTexts(), std::vector<std::string>{asked});

  // "Set Key": the key dialog opens for sender 7; its Cancel answers 1, its "Set key" 2.
  for (bool store : {false, true}) {
    KeyPromptAnswer().store(0);
    // A value no sender has, which would remain if the key dialog never opened.
    int shownUserId = -1;
    appkit::ScriptedAnswers::Get().QueueAlertAnswer(AlertButtonForTesting(0));
    // Registered before the message is delivered, because the dialog opens and closes inside
    // OnThreadMessage.
    DuringNextModalDialog([&](LMacWindow& dialog) {
      shownUserId = GetUpDownValue(&dialog, 102);
      SetControlText(&dialog, 105, "secret");
      SendCommandToWindow(&dialog, store ? kCommandOk : kCommandCancel);
    });
    D().OnThreadMessage(kLoadMsgKeyPrompt, payload.data(), payload.size());
    EXPECT_EQ(shownUserId, 7);
    EXPECT_EQ(KeyPromptAnswer().load(), store ? 2u : 1u);
  }
  char stored[SettingsRegistry::kValueSize];
  // The key is stored under a name that ends in the sender id, so sender 7 gives "key7".
  SettingsRegistry::GetSecureString("encrypt", "key7", stored);
  EXPECT_STREQ(stored, "secret");

  // A payload without the sender id still answers, without asking.
  KeyPromptAnswer().store(0);
  // Six bytes are the five characters and their NUL, with nothing left for a sender id. The load
  // is told 1, the same as a refusal, and the alert count stays at the three asked before.
  D().OnThreadMessage(kLoadMsgKeyPrompt, "x.dct", 6);
  EXPECT_EQ(KeyPromptAnswer().load(), 1u);
  EXPECT_EQ(AlertTexts().size(), 3u);
}

}  // namespace
