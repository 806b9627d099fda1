/*
 * Shows the stored settings in the page's controls and writes them back along two separate paths.
 * The receive sources live in the registry: adding, editing or removing one changes its section at
 * once, calls TellIntakeSourcesChanged and rebuilds the list from the registry, so cancelling the
 * sheet does not undo it. The arrival options are loaded in OnInit, held by the controls and
 * stored by CanOK. CreateControls has to come before OnInit, because it decides which of two
 * special-processing blocks exists; the later methods look for the controls themselves instead of
 * asking the split test again.
 */
#include "app/preferences/incoming_page.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/mainwindow/common/file_types.h"
#include "app/mainwindow/dialogs/user_key_dialog.h"
#include "app/mainwindow/seams/dock_interfaces.h"
#include "app/preferences/incoming_source.h"
#include "app/preferences/incoming_source_dialog.h"
#include "core/files/app_folders.h"
#include "core/files/file_system.h"
#include "core/settings/split_test_flags.h"
#include "dictation/load/special_audio_process.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/messages/message_box.h"
#include "gui/panels/file_panels.h"
#include "gui/sheets/property_sheet.h"
#include "gui/window/window_content_view.h"

namespace {

// The tests address these controls by plain number, so a changed id has to be changed there too.
constexpr int kSourceListId = 18602;
constexpr int kAddSourceId = 18604;
constexpr int kRemoveSourceId = 18605;
constexpr int kSourcePropertiesId = 18606;
constexpr int kNoiseReductionId = 18608;
constexpr int kVolumeBoostId = 18609;
constexpr int kHighPassFilterId = 18610;
constexpr int kSpecialProcessId = 18612;
constexpr int kSpecialProcessKindId = 18613;
constexpr int kArrivalSoundId = 18615;
constexpr int kArrivalSoundPathId = 18616;
constexpr int kArrivalSoundBrowseId = 18617;
constexpr int kArrivalBubbleId = 18618;
constexpr int kArrivalSelectId = 18619;
constexpr int kUserKeyId = 18620;
// OnInit registers these two with the list, and they reach OnCommand beside the button ids, so
// they must differ from every id handled there.
constexpr uint32_t kSourceSelectionCommand = 1670;
constexpr uint32_t kSourceDoubleClickCommand = 1005;
// This is the timer's id, not a duration; the delay is the constant below it.
constexpr int32_t kSyncHintTimer = 2000;
constexpr uint32_t kSyncHintDelayMs = 1000;

// The split tests that choose the special-processing block and its titles.
constexpr char kSettingsEffectsSplitTest[] = "Ibii";
constexpr char kNormaliseTitleSplitTest[] = "Bf6k";
constexpr char kLowEndTitleSplitTest[] = "Sv0d";

// Holds the index of the chosen effect in the pull-down. "0" is therefore a real effect, and "no
// processing" is stored by deleting the value.
constexpr char kSpecialProcessSetting[] = "autospecialproc";

// The titles of the three effects, as the split tests name them.
std::string NoiseReductionTitle() {
  // The text is built in a local buffer and returned by value, so a caller that keeps a pointer
  // into it must first keep the string.
  char title[128];
  std::snprintf(title, sizeof title, "Remove background noise with %s %s%s", "Tarvel", "Ai",
                "\xC2\xAE");
  return title;
}
const char* VolumeBoostTitle() {
  return SplitTest::IsOn(kNormaliseTitleSplitTest) ? "Normalize volume loudness level"
                                                   : "Add a volume boost to the file";
}
const char* HighPassTitle() {
  return SplitTest::IsOn(kLowEndTitleSplitTest)
             ? "Filter out low-end sound"
             : "Filter out low frequency to improve intelligibility";
}

// "Settings" flags that are on unless they are exactly "0".
bool ReadFlagUnlessZero(const char* name) {
  // A missing value reads as the empty default and counts as on. Only the exact text "0" is off:
  // "00" fails the check on the second character and counts as on.
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kPreferencesSection, name, "", value);
  return !(value[0] == '0' && value[1] == '\0');
}

int ReadSourceCount() {
  // This is the number of section indexes in use or freed, not the number of rows: removing a
  // source leaves it unchanged, and AddSource raises it by one when it appends.
  return SettingsRegistry::GetUserInt(kIncomingSourcesSection, kIncomingSourceCountName, 0);
}

