// The main window's one command entry: every menu item, button, list, slider and notes event, hot
// key, pedal and posted command ends here and is routed to its action, or handed to the platform
// side of the window.

#include <algorithm>
#include <cstdio>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_ids.h"

namespace {

constexpr char kSettingsSection[] = "Settings";

// Both ends belong to the range: 9021 and 9039 are offered to the help links, 9040 is not.
constexpr uint32_t kFirstHelpLink = 9021;
constexpr uint32_t kLastHelpLink = 9039;
// Id 10000 + n opens template n. The range has no fixed end; it depends on the "WordCount" setting
// at the time of the command.
constexpr uint32_t kFirstWordTemplate = 10000;

// Started by the notes' change notice, 1149. Saving is left to this timer instead of being done at
// the notice.
constexpr int32_t kNotesSaveTimer = 6;
constexpr uint32_t kNotesSaveMs = 2200;
// Started by command 2000.
constexpr int32_t kControllerScanTimer = 9;
constexpr uint32_t kControllerScanMs = 250;

constexpr char kNotesFullText[] =
    "You have reached the limit of text for the Notes Field. Tarvel was not designed to hold the "
    "full text of your audio. You should type your text in a word processor of your choice. Use "
    "the Notes Field for a description of the recording.";
constexpr int kNotesFullKind = 2;

// "WordCount", negative as 0.
int WordTemplateCount() {
  // The clamp matters because callers cast the count to unsigned: -2 would become 4294967294 and
  // let any id from 10000 up pass as a template.
  return std::max(0, SettingsRegistry::GetUserInt(kSettingsSection, "WordCount", 0));
}

// An extra data column without a label gets "XML Data 1" (column 0) or "XML Data 2".
void NameTagColumn(int tagColumn) {
  // Large enough for any int: "OtherLabel" takes 10 characters, the number at most 11, and the end
  // mark one.
  char name[32];
  std::snprintf(name, sizeof name, "OtherLabel%d", tagColumn);
  char label[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kSettingsSection, name, "", label);
  // A label that is already there is kept, so switching the column on and off does not overwrite
  // it.
  if (label[0])
    return;
  std::snprintf(label, sizeof label, "XML Data %d", tagColumn + 1);
  SettingsRegistry::SetUserString(kSettingsSection, name, label);
}

// The commands of the menus, the toolbars and the window's keys (and the word templates), which the
// typist gives; not the notes' change notice (1149) or the speed slider's moves (1013).
bool IsTypistCommand(uint32_t command) {
  // The first test keeps the subtraction from wrapping round. The comparison includes the count
  // itself, so a "WordCount" of 3 takes 10000 to 10003, four ids.
  if (command >= kFirstWordTemplate)
    return command - kFirstWordTemplate <= static_cast<uint32_t>(WordTemplateCount());
  // Tests the range, not whether an action exists: 901 counts as the typist's too, although the
  // window hands it on to the platform side.
  return command >= 900 && command <= 1150 && command != 1149 && command != 1013;
}

// Ids above 1999 the window acts on; false for the others.
bool RunHighCommand(MainDialog& d, uint32_t command) {
  // A false here is not the end: OnCommand goes on to try the id as a word template and as a help
  // link.
  switch (command) {
    case 2000:
      d.SetTimer(kControllerScanTimer, kControllerScanMs);
      return true;
    case 2003:
      // False for a move while dragging, true for the release, after which playback that was held
      // goes on.
      d.TrackPositionSlider(false);
      return true;
    case 2004:
      d.TrackPositionSlider(true);
      return true;
    case 2340:
      d.ChangeMultiChannel();
      return true;
    case kCommandSettings:
      d.OpenPreferences(0, 0);
      return true;
    default:
      return false;
  }
}

// The list, notes and player-button events 304 to 313.
bool RunControlEvent(MainDialog& d, uint32_t command) {
  switch (command) {
    case 304:
      d.Notify(kNotesFullKind, kNotesFullText);
      return true;
    case 305:
      // Called even for a selection that is skipped below.
      d.NoteSelectionChange();
      // The flag swallows one event and clears itself, so the next selection is loaded again. Code
      // that sets it must be sure that an event follows, or a later choice by the typist is lost.
      if (d.ignoreNextSelection)
        d.ignoreNextSelection = false;
      else
        (void)HandleListAndBookmarkCommand(d, command);
      return true;
    case 306:
      d.ShowColumnHeaderMenu();
      return true;
    case 307:
      d.ShowDictationContextMenu();
      return true;
    case 308:
      // The mode is set before Play is called, here and in the transport commands; 1057 is the one
      // command that turns it on.
      d.pausingPlay = false;
      d.Play(false);
      return true;
    case 309:
      d.ApplyVolumeControl();
      return true;
    case 310:
    case 312:
      // A player button sends its press (310 or 312), then its release (311 or 313), then its own
      // id, 1061 or 1062. The id is passed on so that the method knows which way to wind.
      d.WindingButtonPressed(command);
      return true;
    case 311:
    case 313:
      d.WindingButtonReleased(command);
      return true;
    default:
      return false;
  }
}

// The transport commands 1054 to 1064.
bool RunTransportCommand(MainDialog& d, uint32_t command) {
  switch (command) {
    case 1054:
      d.pausingPlay = false;
      d.Play(false);
      return true;
    case 1055:
      // Cleared even if nothing can be played: PlayAtSpeed needs a selected record that is
      // completely loaded, this line does not.
      d.pausingPlay = false;
      d.PlayAtSpeed(MainDialog::PlaySpeed::kNormal);
      return true;
    case 1056:
      d.pausingPlay = false;
      d.PlayAtSpeed(MainDialog::PlaySpeed::kSlow);
      return true;
    case 1057:
      d.pausingPlay = true;
      d.Play(true);
      return true;
    case 1058:
      d.pausingPlay = false;
      d.PlayAtSpeed(MainDialog::PlaySpeed::kFast);
      return true;
    case 1059:
      d.StopWithBackStep();
      return true;
    case 1060:
      d.JumpToStart();
      return true;
    case 1061:
    case 1062:
      // These ids come from the menu, where they make one step, and from a player button after its
      // release, where the winding is already over. The method tells the two apart, not this
      // switch.
      d.WindingButtonCommand(command);
      return true;
    case 1063:
      d.JumpToEnd();
      return true;
    case 1064:
      d.JumpToTime();
      return true;
    default:
      return false;
  }
}

// The view commands: panes, columns, video, notes window, channels, topmost, mini control.
bool RunViewCommand(MainDialog& d, uint32_t command) {
  // The pane bit of each toggle 1067 to 1084, by id.
  static constexpr uint16_t kToggleBits[] = {
      128, 1, 2, 32, 256, 512, 0, 0, 32768, 1024, 2048, 4096, 8192, 16, 64, 4, 8, 16384,
  };
  // The two groups split the 16 bits without overlap: 943 + 64592 = 65535. A new toggle's bit has
  // to be in one of them for the show and hide commands of the groups to reach it.
  constexpr uint32_t kFirstGroupBits = 943;
  constexpr uint32_t kSecondGroupBits = 64592;
  switch (command) {
    case 1066:
      d.ToggleMiniControl();
      return true;
    case 1073:
      d.SetPaneBits(kFirstGroupBits);
      return true;
    case 1074:
      d.ClearPaneBits(kFirstGroupBits);
      return true;
    case 1085:
      d.SetPaneBits(kSecondGroupBits);
      return true;
    case 1086:
      d.ClearPaneBits(kSecondGroupBits);
      return true;
    case 1087:
      // The modes do not follow the order of the ids (1087, 1088 and 1089 give 0, 2 and 1), so
      // they cannot be worked out by subtraction.
      d.SetVideoPaneMode(0);
      return true;
    case 1088:
      d.SetVideoPaneMode(2);
      return true;
    case 1089:
      d.SetVideoPaneMode(1);
      return true;
    case 1090:
      d.ToggleTypingPad();
      return true;
    case 1091:
      d.ToggleChannelsControl();
      return true;
    case 1092:
      d.ToggleTopmost();
      return true;
    case 1130:
    case 1131:
      // The label is stored before the toggle, so a column that is switched on can already find
      // its name. Extra data columns 0 and 1 are the list's columns 7 and 8.
      NameTagColumn(command == 1130 ? 0 : 1);
      d.ToggleColumn(command == 1130 ? 7 : 8);
      return true;
    case 1132:
      d.ToggleColumn(9);
      return true;
    default:
      break;
  }
  // 1073 and 1074 lie in this range but have returned from the switch above, so their zero entries
  // in the table are not used. The last id, 1084, reads index 17 of 18.
  if (command >= 1067 && command <= 1084) {
    d.TogglePaneBits(kToggleBits[command - 1067]);
    return true;
  }
  // 1124 to 1129 give columns 1 to 6; the columns from 7 up have cases of their own above.
  if (command >= 1124 && command <= 1129) {
    d.ToggleColumn(static_cast<int>(command - 1123));
    return true;
  }
  return false;
}

// The notes field's edit commands, the fields, find and bookmarks.
bool RunNotesCommand(MainDialog& d, uint32_t command) {
  switch (command) {
    case 1093:
    case 1094:
      d.FindDictation(command == 1094);
      return true;
    case 1095:
    case 1096:
    case 1097:
    case 1098:
      // Returns the handler's own answer, unlike event 305, which drops it. A command it refuses
      // goes on to the platform side.
      return HandleListAndBookmarkCommand(d, command);
    case 1099:
    case 1100:
    case 1101:
    case 1102:
      d.NotesEditCommand(command);
      return true;
    case 1146:
      EditUndo(&d, kNotesPaneId);
      return true;
    case 1147:
      EditRedo(&d, kNotesPaneId);
      return true;
    case 1149:
      // Only starts the timer; nothing is saved at this point.
      d.SetTimer(kNotesSaveTimer, kNotesSaveMs);
      return true;
    default:
      break;
  }
  // The ids count from field 0, for inserting and for copying alike: 1103 is field 0 and 1107
  // field 4, as are 1108 and 1112.
  if (command >= 1103 && command <= 1107) {
    d.InsertDictationField(static_cast<int>(command - 1103));
    return true;
  }
  if (command >= 1108 && command <= 1112) {
    d.CopyDictationField(static_cast<int>(command - 1108));
    return true;
  }
  return false;
}

// The dictation commands of the menus and toolbars.
bool RunDictationCommand(MainDialog& d, uint32_t command) {
  switch (command) {
    case 900:
      d.ShowWordTemplateMenu();
      return true;
    case 1014:
      d.ShowDockMenu();
      return true;
    case 1019:
    case 1020:
      d.LoadFilesCommand(command == 1020);
      return true;
    case 1021:
      d.Sync();
      return true;
    case 1022:
      d.LoadCdTracks();
      return true;
    case 1023:
      (void)d.DoneOrDispatch(true);
      // True whatever the call returned: the command counts as taken even if no dictation was
      // finished, and does not reach the platform side.
      return true;
    case 1024:
      (void)d.DoneSelected();
      return true;
    case 1025:
      d.OpenDefaultWordTemplate();
      return true;
    case 1026:
      d.OpenDockCableRecorder();
      return true;
    case 1027:
      d.LoadDockFolder();
      return true;
    case 1028:
      d.SaveAsDct();
      return true;
    case 1029:
      d.ExportNotes();
      return true;
    case 1030:
      d.RenameSelected();
      return true;
    case 1031:
      d.DeleteSelected(true);
      return true;
    case 1034:
      d.ShowSelectedDictationInfo();
      return true;
    case 1035:
      d.EditAttachments();
      return true;
    case 1036:
      d.OpenAttachmentList();
      return true;
    case 1037:
      d.ForwardSelected();
      return true;
    case 1038:
      d.RecoverOldDictations();
      return true;
    case 1039:
      d.SelectAll();
      return true;
    case 1040:
      d.ShowAllWindows();
      return true;
    case 1042:
      d.RunSpeechToText();
      return true;
    case 1043:
    case 1044:
    case 1045:
      d.ApplyAudioProcess(static_cast<int>(command - 1043));
      return true;
    case 1150:  // the toolbar's "Cleanup": the same noise reduction as the menu's
      d.ApplyAudioProcess(0);
      return true;
    case 1046:
      d.UndoAudioProcess();
      return true;
    case 1065:
      d.ToggleHotKeys();
      return true;
    case 1118:
    case 1133:
      d.OpenPreferences(5, 0);
      return true;
    case 1122:
      d.WordCountCommand();
      return true;
    case 1134:
    case 1135:
    case 1137:
    case 1138:
      // The setting is written first, so that it is on by the time 1042 runs. The command goes
      // back through OnCommand, which notes a typist's command a second time.
      SettingsRegistry::SetUserString("SpeechToText", "Enable", "1");
      d.OnCommand(1042, 0);
      return true;
    case 1136:
      d.ShowSpeechToTextMenu();
      return true;
    case 1139:
      d.ShowExternalVideoMenu();
      return true;
    case 1140:
      d.OpenVideoPreview();
      return true;
    default:
      break;
  }
  // 1113 is page 0 and 1121 page 8. 1118 has its own case above, with the same page 5 that the
  // subtraction would give.
  if (command >= 1113 && command <= 1121) {
    d.OpenPreferences(static_cast<int>(command - 1113), 0);
    return true;
  }
  return false;
}

// The window's own ids 900 to 1149; false for the ones it does not act on.
bool RunWindowCommand(MainDialog& d, uint32_t command) {
  if (command == 1013) {
    d.ChangeSpeedFromSlider();
    return true;
  }
  // The first group that takes the command ends the search. No id is claimed by two groups, so
  // their order does not change the result.
  return RunTransportCommand(d, command) || RunViewCommand(d, command) ||
         RunNotesCommand(d, command) || RunDictationCommand(d, command);
}

}  // namespace

