#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/ini_file.h"
#include "dictation/queue/load_messages.h"
#include "dictation/queue/post_path_and_text.h"
#include "dictation/record/store_settings.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/edit/edit_view.h"
#include "gui/listview/list_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/window.h"
#include "platform/appkit/window_constants.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_dispatch_dialog_for_testing.h"

namespace {

using Names = std::vector<std::string>;
using tarvel::test::DispatchDialogFixture;

// Three listed records, "Letter 1" to "Letter 3"; each case's arrival is a new record. The main
// loop runs on a virtual clock.
class TypistPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 1; n <= 3; ++n)
      (void)AddNamed(n, "Letter " + std::to_string(n));
    D().RefreshDictationList(-1);
  }

  tarvel::test::RecordingDispatchDialog& D() { return *w_.dialog; }
  appkit::Window& Native() { return *D().window; }
  std::string AddNamed(int n, const std::string& name) {
    w_.AddRecord(n, "true");
    char file[16];
    std::snprintf(file, sizeof file, "/%.8d.dat", n);
    const std::string path = std::string(StoreSettings::Instance().currentFolder) + file;
    IniFile::WriteString(path.c_str(), "file", "name", name.c_str());
    return path;
  }
  // A new dictation arrives as the load worker announces it; its name.
  std::string Arrive() {
    const std::string name = "Arrival " + std::to_string(++arrivals_);
    const std::string path = AddNamed(100 + arrivals_, name);
    D().OnThreadMessage(kLoadMsgRecordChanged, path.c_str(), path.size() + 1);
    runloop::Main().RunUntilIdle();
    return name;
  }
  int Row(const std::string& name) {
    for (int row = 0; row < ListGetRowCount(&D(), kDictationListId); ++row) {
      std::string text;
      ListGetItemText(&D(), kDictationListId, row, &text);
      if (text == name)
        return row;
    }
    return -1;
  }
  void Select(const Names& names) {
    ListSelectOnly(&D(), kDictationListId, -1);
    for (const std::string& name : names)
      ListSelectRow(&D(), kDictationListId, Row(name), true);
    runloop::Main().RunUntilIdle();
  }
  Names Selected() {
    Names names;
    for (int row : SelectedDictationRows(&D())) {
      std::string text;
      ListGetItemText(&D(), kDictationListId, row, &text);
      names.push_back(text);
    }
    return names;
  }
  // A key the window has no use for, pressed and released.
  void Key() {
    appkit::PostKeyStroke(&Native(), appkit::kKeyF13);
    runloop::Main().RunUntilIdle();
  }
  static void Advance(int64_t ms) {
    runloop::Main().AdvanceClockForTesting(ms);
    runloop::Main().RunUntilIdle();
  }

  DispatchDialogFixture w_;
  int arrivals_ = 0;
};