// The "Type" of a section as the free-slot search reads it: missing is free, and so is any value
// that is 3 or more as an unsigned number (negative ones included).
bool IsFreeSourceSlot(const std::string& section) {
  char type[SettingsRegistry::kValueSize];
  if (!SettingsRegistry::GetUserString(section.c_str(), kIncomingSourceTypeName, "", type))
    return true;
  // The "-1" that RemoveSelected writes becomes 4294967295 after the cast, so one comparison
  // catches it as well as "3". Text that is not a number gives 0 and counts as a used slot.
  return static_cast<uint32_t>(std::atoi(type)) >= 3;
}

// The two columns of a source's row; false for a free slot.
bool DescribeSource(const std::string& section, std::string* source, std::string* loadMode) {
  const char* name = section.c_str();
  char value[SettingsRegistry::kValueSize];
  // The extra 32 bytes leave room for the words around the longest value; "Folder (" and ")" need
  // 9.
  char text[SettingsRegistry::kValueSize + 32];
  // A missing type reads as -1 and takes the same default branch as a removed source.
  switch (SettingsRegistry::GetUserInt(name, kIncomingSourceTypeName, -1)) {
    case 0:
      SettingsRegistry::GetUserString(name, "Folder", "", value);
      std::snprintf(text, sizeof text, "Folder (%s)", value);
      break;
    case 1:
      SettingsRegistry::GetUserString(name, "FTPServer", "", value);
      std::snprintf(text, sizeof text, "FTP (%s)", value);
      break;
    case 2: {
      // The address comes from the installed options, not from a value read here. Without
      // installed options, the row shows what a default-constructed record holds.
      IncomingServerSettings server;
      if (ReceiveMethodOptions* options = ReceiveMethodOptions::Installed())
        options->LoadServer(name, &server);
      std::snprintf(text, sizeof text, "Velmora (%s)", server.address);
      break;
    }
    default:
      return false;
  }
  *source = text;
  // By now the first column has been copied into *source, so the buffer can be used again. A
  // missing load mode reads as -1 and falls to the automatic case: with a "CheckInterval" of 15
  // the row says "Automatic every 15 mins".
  switch (SettingsRegistry::GetUserInt(name, kIncomingLoadModeName, -1)) {
    case 0:
      *loadMode = "Manual (one at a time)";
      break;
    case 1:
      *loadMode = "Manual (all files)";
      break;
    default:
      std::snprintf(text, sizeof text, "Automatic every %d mins",
                    SettingsRegistry::GetUserInt(name, kIncomingCheckIntervalName,
                                                 kIncomingDefaultCheckInterval));
      *loadMode = text;
      break;
  }
  return true;
}

}  // namespace

void IncomingPage::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateGroupBox(window, 18600, "Incoming Recordings", 0, 18, 14, 648, 300);
  CreateStaticText(window, 18601,
                   "Tarvel can automatically download recordings on demand from a folder on your "
                   "computer network (LAN) or an email attachments folder or via the Internet "
                   "(using an FTP Server).",
                   LStaticTextFormat{}, 30, 36, 624, 48);
  CreateListView(window, kSourceListId, LListFlags{}, 30, 90, 624, 180);
  CreatePushButton(window, kAddSourceId, "Add...", 30, 280, 120, 21);
  CreatePushButton(window, kRemoveSourceId, "Remove...", 160, 280, 120, 21);
  CreatePushButton(window, kSourcePropertiesId, "Properties...", 290, 280, 140, 21);

  CreateGroupBox(window, 18607, "When a new dictation arrives", 0, 18, 326, 648, 228);
  // Tracks the top of the next row, because the two blocks differ in height: the sound row lands
  // at 352 + 82 = 434 below the check boxes, or at 352 + 58 = 410 below the pull-down.
  int y = 352;
  // Just one block is created, and the presence of its controls is what OnInit, UpdateUI and
  // SaveSpecialProcessing go by. Both blocks must keep their own ids for that to work.
  if (SplitTest::IsOn(kSettingsEffectsSplitTest)) {
    AddPageCheckBox(window, kNoiseReductionId, NoiseReductionTitle().c_str(), 30, y, 620);
    AddPageCheckBox(window, kVolumeBoostId, VolumeBoostTitle(), 30, y + 26, 620);
    AddPageCheckBox(window, kHighPassFilterId, HighPassTitle(), 30, y + 52, 620);
    y += 82;
  } else {
    AddPageCheckBox(window, kSpecialProcessId, "Perform special process", 30, y, 620);
    CreatePullDownList(window, kSpecialProcessKindId, 60, y + 26, 500, 24);
    y += 58;
  }
  AddPageCheckBox(window, kArrivalSoundId, "Play a sound", 30, y, 120);
  CreateTextInput(window, kArrivalSoundPathId, LEditFlags{}, 160, y, 440);
  CreatePushButton(window, kArrivalSoundBrowseId, "...", 610, y, 44, 21);
  AddPageCheckBox(window, kArrivalBubbleId, "Display a bubble tip", 30, y + 28, 620);
  AddPageCheckBox(window, kArrivalSelectId, "Select it (unless another dictation is playing)", 30,
                  y + 56, 620);
  CreatePushButton(window, kUserKeyId, "Set user's decryption key (to accept encrypted files)...",
                   18, 566, 420, 21);
}