// Tries the groups by range and returns as soon as one has taken the command. What they refuse
// falls through to the templates, the help links and at last the platform side, so an id without
// an action is still passed on.
void MainDialog::OnCommand(uint32_t command, uint64_t extraDetail) {
  // Comes before the routing, so the action already runs with the typist's command noted.
  if (IsTypistCommand(command))
    BeginTypistCommand();
  // This range also holds the template and help link ids; RunHighCommand refuses them and they are
  // picked up below.
  if (command > 1999) {
    if (RunHighCommand(*this, command))
      return;
  } else if (command >= 900 && command <= 1150) {  // 1150: the toolbar's "Cleanup"
    if (RunWindowCommand(*this, command))
      return;
  } else if (command >= 304 && command <= 313) {
    if (RunControlEvent(*this, command))
      return;
  }
  if (command >= kFirstWordTemplate &&
      command - kFirstWordTemplate <= static_cast<uint32_t>(WordTemplateCount())) {
    OpenWordTemplate(static_cast<int>(command - kFirstWordTemplate));
    return;
  }
  // The links object may be absent, and may refuse an id in its range; in both cases the command
  // goes on to the platform side.
  if (command >= kFirstHelpLink && command <= kLastHelpLink && helpLinks &&
      helpLinks->HandleCommand(command))
    return;
  // The extra detail is used here alone; the window's own actions do not get it.
  LMainWindow::OnCommand(command, extraDetail);
}
