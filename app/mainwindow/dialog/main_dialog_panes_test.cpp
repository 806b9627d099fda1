/*
 * Checks that the main window's controls, menu commands, tooltips, title and notifications follow
 * the dialog's state. A test builds that state from records, selected rows, settings or the
 * dialog's own fields, calls the update method concerned and reads the result back from the views
 * or the menu. Ids are shared between controls and commands: 1054 is both the play button and the
 * play command. The drawing test compares the pixels the window redrew with the areas of three
 * controls, and the notification test uses a recording server and a virtual clock, so its fifteen
 * seconds pass without waiting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/chrome/hot_key_index.h"
#include "app/mainwindow/chrome/main_menu_operations.h"
#include "app/mainwindow/common/time_formats.h"
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialog/main_dialog_controls.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/edit/edit_view.h"
#include "gui/keys/key.h"
#include "gui/keys/key_to_command_map.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/user_notification_center.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/recording_notification_server_for_testing.h"

namespace {

using namespace tarvel::test;

// A key value holds the virtual key code shifted up to its own bits; with the other bits zero it
// means the plain key without modifiers.
constexpr uint32_t kPanesF9 = static_cast<uint32_t>(appkit::kKeyF9) << kKeyVirtualKeyShift;
constexpr uint32_t kPanesF5 = static_cast<uint32_t>(appkit::kKeyF5) << kKeyVirtualKeyShift;

// The main window with a stand-in for the command-to-hot-key-index query (play runs hot-key
// command 2) and a key map giving play F5.
class PanesDialog : public MainDialog {
 public:
  uint32_t CommandHotKeyIndex(uint32_t command) override {
    // Other commands get no index, so their tooltips cannot name a configured hot key.
    return command == 1054 ? 2 : kNoHotKeyIndex;
  }
  const LKeyToCommandMap* KeyMap(size_t* count) const override {
    // Static, because the caller keeps using the returned pointer after this call has ended.
    static const LKeyToCommandMap keys[] = {{LKey{kPanesF5}, 1054}};
    *count = std::size(keys);
    return keys;
  }
};

class MainDialogPanesTest : public ::testing::Test {
 protected:
  void SetUp() override { appkit::ScriptedAnswers::Get().Clear(); }
  void TearDown() override { appkit::ScriptedAnswers::Get().Clear(); }

  MainDialog& D() { return *w.dialog; }
  bool Enabled(int id) {
    appkit::View* view = GetControlView(&D(), id);
    // A control that does not exist counts as disabled, so a wrong id fails the checks that expect
    // true.
    return view && view->IsEnabled();
  }
  bool NotesEditable() { return GetEditViewOfControl(&D(), kNotesPaneId)->IsEditable(); }
  std::string Tip(int id) { return GetControlView(&D(), id)->ToolTip(); }

  // Declared before the window, so the store folders exist when the dialog is built and outlast it
  // when the fixture is destroyed.
  StoreFoldersForTesting folders;
  DictationListWindow w{std::make_unique<PanesDialog>()};
};

TEST_F(MainDialogPanesTest, TheSelectionEnablesTransportNotesAndDictationCommands) {
  w.AddRecord(1, {{"name", "local"}});
  w.AddRecord(2, {{"name", "other"}});
  const std::string server = w.AddRecord(3, {{"name", "server"}});
  // The recording id in the record's own file is what makes this dictation count as a server one.
  IniFile::WriteString(server.c_str(), "Velmora", "RecordingID", "abcdefghijklmnop");
  D().RefreshDictationList(-1);
  ASSERT_EQ(3, w.RowCount());
  // Looked up by name, because the row order depends on the list's sorting and not on the order of
  // adding.
  const int local = w.RowNamed("local");

  // With no row selected both the one-dictation state and the Done state are false, so transport,
  // notes and Done are off together.
  w.SelectRows({});
  D().UpdatePanes();
  for (int id : {1054, 1059, 1060, 1061, 1062, 1063, 1005, 1006})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_FALSE(NotesEditable());
  EXPECT_FALSE(MainMenuOperations::IsEnabled(1024));

  // One selected row is not enough by itself: UpdatePanes also wants the record's file to exist
  // and to be marked "loadcomplete".
  w.SelectRows({local});
  D().UpdatePanes();
  for (int id : {1054, 1059, 1060, 1061, 1062, 1063, 1005, 1006})
    EXPECT_TRUE(Enabled(id)) << id;
  EXPECT_TRUE(NotesEditable());
  EXPECT_TRUE(MainMenuOperations::IsEnabled(1024));
  EXPECT_TRUE(MainMenuOperations::IsEnabled(1037));
  // Select All is offered while selected < rows, here 1 < 3; with the three rows selected below, 3
  // < 3 turns it off.
  EXPECT_TRUE(MainMenuOperations::IsEnabled(1039)) << "not every row is selected";

  // A server dictation anywhere in the selection: neither Done nor Forward.
  w.SelectRows({0, 1, 2});
  // Three selected rows split the rules: commands that need a selection stay on, those for one
  // dictation go off, and the server record alone turns off Done and Forward.
  D().UpdatePanes();
  EXPECT_FALSE(MainMenuOperations::IsEnabled(1024));
  EXPECT_FALSE(MainMenuOperations::IsEnabled(1037));
  EXPECT_FALSE(MainMenuOperations::IsEnabled(1039)) << "every row is selected";
  EXPECT_TRUE(MainMenuOperations::IsEnabled(1031)) << "rows are selected";
  EXPECT_FALSE(Enabled(1054)) << "more than one dictation";
}

TEST_F(MainDialogPanesTest, PlayerButtonsShowTheTransportState) {
  // The expected button looks for each transport state. States 2 and 4 check play together with
  // fast forward or rewind, 3 and 5 check the winding button alone, and 6 checks none.
  struct Case {
    int state;
    bool stop, play, fastForward, rewind;
  } cases[] = {
      {0, true, false, false, false},  {1, false, true, false, false},
      {2, false, true, true, false},   {3, false, false, true, false},
      {4, false, true, false, true},   {5, false, false, false, true},
      {6, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    D().transportState = c.state;
    // No record is selected here, so the buttons are disabled; their checked look is still set,
    // because UpdatePanes updates the transport buttons whatever the selection.
    D().UpdatePanes();
    EXPECT_EQ(c.stop, IsButtonChecked(&D(), 1059));
    EXPECT_EQ(c.play, IsButtonChecked(&D(), 1054));
    EXPECT_EQ(c.fastForward, IsButtonChecked(&D(), 1062));
    EXPECT_EQ(c.rewind, IsButtonChecked(&D(), 1061));
  }
}

TEST_F(MainDialogPanesTest, WordProcessorButtonNeedsTheSettingsAndOneDictation) {
  w.AddRecord(1, {{"name", "one"}});
  D().RefreshDictationList(-1);
  // The button needs the setting, a word processor count above 0 and one ready dictation. The
  // first row meets the three conditions, and each other row breaks exactly one.
  struct Case {
    const char* useWordProc;
    const char* wordCount;
    bool selected;
    bool enabled;
  } cases[] = {
      {"1", "1", true, true},  {"0", "1", true, false},  {"", "1", true, false},
      {"1", "0", true, false}, {"1", "1", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.useWordProc << " " << c.wordCount << " " << c.selected);
    SettingsRegistry::SetUserString("Settings", "UseWordProc", c.useWordProc);
    SettingsRegistry::SetUserString("Settings", "WordCount", c.wordCount);
    if (c.selected)
      w.SelectRows({0});
    else
      w.SelectRows({});
    // The settings are read again at each call, so changing them between the rows needs no new
    // dialog.
    D().UpdatePanes();
    EXPECT_EQ(c.enabled, Enabled(900));
  }
}

TEST_F(MainDialogPanesTest, TooltipsNameTheHotKeyElseTheWindowsKey) {
  // One hot key, numbered 0, ties F9 to hot-key command 2, the index that PanesDialog gives for
  // play. The key is stored as the decimal text of its shifted code.
  SettingsRegistry::SetUserString("Hotkey", "MaxID", "1");
  SettingsRegistry::SetUserString("Hotkey/0", "Command", "2");
  SettingsRegistry::SetUserString("Hotkey/0", "Key", std::to_string(kPanesF9).c_str());
  std::string f5;
  LKey::GetDisplayName(LKey{kPanesF5}, &f5);
  // The name is put into an expected tooltip below; were it empty, that comparison would prove
  // nothing about the key.
  ASSERT_FALSE(f5.empty());

  SettingsRegistry::SetUserString("Hotkey", "Enabled", "1");
  D().SetTooltips(false);
  // Play has both a configured hot key, F9, and a window key, F5; while hot keys are enabled the
  // configured one wins.
  EXPECT_EQ("Play at current speed (F9)", Tip(1054));
  EXPECT_EQ("Stop", Tip(1059)) << "no key at all";
  EXPECT_EQ("Playback Position", Tip(1005));

  SettingsRegistry::SetUserString("Hotkey", "Enabled", "0");
  D().SetTooltips(true);
  // With hot keys switched off the same command falls back to F5 from the key map, although the F9
  // entry is still stored.
  EXPECT_EQ("Play at current speed (" + f5 + ")", Tip(1054));
  EXPECT_EQ("Show/Hide Tarvel Mini Control Window", Tip(1066));
}

TEST_F(MainDialogPanesTest, PositionShowsOnTheSliderTheTimeTextAndTheTitle) {
  D().position = 30000;
  D().length = 60000;
  D().UpdatePositionDisplay();
  // 30000 / 60000 * 100 + 0.5 is 50.5, cut to 50.
  EXPECT_EQ(50, GetTrackBarValue(&D(), 1005));
  char time[kTimeTextSize];
  FormatTimePosition(time, PositionTimeFormat(), 30000, kTimePlain);
  // The title is the time text, a space and the dialog's own title, so the time is formatted here
  // in the same way as in the dialog.
  EXPECT_EQ(std::string(time) + " Tarvel Transcription", D().window->Title());

  // The length is kept at least the position.
  D().position = 90000;
  D().UpdatePositionDisplay();
  // Without raising the length first, 90000 of 60000 would give 150 percent; raised to 90000 it
  // gives 100.
  EXPECT_EQ(90000, D().length);
  EXPECT_EQ(100, GetTrackBarValue(&D(), 1005));
}

// While the sound plays, a tick of the position draws again only what it changed: the time text
// (once its tenth changed), the slider's knob and the level meter, never the rest of the window.
TEST_F(MainDialogPanesTest, APositionTickDrawsAgainOnlyTheTimeTheSliderAndTheMeter) {
  appkit::Window& window = *D().window;
  D().length = 100000;
  D().position = 1000;
  D().UpdatePositionDisplay();
  // Draws what is pending from the set-up, so that later redraws come from the position changes
  // alone.
  window.Display();
  const double top = window.ContentRect().Height();
  const double scale = window.BackingScaleFactor();
  std::vector<gfx::Rect> allowed;  // the three controls in the backing image's pixels
  for (int id :
       {main_controls::kTimeText, main_controls::kPositionSlider, main_controls::kLevelMeter}) {
    const appkit::View* view = GetControlView(&D(), id);
    ASSERT_NE(nullptr, view) << id;
    // Window coordinates count up from the bottom and the image's rows down from the top, hence
    // top - MaxY for the upper edge.
    const gfx::Rect base = view->ConvertRectToView(view->Bounds(), nullptr);
    allowed.push_back(gfx::Rect(base.X(), top - base.MaxY(), base.Width(), base.Height())
                          .Scaled(scale)
                          .Inset(-1, -1));  // rounded out to whole pixels
  }

  // Within the same tenth of a second the time shows no change.
  D().position = 1040;
  D().UpdatePositionDisplay();
  EXPECT_FALSE(GetControlView(&D(), main_controls::kTimeText)->NeedsDisplay());

  // The next tenth, the next percent and a new level.
  D().position = 2150;
  D().UpdatePositionDisplay();
  LDBDisplayHorizontal::Levels levels = D().levelMeter.GetLevels();
  levels.count = 2;
  levels.levels[0] = levels.levels[1] = -6;
  D().levelMeter.SetLevels(levels);
  window.DisplayIfNeeded();
  // Without this check an empty list would let the loop below pass although nothing had been
  // drawn.
  ASSERT_FALSE(window.LastDisplayedPixels().empty());
  for (const gfx::Rect& drawn : window.LastDisplayedPixels()) {
    // Each drawn rectangle has to lie within one control; one that spans two of them fails, since
    // it would also cover the window between them.
    EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(),
                            [&](const gfx::Rect& control) { return control.ContainsRect(drawn); }))
        << "drew " << drawn.X() << "," << drawn.Y() << " " << drawn.Width() << "x"
        << drawn.Height();
  }
}

TEST_F(MainDialogPanesTest, NotifyPostsTitledForFifteenSecondsAndAnEmptyTextWithdraws) {
  // Declared before the two restores, which are destroyed first, so the server is still there when
  // the notification centre lets go of it.
  appkit::RecordingNotificationServerForTesting server;
  ScopedRestore useServer = appkit::UserNotificationCenter::UseServerForTesting(&server);
  ScopedRestore clock = runloop::Main().UseVirtualClockForTesting();
  D().Notify(4, "Transfer finished");
  ASSERT_EQ(1u, server.shown.size());
  EXPECT_EQ("Tarvel Transcription", server.shown[0].title);
  EXPECT_EQ("", server.shown[0].subtitle);
  EXPECT_EQ("Transfer finished", server.shown[0].informativeText);
  EXPECT_EQ(nullptr, server.shown[0].contentImage);
  EXPECT_EQ(4, D().notificationKind);
  // One millisecond short of the 15 seconds, so the notification must still stand; the next
  // millisecond closes it.
  runloop::Main().AdvanceClockForTesting(14999);
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(server.closed.empty());
  runloop::Main().AdvanceClockForTesting(1);
  // Moving the clock only makes the timeout due; running the loop is what carries it out.
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(1u, server.closed.size());

  D().Notify(5, "Again");
  ASSERT_EQ(2u, server.shown.size());
  // An empty text posts nothing and withdraws "Again" before its timeout: still two shown, now two
  // closed. The kind is stored all the same, because Notify sets it before it looks at the text.
  D().Notify(6, "");
  EXPECT_EQ(2u, server.shown.size());
  EXPECT_EQ(2u, server.closed.size()) << "withdrawn";
  EXPECT_EQ(6, D().notificationKind);
}

}  // namespace