void IncomingPage::OnInit() {
  // The table is passed without a count, so the entry with the null title closes it.
  static const LVColDynamicGlobal kColumns[] = {
      {"Incoming", 40, 0, true}, {"Load Mode", 20, 0, false}, {nullptr, -1, 0, false}};
  CreateListWithColumns(this, kSourceListId, kColumns, nullptr, nullptr, nullptr);
  ListSetSelectionCommand(this, kSourceListId, kSourceSelectionCommand);
  ListSetDoubleClickCommand(this, kSourceListId, kSourceDoubleClickCommand);
  FillList();

  // Asking for the control keeps this in step with the layout that was really built, even if the
  // split test would now answer differently.
  if (::GetControlView(this, kNoiseReductionId)) {
    SetButtonCheck(this, kNoiseReductionId, ReadFlag("NoiseReduction"));
    SetButtonCheck(this, kVolumeBoostId, IsVolumeBoostEnabled());
    SetButtonCheck(this, kHighPassFilterId, ReadFlag("HighPassFilter"));
  } else {
    // Keeps the built title alive while the array below points into it.
    const std::string noise = NoiseReductionTitle();
    // The order is part of the stored format, since the selected index is what gets saved; moving
    // an entry would change the meaning of existing settings.
    const char* const kinds[] = {noise.c_str(), VolumeBoostTitle(), HighPassTitle(), nullptr};
    AddPullDownItems(this, kSpecialProcessKindId, kinds);
    // Box and pull-down are set apart from each other: mode 2 checks the box and selects the third
    // effect, while kSpecialProcessNone clears the box and falls back to the first item.
    const int mode = GetAutoSpecialProcessMode();
    SetButtonCheck(this, kSpecialProcessId, mode != static_cast<int>(kSpecialProcessNone));
    ::SelectPullDownItem(this, kSpecialProcessKindId,
                         mode >= 0 && mode < static_cast<int>(kSpecialProcessNone) ? mode : 0);
  }

  SetButtonCheck(this, kArrivalSoundId, ReadFlag("playsnd"));
  char path[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kPreferencesSection, "playsndwav", "", path);
  // The path is shown even when the sound is off, so that switching it on again brings back the
  // earlier choice.
  SetControlText(this, kArrivalSoundPathId, path);
  SetButtonCheck(this, kArrivalBubbleId, ReadFlagUnlessZero("notifyTime"));
  SetButtonCheck(this, kArrivalSelectId, ReadFlagUnlessZero("ArrivedDictSelect"));
}

void IncomingPage::OnDestroy() {
  // The Sync hint may still be waiting when the page closes; its timer must not fire on a page
  // that is being torn down. The base class goes last, after the list's manager is released.
  KillAll();
  ListReleaseManager(this, kSourceListId);
  PreferencesPage::OnDestroy();
}

void IncomingPage::OnTimer(int32_t id) {
  if (id != kSyncHintTimer)
    return;
  // Stopping the timer on its first tick makes the hint appear once for each time FillList arms
  // it.
  KillTimer(id);
  ShowTip(kSourceListId,
          "You can only use the Sync option after you have setup for automatic downloading. To do "
          "this open Tarvel Settings, select the \"Incoming\" tab and click \"Add...\".");
}

