/*
 * Sends command ids to the main dialog's OnCommand and compares two logs: the actions the dialog
 * ran, and the commands that reached the platform side of the window. Reading a log empties it, so
 * each check covers what has happened since the last one. The first tests walk through the routing
 * itself; the later ones look at what the commands change, such as settings, speed, position,
 * labels and focus. Timers are tested by moving the run loop's test clock forward and then letting
 * the loop run until it is idle.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/clipboard/clipboard.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/text_static.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/slider.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_dispatch_dialog_for_testing.h"

namespace {

using Log = std::vector<std::string>;
using tarvel::test::DispatchDialogFixture;

std::string ViewSetting(const char* name) {
  // The default is a text no test expects, so an absent setting cannot pass for a stored one.
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Settings", name, "<none>", value);
  return value;
}

// Help links that take 9025 only.
class OneHelpLink : public LHelpLinks {
 public:
  bool HandleCommand(uint32_t command) override {
    // Noted before the decision, so the list also holds the ids that were refused and shows what
    // was offered.
    handled.push_back(command);
    return command == 9025;
  }
  std::vector<uint32_t> handled;
};

class MainDialogCommandsTest : public ::testing::Test {
 protected:
  void Send(uint32_t command) { w_.dialog->OnCommand(command, 0); }
  // Lists the records and selects exactly these rows.
  void SelectRows(std::initializer_list<int> rows) {
    auto& d = *w_.dialog;
    // The order matters: list the records, clear the selection (row -1), add the wanted rows one
    // by one, then load the result. An empty list of rows therefore leaves nothing selected.
    d.RefreshDictationList(-1);
    ListSelectOnly(&d, kDictationListId, -1);
    for (int row : rows)
      ListSelectRow(&d, kDictationListId, row, true);
    // Called directly, because the run loop is not turned here to deliver the list's own selection
    // event.
    d.LoadSelectedDictation(true);
    // Throws away what the preparation logged, so that a test starts with an empty log.
    d.Take();
  }

  DispatchDialogFixture w_;
};

TEST_F(MainDialogCommandsTest, EachCommandRunsItsAction) {
  struct Case {
    uint32_t command;
    Log expected;
  };
  // Where the dialog works out an argument by subtraction, both ends of the range are listed: 1103
  // and 1107 must give fields 0 and 4, 1043 and 1045 processes 0 and 2. 1040 logs no action here;
  // the empty platform log is what shows that it was taken.
  const Case cases[] = {
      {308, {"play 0"}},
      {309, {"volume control"}},
      {306, {"header menu"}},
      {307, {"context menu"}},
      {900, {"template menu"}},
      {1014, {"dock menu"}},
      {1019, {"load 0"}},
      {1020, {"load 1"}},
      {1021, {"sync"}},
      {1022, {"cd"}},
      {1023, {"done or dispatch 1"}},
      {1024, {"done"}},
      {1025, {"default template"}},
      {1026, {"dock cable"}},
      {1027, {"dock folder"}},
      {1028, {"save dct"}},
      {1029, {"export notes"}},
      {1030, {"rename"}},
      {1031, {"delete 1"}},
      {1034, {"information"}},
      {1035, {"attachments"}},
      {1036, {"attachment list"}},
      {1037, {"forward"}},
      {1038, {"recover"}},
      {1039, {"select all"}},
      {1040, {}},
      {1042, {"speech"}},
      {1043, {"process 0"}},
      {1045, {"process 2"}},
      {1046, {"undo process"}},
      {1150, {"process 0"}},
      {1054, {"play 0"}},
      {1057, {"play 1"}},
      {1059, {"stop"}},
      {1060, {"start"}},
      {1063, {"end"}},
      {1064, {"jump to time"}},
      {1065, {"hot keys"}},
      {1087, {"video 0"}},
      {1088, {"video 2"}},
      {1089, {"video 1"}},
      {1090, {"typing pad"}},
      {1092, {"topmost"}},
      {1103, {"insert 0"}},
      {1107, {"insert 4"}},
      {1108, {"copy 0"}},
      {1112, {"copy 4"}},
      {1113, {"prefs 0"}},
      {1114, {"prefs 1"}},
      {1115, {"prefs 2"}},
      {1116, {"prefs 3"}},
      {1117, {"prefs 4"}},
      {1118, {"prefs 5"}},
      {1119, {"prefs 6"}},
      {1120, {"prefs 7"}},
      {1121, {"prefs 8"}},
      {1133, {"prefs 5"}},
      {kCommandSettings, {"prefs 0"}},
      {1124, {"column 1"}},
      {1129, {"column 6"}},
      {1132, {"column 9"}},
      {1136, {"speech menu"}},
      {1139, {"video menu"}},
      {1140, {"video preview"}},
      {304,
       {"notify 2 You have reached the limit of text for the Notes Field. Tarvel was not "
        "designed to hold the full text of your audio. You should type your text in a word "
        "processor of your choice. Use the Notes Field for a description of the recording."}},
  };
  for (const Case& c : cases) {
    Send(c.command);
    EXPECT_EQ(c.expected, w_.dialog->Take()) << c.command;
    // An empty platform log proves that the dialog kept the command and did not also pass it on.
    EXPECT_EQ(Log{}, w_.TakePlatform()) << c.command;
  }
}

TEST_F(MainDialogCommandsTest, IdsTheWindowDoesNotTakeGoToThePlatformSide) {
  // With a count of 3 the templates are 10000 to 10003, which makes 10004 the first id refused.
  SettingsRegistry::SetUserString("Settings", "WordCount", "3");
  OneHelpLink links;
  // The dialog gets a plain pointer to a local object, so it must be set back to null before the
  // test ends.
  w_.dialog->helpLinks = &links;
  // Ids next to or between those the window acts on. 901 and 1012 lie in its main range and have
  // no action; 1151, 1999 and 2001 lie just outside a range or beside a single id.
  for (uint32_t command : {901u, 1012u, 1015u, 1032u, 1041u, 1053u, 1141u, 1148u, 1151u, 1999u,
                           2001u, 9021u, 9040u, 10004u}) {
    Send(command);
    EXPECT_EQ(Log{}, w_.dialog->Take()) << command;
    EXPECT_EQ(Log{"platform " + std::to_string(command)}, w_.TakePlatform()) << command;
  }
  // 9021 was offered to the links first; 9040 is not a link.
  EXPECT_EQ((std::vector<uint32_t>{9021}), links.handled);
  // The one id the links accept, so it must not go on to the platform side as 9021 did.
  Send(9025);
  EXPECT_EQ(Log{}, w_.TakePlatform()) << "a link that ran";

  Send(10002);
  EXPECT_EQ(Log{"template 2"}, w_.dialog->Take());
  Send(10003);
  EXPECT_EQ(Log{"template 3"}, w_.dialog->Take()) << "10000 + WordCount is the last template";
  // A negative count is taken as 0. That still leaves template 0, so 10000 runs and 10001 does
  // not.
  SettingsRegistry::SetUserString("Settings", "WordCount", "-2");
  Send(10000);
  EXPECT_EQ(Log{"template 0"}, w_.dialog->Take());
  Send(10001);
  EXPECT_EQ(Log{"platform 10001"}, w_.TakePlatform());
  w_.dialog->helpLinks = nullptr;
}

TEST_F(MainDialogCommandsTest, ExtraDataColumnsGetALabelOnlyWhenTheyHaveNone) {
  // One label is filled and the other empty, so a single run shows both the name that is kept and
  // the one that is supplied.
  SettingsRegistry::SetUserString("Settings", "OtherLabel0", "Clinic");
  SettingsRegistry::SetUserString("Settings", "OtherLabel1", "");
  Send(1130);
  Send(1131);
  // Both columns are toggled, whether or not a label had to be written.
  EXPECT_EQ((Log{"column 7", "column 8"}), w_.dialog->Take());
  EXPECT_EQ("Clinic", ViewSetting("OtherLabel0"));
  EXPECT_EQ("XML Data 2", ViewSetting("OtherLabel1"));
}

TEST_F(MainDialogCommandsTest, SpeechToTextButtonsEnableItAndRunIt) {
  for (uint32_t command : {1134u, 1135u, 1137u, 1138u}) {
    // Switched off again for each id, so each must turn the setting on by itself.
    SettingsRegistry::SetUserString("SpeechToText", "Enable", "0");
    Send(command);
    // One entry: the command is turned into 1042 and the action runs once.
    EXPECT_EQ(Log{"speech"}, w_.dialog->Take()) << command;
    char value[SettingsRegistry::kValueSize] = {};
    SettingsRegistry::GetUserString("SpeechToText", "Enable", "", value);
    EXPECT_STREQ("1", value) << command;
  }
}

TEST_F(MainDialogCommandsTest, VisibilityBitsStartFromTheDefaultAndStayWithinSixteenBits) {
  struct Case {
    std::vector<uint32_t> commands;
    const char* expected;
  };
  // An empty setting starts from 65533, all 16 bits but the one worth 2. So 1069, which toggles
  // that bit, gives 65535, and 1068, which toggles 1, gives 65532. The last case toggles 128, 32,
  // 256, 512, 32768 and 1024, together 34720, and 65533 - 34720 = 30813.
  const Case cases[] = {
      {{1069}, "65535"},
      {{1068}, "65532"},
      {{1073, 1086}, "943"},
      {{1074}, "64592"},
      {{1085, 1074}, "64592"},
      {{1084, 1084}, "65533"},
      {{1067, 1070, 1071, 1072, 1075, 1076}, "30813"},
  };
  for (const Case& c : cases) {
    // Blanked for each case, so that it starts from the default and not from the case before.
    SettingsRegistry::SetUserString("Settings", "showbuttons2", "");
    for (uint32_t command : c.commands)
      Send(command);
    EXPECT_EQ(c.expected, ViewSetting("showbuttons2")) << c.commands.front();
    // One refit for each command sent, even when the second toggle undoes the first.
    EXPECT_EQ(Log(c.commands.size(), "refit"), w_.dialog->Take());
  }
}

TEST_F(MainDialogCommandsTest, MiniControlTurnsOnOnlyForOneSelectedRow) {
  for (int i = 1; i <= 3; ++i)
    w_.AddRecord(i, "true");
  // Two rows are selected, so the attempt below changes neither the setting nor the log.
  SelectRows({0, 1});
  SettingsRegistry::SetUserString("Settings", "control", "0");
  Send(1066);
  EXPECT_EQ("0", ViewSetting("control"));
  EXPECT_EQ(Log{}, w_.dialog->Take());

  // One row is enough to turn it on, and the setting is still "0" from the refused attempt.
  SelectRows({1});
  Send(1066);
  EXPECT_EQ("1", ViewSetting("control"));
  EXPECT_EQ((Log{"view settings 0", "position display"}), w_.dialog->Take());
  SelectRows({0, 1});
  Send(1066);
  EXPECT_EQ("0", ViewSetting("control")) << "turning off needs no single row";
}

// The menu's Rewind and Fast Forward, which have no release, start a wind and end it at once (a
// step); their player buttons wind while held (press 310 or 312, release 311 or 313, then the
// button's own id).
TEST_F(MainDialogCommandsTest, WindingCommandsStepFromTheMenuAndWindWhileTheButtonsAreHeld) {
  auto& d = *w_.dialog;
  struct Case {
    const char* name;
    int32_t state;
    std::vector<uint32_t> commands;
    Log expected;
  };
  // The order of the cases matters, as they share one dialog: the press 310 leaves the button
  // held, and the next case starts with its release, 311. The 1061 that follows a release adds
  // nothing to the log, because the winding has already ended.
  const Case cases[] = {
      {"menu rewind", 0, {1061}, {"rewind", "end winding"}},
      {"menu rewind while rewinding", 5, {1061}, {"rewind", "end winding"}},
      {"menu rewind while fast-forwarding", 3, {1061}, {"rewind", "end winding"}},
      {"menu fast forward while playing", 1, {1062}, {"fast forward", "end winding"}},
      {"menu fast forward while fast-forwarding", 2, {1062}, {"fast forward", "end winding"}},
      {"button rewind pressed", 0, {310}, {"rewind"}},
      {"button rewind released", 4, {311, 1061}, {"end winding"}},
      {"button fast forward clicked", 1, {312, 313, 1062}, {"fast forward", "end winding"}},
  };
  for (const Case& c : cases) {
    // Written straight into the dialog, so that each case starts in its own transport state
    // without playing anything.
    d.transportState = c.state;
    for (uint32_t command : c.commands)
      Send(command);
    EXPECT_EQ(c.expected, d.Take()) << c.name;
    // The button must count as held only after a press on its own. That is the case with a single
    // command below 1000; a single 1061 or 1062 comes from the menu and holds nothing.
    EXPECT_EQ(c.commands.size() == 1 && c.commands[0] < 1000, d.windButtonHeld) << c.name;
  }
}

TEST_F(MainDialogCommandsTest, SpeedSliderSetsLabelToolTipAndArmsTheRestartTimer) {
  auto& d = *w_.dialog;
  // Setting the value just moves the slider; the command that a user's move would send follows by
  // hand.
  SetTrackBarValue(&d, 1013, 150);
  Send(1013);
  EXPECT_EQ(150, d.speed);
  auto* label = static_cast<LCocoaTextStaticImpl*>(GetControlView(&d, 1009));
  ASSERT_NE(nullptr, label);
  // The space at the start here, and the one at the end of the tool tip, are part of the texts.
  EXPECT_EQ(" Speed (150%):", label->StringValue());
  EXPECT_EQ("Playback Speed (150%) ", GetControlView(&d, 1013)->ToolTip());
  // The restart waits for 500 ms: at 499 no timer has run, and one more millisecond brings timer
  // 10.
  runloop::Main().AdvanceClockForTesting(499);
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(w_.dialog->timers.empty());
  runloop::Main().AdvanceClockForTesting(1);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::vector<int32_t>{10}, w_.dialog->timers);
}

// The label and tool tip name the speed that plays, however it was set: the slider, Play Real
// Speed, or the speed stored by the last run. An arrow key steps the slider by 5 %.
TEST_F(MainDialogCommandsTest, TheSpeedLabelNamesTheSpeedThatPlays) {
  // Looks the label up again on each call, through the fixture and not through `d`, because the
  // dialog is replaced near the end of the test.
  auto speedLabel = [&] {
    auto* label = static_cast<LCocoaTextStaticImpl*>(GetControlView(w_.dialog.get(), 1009));
    return label ? label->StringValue() : std::string("<none>");
  };
  auto& d = *w_.dialog;
  // Play Real Speed acts only on a selected, completely loaded record, so one is needed here.
  w_.AddRecord(1, "true");
  SelectRows({0});
  SetTrackBarValue(&d, 1013, 117);
  Send(1013);
  EXPECT_EQ(" Speed (117%):", speedLabel());
  Send(1055);  // Play Real Speed
  EXPECT_EQ(100, d.speed);
  // The player counts in multiples of the normal speed: 100 % is 1.0.
  EXPECT_EQ(1.0, d.playerGlue.Speed());
  EXPECT_EQ(" Speed (100%):", speedLabel());
  EXPECT_EQ("Playback Speed (100%) ", GetControlView(&d, 1013)->ToolTip());
  // The slider follows too, so the arrow keys below start from 100 and not from 117.
  EXPECT_EQ(100, GetTrackBarValue(&d, 1013));

  // Arrow keys on the slider: 100 -> 105 -> 100, so every 5 % is in reach.
  auto* slider = static_cast<appkit::Slider*>(GetControlView(&d, 1013));
  ASSERT_NE(nullptr, slider);
  ASSERT_TRUE(d.window->MakeFirstResponder(slider));
  // The steps add up, since each key starts from the speed the last one left: 105, then 100, then
  // 95.
  for (const auto& [key, expected] :
       {std::pair{appkit::kKeyRightArrow, 105}, std::pair{appkit::kKeyLeftArrow, 100},
        std::pair{appkit::kKeyLeftArrow, 95}}) {
    appkit::PostKeyDown(d.window.get(), key);
    runloop::Main().RunUntilIdle();
    EXPECT_EQ(expected, d.speed);
    EXPECT_EQ(" Speed (" + std::to_string(expected) + "%):", speedLabel());
  }

  // The next run starts with the stored speed named.
  w_.dialog.reset();
  runloop::Main().RunUntilIdle();
  // Written after the old dialog is gone and before the new one is created, which reads it at its
  // start. 129 differs from the 95 left by the keys, so the value must come from the setting.
  SettingsRegistry::SetUserString("MainWindow", "PlayBackSpeed", "129");
  // From here on `d` and `slider` refer to destroyed objects; the remaining lines must go through
  // the fixture's pointer.
  w_.dialog = std::make_unique<RecordingDispatchDialog>();
  w_.dialog->CreateNativeWindow();
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(129, w_.dialog->speed);
  EXPECT_EQ(" Speed (129%):", speedLabel());
  EXPECT_EQ(129, GetTrackBarValue(w_.dialog.get(), 1013));
}

TEST_F(MainDialogCommandsTest, PlayAtASpeedNeedsACompletelyLoadedSelection) {
  auto& d = *w_.dialog;
  // The slow speed is taken from this setting, hence the 40 in the first case. No value is written
  // here for the fast speed, which gives 150.
  SettingsRegistry::SetUserString("Settings", "slowspeed", "40");
  w_.AddRecord(1, "true");
  w_.AddRecord(2, "false");
  struct Case {
    int row;  // -1: none selected
    uint32_t command;
    int speed;
    Log expected;
  };
  // Row 0 is completely loaded, row 1 is not, and -1 selects nothing. In the last two situations
  // the speed stays at 100 and nothing is played.
  const Case cases[] = {
      {0, 1056, 40, {"play 0"}}, {0, 1058, 150, {"play 0"}}, {0, 1055, 100, {"play 0"}},
      {1, 1056, 100, {}},        {1, 1058, 100, {}},         {-1, 1058, 100, {}},
      {-1, 1055, 100, {}},
  };
  for (const Case& c : cases) {
    if (c.row < 0)
      SelectRows({});
    else
      SelectRows({c.row});
    // Speed and mode are put back after the selection, so that a change made by the command can be
    // seen.
    d.ApplySpeed(100);
    d.pausingPlay = true;
    Send(c.command);
    EXPECT_EQ(c.speed, d.speed) << c.command << " row " << c.row;
    EXPECT_EQ(c.expected, d.Take()) << c.command << " row " << c.row;
    // Holds for the refused cases as well: the mode is cleared before it is known whether anything
    // can be played.
    EXPECT_FALSE(d.pausingPlay) << c.command;
  }
  // The counterpart: this command turns the mode on, here even with no row selected.
  Send(1057);
  EXPECT_TRUE(d.pausingPlay);
}

TEST_F(MainDialogCommandsTest, PositionSliderHoldsPlaybackWhileDraggedAndMovesToWholeSeconds) {
  auto& d = *w_.dialog;
  // In milliseconds. The slider counts in percent of this length, and the result is cut to whole
  // seconds: 50 gives 30.75 s, so 30000.
  d.length = 61500;
  d.playerGlue.player.playing = true;
  d.transportState = 1;
  SetTrackBarValue(&d, 1005, 50);
  Send(2003);
  EXPECT_EQ(7, d.transportState);
  EXPECT_EQ((Log{"stop", "position display"}), d.Take());
  EXPECT_EQ(30000, d.position) << "trunc(0.5 x 61.5) s";
  Send(2003);
  EXPECT_EQ(Log{"position display"}, d.Take()) << "only the first move stops";
  // 0.99 x 61.5 s is 60.885 s, which is cut to 60 s and not rounded to 61.
  SetTrackBarValue(&d, 1005, 99);
  Send(2004);
  EXPECT_EQ(60000, d.position);
  // The release starts playback again because the first move had stopped it.
  EXPECT_EQ((Log{"play 0", "position display"}), d.Take());

  // A release with no move before it stops and resumes.
  Send(2004);
  // The release does both halves by itself, so a click without a drag still leaves the player
  // running from the new position.
  EXPECT_EQ((Log{"stop", "play 0", "position display"}), d.Take());
  // Not playing: nothing stops or resumes.
  d.playerGlue.player.playing = false;
  SetTrackBarValue(&d, 1005, 0);
  Send(2003);
  Send(2004);
  EXPECT_EQ((Log{"position display", "position display"}), d.Take());
  EXPECT_EQ(0, d.position);
  d.playerGlue.player.playing = false;
}

TEST_F(MainDialogCommandsTest, MultiChannelChangeRestartsPlayback) {
  auto& d = *w_.dialog;
  d.playerGlue.player.playing = true;
  Send(2340);
  // A running player is started again with the new setting; one that is not running stays as it
  // is, as the second half shows.
  EXPECT_EQ(Log{"play 0"}, d.Take());
  d.playerGlue.player.playing = false;
  Send(2340);
  EXPECT_EQ(Log{}, d.Take());
}

TEST_F(MainDialogCommandsTest, NotesAndControllerEventsArmTheirTimers) {
  Send(1149);
  Send(2000);
  // Both timers were started at the same moment. At 250 ms the controller timer has run; 250 +
  // 1949 = 2199 is one short of the notes timer's 2200. The unchanged list at that point also
  // shows that timer 9 did not run a second time.
  runloop::Main().AdvanceClockForTesting(250);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::vector<int32_t>{9}, w_.dialog->timers);
  runloop::Main().AdvanceClockForTesting(1949);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::vector<int32_t>{9}, w_.dialog->timers);
  runloop::Main().AdvanceClockForTesting(1);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ((std::vector<int32_t>{9, 6}), w_.dialog->timers);
}

TEST_F(MainDialogCommandsTest, SelectionEventIsSkippedOnceWhenToldTo) {
  auto& d = *w_.dialog;
  w_.AddRecord(1, "true");
  d.RefreshDictationList(-1);
  // Clears the selection and lets its event go through before the flag is set; otherwise that
  // event would use the flag up.
  ListSelectOnly(&d, kDictationListId, -1);
  runloop::Main().RunUntilIdle();
  ASSERT_EQ(nullptr, d.selectedDictation);
  d.ignoreNextSelection = true;
  ListSelectOnly(&d, kDictationListId, 0);  // the list reports the change
  runloop::Main().RunUntilIdle();
  EXPECT_FALSE(d.ignoreNextSelection);
  // The row is selected in the list but its record was not loaded: the event was swallowed and
  // took the flag with it.
  EXPECT_EQ(nullptr, d.selectedDictation);
  // The same event again, with the flag now clear, loads the record of the selected row.
  Send(305);
  EXPECT_NE(nullptr, d.selectedDictation);
}

TEST_F(MainDialogCommandsTest, ChannelsControlTogglesShowmc) {
  // The empty setting counts as on: like "1" it is switched to "0".
  for (const char* before : {"0", "1", ""}) {
    SettingsRegistry::SetUserString("Settings", "showmc", before);
    Send(1091);
    EXPECT_EQ(std::string(before) == "0" ? "1" : "0", ViewSetting("showmc")) << before;
    EXPECT_EQ(Log{"view settings 0"}, w_.dialog->Take());
  }
}

TEST_F(MainDialogCommandsTest, NotesEditCommandsNeedExactlyOneSelectedRow) {
  auto& d = *w_.dialog;
  w_.AddRecord(1, "true");
  w_.AddRecord(2, "true");
  SelectRows({0, 1});
  SetControlText(&d, kNotesPaneId, "all the notes");
  // A known text, so that a copy made in spite of the two selected rows would be noticed.
  LClipboard::PutText("before");
  Send(1102);
  std::string text;
  LClipboard::GetText(text);
  EXPECT_EQ("before", text) << "two rows selected";

  SelectRows({1});
  // Put in again, because selecting another row loads a record in between.
  SetControlText(&d, kNotesPaneId, "all the notes");
  Send(1102);
  LClipboard::GetText(text);
  EXPECT_EQ("all the notes", text);
  // The command also moves the focus into the notes.
  EXPECT_TRUE(ControlHasFocus(&d, kNotesPaneId));
}

// Closing and hiding iconify the window, whose taskbar entry brings it back; it is not destroyed.
TEST_F(MainDialogCommandsTest, CloseAndHideIconifyTheWindowWithoutDestroyingIt) {
  for (uint32_t command : {kCommandClose, kCommandHide}) {
    // Brings the window back first, since the command of the previous pass left it in the Dock.
    w_.dialog->window->Deminiaturize();
    ASSERT_TRUE(w_.dialog->window->IsVisible());
    Send(command);
    ASSERT_NE(nullptr, w_.dialog->window.get());
    EXPECT_TRUE(w_.dialog->window->IsMiniaturized()) << std::hex << command;
    // Hiding concerns this window alone; the application itself must stay visible.
    EXPECT_FALSE(appkit::Application::Shared().IsHidden()) << std::hex << command;
    // The dialog keeps its initialised state, so it can be brought back and used without being
    // created again.
    EXPECT_EQ(MainDialogState::kInitialised, w_.dialog->State());
  }
}

}  // namespace