// An arriving dictation takes the selection only from a window where nobody works on the selected
// one; it never moves the keyboard.
TEST_F(TypistPlaceTest, AnArrivalTakesTheSelectionOnlyWhereNobodyWorksOnIt) {
  struct Case {
    const char* what;
    Names selected;
    std::function<void()> work;  // what the typist does before the arrival
    bool arrivalSelected;
    bool boxRuns = false;  // a message box runs while the dictation arrives
  };
  const Case cases[] = {
      {"an idle window", {"Letter 1"}, [] {}, true},
      {"nothing selected, a key just now", {}, [&] { Key(); }, true},
      {"the notes have the keyboard",
       {"Letter 1"},
       [&] { (void)Native().MakeFirstResponder(GetEditViewOfControl(&D(), kNotesPaneId)); },
       false},
      {"a key 9 s ago",
       {"Letter 1"},
       [&] {
         Key();
         Advance(9000);
       },
       false},
      {"a key 11 s ago",
       {"Letter 1"},
       [&] {
         Key();
         Advance(11000);
       },
       true},
      {"a click just now",  // in the window's bottom right corner, where nothing answers it
       {"Letter 2"},
       [&] {
         const gfx::Rect content = Native().ContentRect();
         appkit::PostMouseClick(
             Native(),
             appkit::WindowPointFromTopLeft(Native(), {content.Width() - 2, content.Height() - 2}));
       },
       false},
      {"a pedal just now", {"Letter 1"}, [&] { D().ExecuteControllerAction(0); }, false},
      {"a box runs", {"Letter 1", "Letter 3"}, [] {}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Advance(11000);  // the earlier cases' keys are old
    Select(c.selected);
    (void)Native().MakeFirstResponder(&Native());
    c.work();
    runloop::Main().RunUntilIdle();
    appkit::Responder* keyboard = Native().FirstResponder();
    appkit::Application& app = appkit::Application::Shared();
    auto box =
        std::make_shared<appkit::Window>(gfx::Rect(400, 0, 200, 100), appkit::kWindowStyleTitled);
    appkit::ModalSession session = c.boxRuns ? app.BeginModalSession(box.get()) : nullptr;
    const std::string arrived = Arrive();
    if (session)
      app.EndModalSession(session);
    box->Close();
    EXPECT_GE(Row(arrived), 0) << "listed";
    EXPECT_EQ(c.arrivalSelected ? Names{arrived} : c.selected, Selected());
    EXPECT_EQ(keyboard, Native().FirstResponder()) << "the keyboard stays where it was";
  }
}

// The speech-to-text text of the selected dictation comes (the list is read again) while the
// typist types into its notes: the notes keep the keyboard, and the caret its place.
TEST_F(TypistPlaceTest, TheSpeechTextComingLeavesTheKeysInTheNotes) {
  const std::string path = AddNamed(50, "Spoken");
  D().RefreshDictationList(-1);
  Select({"Spoken"});
  LCocoaEditViewImpl* notes = GetEditViewOfControl(&D(), kNotesPaneId);
  ASSERT_TRUE(Native().MakeFirstResponder(notes));
  InsertEditText(&D(), kNotesPaneId, "Dear Sir");
  SetSelectedRange(&D(), kNotesPaneId, 5, 5);

  LQueuedNotifyDataHandler* port = &D();
  PostPathAndText(&port, kSpeechMsgText, path.c_str(), "spoken words");
  runloop::Main().RunUntilIdle();
  std::string text;
  GetTextInputText(&D(), kNotesPaneId, &text);
  ASSERT_EQ("Dear Sir\n-- Speech to Text\nspoken words", text) << "the text came";
  EXPECT_EQ(Names{"Spoken"}, Selected());
  EXPECT_EQ(static_cast<appkit::Responder*>(notes), Native().FirstResponder());
  int start = -1, end = -1;
  GetSelectedRange(&D(), kNotesPaneId, &start, &end);
  EXPECT_EQ(std::vector<int>({5, 5}), std::vector<int>({start, end})) << "the caret's place";
}

// A command given within 1 s after an arrival took the selection acts on the rows selected
// before it, by any road; later, or after the typist chose rows, it acts on the selection.
TEST_F(TypistPlaceTest, ACommandRightAfterAnArrivalActsOnTheRowsSelectedBeforeIt) {
  struct Case {
    const char* what;
    Names before;
    std::function<void()> between;  // after the arrival, before the command
    int64_t afterMs;
    std::function<void()> command;
    Names actedOn;  // the selection when the command acts
  };
  const auto done = [&] { D().OnCommand(1024, 0); };  // the menu's, toolbar's and Ctrl+N's
  const auto doneHotKey = [&] { (void)D().ExecuteHotKeyCommand(15); };
  const Case cases[] = {
      {"Done 0.2 s after", {"Letter 1"}, [] {}, 200, done, {"Letter 1"}},
      {"Done 0.9 s after, two rows before",
       {"Letter 1", "Letter 3"},
       [] {},
       900,
       done,
       {"Letter 1", "Letter 3"}},
      {"the Done hot key 0.3 s after", {"Letter 2"}, [] {}, 300, doneHotKey, {"Letter 2"}},
      {"Done 1.5 s after", {"Letter 1"}, [] {}, 1500, done, {"<arrival>"}},
      {"a row clicked, then Done",
       {"Letter 1"},
       [&] { Select({"Letter 2"}); },
       200,
       done,
       {"Letter 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Advance(11000);
    Select(c.before);
    const std::string arrived = Arrive();
    ASSERT_EQ(Names{arrived}, Selected()) << "the idle window selected the arrival";
    c.between();
    Advance(c.afterMs);
    D().Take();
    c.command();
    EXPECT_EQ(Names{"done"}, D().TakeActions());
    EXPECT_EQ(c.actedOn == Names{"<arrival>"} ? Names{arrived} : c.actedOn, Selected());
  }
}

// The typist's pedal, click or key in the list within the second after an arrival took the
// selection acts on what the typist saw: a pedal (as every command) on the rows selected before,
// a click (even on the arrival's own row, which changes no selection) on the rows clicked, and an
// arrow in the list moves from the rows selected before.
TEST_F(TypistPlaceTest, APedalClickOrKeyRightAfterAnArrivalActsOnWhatTheTypistSaw) {
  LCocoaListViewImpl* list = GetListViewOfControl(&D(), kDictationListId);
  ASSERT_NE(nullptr, list);
  std::string arrived;
  const auto rowName = [&](int row) {
    std::string text;
    ListGetItemText(&D(), kDictationListId, row, &text);
    return text;
  };
  const auto clickRow = [&](const std::string& name) {
    const gfx::Rect cell = list->FrameOfCellAtColumnRow(0, Row(name));
    appkit::PostMouseClick(Native(),
                           list->ConvertPointToView(gfx::Point{cell.MidX(), cell.MidY()}, nullptr));
    runloop::Main().RunUntilIdle();
  };
  struct Case {
    const char* what;
    std::function<void()> input;  // 0.3 s after the arrival
    Names actions;
    std::function<Names()> selected;  // when the input has acted
  };
  const Case cases[] = {
      {"the pedal's Go to start",
       [&] { D().ExecuteControllerAction(9); },
       {"start"},
       [] { return Names{"Letter 1"}; }},
      {"the pedal's Next dictation",
       [&] { D().ExecuteControllerAction(12); },
       {"next"},
       [] { return Names{"Letter 1"}; }},
      {"a click on the arrival's row, Done 0.2 s later",
       [&] {
         clickRow(arrived);
         Advance(200);
         D().OnCommand(1024, 0);
       },
       {"done"},
       [&] { return Names{arrived}; }},
      {"Down in the list",
       [&] {
         appkit::PostKeyStroke(&Native(), appkit::kKeyDownArrow);
         runloop::Main().RunUntilIdle();
       },
       {},
       [&] {
         return Names{rowName((Row("Letter 1") + 1) % ListGetRowCount(&D(), kDictationListId))};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Advance(11000);
    Select({"Letter 1"});
    ASSERT_TRUE(Native().MakeFirstResponder(list));
    arrived = Arrive();
    ASSERT_EQ(Names{arrived}, Selected()) << "the idle window selected the arrival";
    Advance(300);
    D().Take();
    c.input();
    EXPECT_EQ(c.actions, D().TakeActions());
    EXPECT_EQ(c.selected(), Selected());
  }
}

}  // namespace