void IncomingPage::FillList() {
  // Rebuilding drops the selection, which is why EditSelected restores it afterwards.
  ListDeleteAllRows(this, kSourceListId);
  const int count = ReadSourceCount();
  std::string source, loadMode;
  for (int i = 0; i < count; ++i) {
    if (!DescribeSource(IncomingSectionName(i), &source, &loadMode))
      continue;
    // The row carries its section index, because skipped slots make the two differ: with types 0,
    // -1 and 2, row 1 stands for section 2. RemoveSelected and EditSelected read the index back
    // from here.
    const int row = ListAddRow(this, kSourceListId, source.c_str(), -1, static_cast<uint64_t>(i));
    ListSetItemText(this, kSourceListId, row, 1, loadMode.c_str());
  }
  // This preference flag is separate from the registry section that holds the count. It is reset
  // as soon as the timer is armed, so later refills and later openings do not show the hint again.
  if (ReadFlag("Incoming")) {
    SetTimer(kSyncHintTimer, kSyncHintDelayMs);
    WriteText("Incoming", "0");
  }
}

void IncomingPage::UpdateUI() {
  // The properties dialog edits one section, so it needs exactly one row, whereas removal works on
  // several.
  const int selected = GetListSelectedCount(this, kSourceListId);
  EnableControl(this, kSourcePropertiesId, selected == 1);
  EnableControl(this, kRemoveSourceId, selected >= 1);
  // The box is missing when the three separate effects are shown, and then there is no pull-down
  // to enable either.
  if (::GetControlView(this, kSpecialProcessId))
    EnableControl(this, kSpecialProcessKindId, IsButtonChecked(this, kSpecialProcessId));
  const bool playSound = IsButtonChecked(this, kArrivalSoundId);
  EnableControl(this, kArrivalSoundPathId, playSound);
  EnableControl(this, kArrivalSoundBrowseId, playSound);
}

void IncomingPage::OnCommand(uint32_t command, uint64_t extraDetail) {
  // Cases that break go on to the base class after their own work; cases that return end here.
  switch (command) {
    case kAddSourceId:
      AddSource();
      break;
    case kRemoveSourceId:
      RemoveSelected();
      break;
    case kSourcePropertiesId:
    // A double-click may come with no row selected, which EditSelected handles by returning.
    case kSourceDoubleClickCommand:
      EditSelected();
      break;
    case kSourceSelectionCommand:
    case kSpecialProcessId:
      UpdateUI();
      return;
    case kArrivalSoundBrowseId:
      ChooseArrivalSound();
      return;
    case kUserKeyId:
      (void)ShowUserKeyDialog(owningSheet ? static_cast<LWindow*>(owningSheet) : this);
      return;
    default:
      break;
  }
  PreferencesPage::OnCommand(command, extraDetail);
}

// Reuses the first free section below the count, and appends one only when there is none. With
// types 0, -1 and 1 and a count of 3, section 1 is taken and the count stays 3.
void IncomingPage::AddSource() {
  const int count = ReadSourceCount();
  for (int i = 0; i < count; ++i) {
    const std::string section = IncomingSectionName(i);
    if (!IsFreeSourceSlot(section))
      continue;
    // Clearing comes before the dialog, so that nothing left by a removed source shows up in the
    // new one. If the dialog is cancelled the section stays free.
    ClearIncomingSection(section.c_str());
    if (ShowIncomingSourceDialog(this, section.c_str())) {
      TellIntakeSourcesChanged();
      FillList();
    }
    // Leaves after a cancel too; otherwise the loop would offer the next free slot.
    return;
  }
  // A cancelled dialog leaves this section outside the count, where FillList does not look.
  const std::string section = IncomingSectionName(count);
  ClearIncomingSection(section.c_str());
  if (!ShowIncomingSourceDialog(this, section.c_str()))
    return;
  char text[16];
  std::snprintf(text, sizeof text, "%d", count + 1);
  // The count must be stored before FillList runs, because FillList reads it again and would
  // otherwise miss the new last section.
  SettingsRegistry::SetUserString(kIncomingSourcesSection, kIncomingSourceCountName, text);
  TellIntakeSourcesChanged();
  FillList();
}

void IncomingPage::RemoveSelected() {
  const int selected = GetListSelectedCount(this, kSourceListId);
  if (selected < 1 ||
      !LMessageBox::ShowWithButtons(GetView(),
                                    selected == 1 ? "Are you sure you want to remove this item?"
                                                  : "Are you sure you want to remove these items?",
                                    "Confirm Delete", "Delete", "Cancel"))
    return;
  // The loop changes the registry but not the list, so row numbers and selection hold until
  // FillList runs at the end.
  for (int row = 0; row < ListGetRowCount(this, kSourceListId); ++row) {
    if (!ListIsRowSelected(this, kSourceListId, row))
      continue;
    const int index = static_cast<int>(ListGetItemData(this, kSourceListId, row));
    // Sections are marked free instead of being renumbered, which keeps the other indexes and the
    // count valid. The remaining values stay until AddSource reuses the slot.
    SettingsRegistry::SetUserString(IncomingSectionName(index).c_str(), kIncomingSourceTypeName,
                                    "-1");
  }
  TellIntakeSourcesChanged();
  FillList();
}

void IncomingPage::EditSelected() {
  const int row = GetListFirstSelectedRow(this, kSourceListId);
  if (row < 0)
    return;
  const int index = static_cast<int>(ListGetItemData(this, kSourceListId, row));
  if (!ShowIncomingSourceDialog(this, IncomingSectionName(index).c_str()))
    return;
  TellIntakeSourcesChanged();
  FillList();
  // Rows follow section order and the edit keeps the section's index, so the old row number finds
  // the same source in the rebuilt list.
  ListSelectOnly(this, kSourceListId, row);
}

void IncomingPage::ChooseArrivalSound() {
  char folder[kPathSize] = {};
  ReadChooserFolder("SoundDir", &GetMusicFolderPath, folder);
  char path[kPathSize] = {};
  // The filter is a label and pattern pair, each ended by a zero byte, with one more zero to close
  // the list.
  if (!OpenSingleFilePanel(GetView(), path, "Locate Audio File", folder, "Aiff Files\0*.aiff\0\0",
                           nullptr, nullptr, nullptr))
    return;
  // The folder is stored right away, but the chosen path goes only into the text field and is
  // saved by CanOK.
  WriteText("SoundDir", folder);
  SetControlText(this, kArrivalSoundPathId, path);
}

void IncomingPage::SaveSpecialProcessing() {
  if (::GetControlView(this, kNoiseReductionId)) {
    WriteText("NoiseReduction", IsButtonChecked(this, kNoiseReductionId) ? "1" : "0");
    WriteText("VolumeBoost", IsButtonChecked(this, kVolumeBoostId) ? "1" : "0");
    WriteText("HighPassFilter", IsButtonChecked(this, kHighPassFilterId) ? "1" : "0");
    return;
  }
  if (!IsButtonChecked(this, kSpecialProcessId)) {
    // No pull-down index stands for "off", so the value is removed instead of being given a
    // number.
    SettingsRegistry::DeleteValue(kSettingsCurrentUser, kPreferencesSection,
                                  kSpecialProcessSetting);
    return;
  }
  WriteInt(kSpecialProcessSetting, ::GetPullDownSelection(this, kSpecialProcessKindId));
}

bool IncomingPage::CanOK() {
  // Runs ahead of the sound checks, so its settings are stored even when OK is then refused. The
  // writes at the end are reached only after the checks pass.
  SaveSpecialProcessing();
  const bool playSound = IsButtonChecked(this, kArrivalSoundId);
  std::string path;
  GetTextInputText(this, kArrivalSoundPathId, &path);
  // With the box clear the path is stored unchecked. With it set, existence is tested before the
  // type, so a missing "a.wav" gives "Invalid file".
  if (playSound) {
    if (path.empty() || !FileExists(path.c_str()))
      return Refuse(kArrivalSoundPathId, "Invalid file");
    if (!IsAiffOrWavFile(path.c_str()))
      return Refuse(kArrivalSoundPathId, "This file type is not supported");
  }
  WriteText("playsnd", playSound ? "1" : "0");
  WriteText("playsndwav", path.c_str());
  WriteText("notifyTime", IsButtonChecked(this, kArrivalBubbleId) ? "1" : "0");
  WriteText("ArrivedDictSelect", IsButtonChecked(this, kArrivalSelectId) ? "1" : "0");
  return true;
}
