/*
 * Shows the stored playback settings in the controls of a preferences page and writes them back
 * when the user accepts. OnInit brings stored values into the range a control can show, UpdateUI
 * greys out what the current choices make irrelevant, and CanOK checks and stores in a fixed
 * order. The number fields are described by a small table, so that loading, checking and writing
 * use the same setting names and messages. CanOK stops at the first bad value without undoing what
 * it has stored before. The sound chooser only fills in the path field; the path itself is checked
 * and stored by CanOK.
 */
#include "app/preferences/playback_page.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/mainwindow/common/display_settings.h"
#include "app/mainwindow/common/file_types.h"
#include "app/mainwindow/player/dictation_player.h"
#include "audio/playback/sound_devices.h"
#include "core/files/app_folders.h"
#include "core/files/file_system.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/panels/file_panels.h"
#include "gui/window/window_content_view.h"

namespace {

constexpr int kDeviceId = 16601;
constexpr int kVolumeId = 16603;
constexpr int kCompressionId = 16606;
constexpr int kHighPassId = 16608;
constexpr int kSlowSpeedId = 16610;
constexpr int kFastSpeedId = 16613;
constexpr int kBackStepId = 16616;
constexpr int kModeId = 16620;
constexpr int kRewindStepId = 16629;
constexpr int kRewindSpeedId = 16631;
constexpr int kRewindSpeedMaxId = 16633;
constexpr int kForwardStepId = 16637;
constexpr int kForwardSpeedId = 16639;
constexpr int kForwardSpeedMaxId = 16641;
constexpr int kPlaySoundId = 16645;
constexpr int kSoundPathId = 16646;
constexpr int kEndSoundBrowseId = 16647;
// Sent by the mode pull-down when its selection changes.
constexpr uint32_t kModeChangedCommand = 1190;

// Both the row in the mode pull-down and the value stored in "rwdfwdmode", so the order of
// kModeItems must not change.
constexpr int kIncreasingSpeed = 0;

constexpr char kInvalidSpeed[] = "Invalid speed";
constexpr char kInvalidStep[] = "Invalid step";

// An up-down of the page: its setting, range, step, default and refusal message.
struct NumberSetting {
  // The up-down's own id. Its text field has the next number, for example 16613 and 16614, so that
  // number has to stay free for it.
  int id;
  const char* name;
  int minimum;
  int maximum;
  // The increment handed to the up-down along with its range.
  int step;
  // Used only when the settings hold no value; a stored value out of range is brought to the
  // nearest limit instead, so a slow speed of 10 shows as 25.
  int defaultValue;
  const char* message;
};

constexpr NumberSetting kSlowSpeed{kSlowSpeedId, "slowspeed", 25, 100, 1, 50, kInvalidSpeed};
constexpr NumberSetting kFastSpeed{kFastSpeedId, "fastspeed", 100, 300, 1, 150, kInvalidSpeed};
constexpr NumberSetting kBackStep{kBackStepId, "backstep", 0, 60000, 1, 1000, "Invalid back-step"};
// Rewind and fast forward, in the order they are checked and written.
constexpr NumberSetting kWindSettings[] = {
    {kRewindStepId, "rwdstep", 0, 60000, 5, 500, kInvalidStep},
    {kRewindSpeedId, "rwdspeed", 0, 1000, 1, 150, kInvalidSpeed},
    {kRewindSpeedMaxId, "rwdspeedmax", 0, 1000, 1, 800, kInvalidSpeed},
    {kForwardStepId, "fwdstep", 0, 60000, 5, 500, kInvalidStep},
    {kForwardSpeedId, "fwdspeed", 0, 1000, 1, 150, kInvalidSpeed},
    {kForwardSpeedMaxId, "fwdspeedmax", 0, 1000, 1, 800, kInvalidSpeed},
};

// The row number is what gets stored, so reordering these would change the meaning of settings
// already saved. The null pointer ends the list.
constexpr const char* kCompressionItems[] = {"None", "Weak", "Medium", "Strong", nullptr};
constexpr const char* kHighPassItems[] = {"None", "High bass 500 Hz ", "Low bass 1000 Hz",
                                          "Sharp 1500 Hz", nullptr};
constexpr const char* kModeItems[] = {"Increasing speed", "Constant speed", nullptr};

// One label and its control in the "Playback" group; controls start at column 340.
constexpr int kLabelX = 30;
constexpr int kControlX = 340;
constexpr int kControlWidth = 310;

}  // namespace

void PlaybackPage::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateGroupBox(window, 16600, "Playback", 0, 18, 14, 648, 252);
  AddPageLabel(window, 16602, "Sound device:", kLabelX, 40, 300);
  CreatePullDownList(window, kDeviceId, kControlX, 38, kControlWidth, 24);
  AddPageLabel(window, 16604, "Volume level:", kLabelX, 72, 300);
  AddVolumeSlider(window, kVolumeId);
  // The slider is created without a position, so its frame is set afterwards to line up with the
  // other controls.
  if (appkit::View* volume = ::GetControlView(window, kVolumeId))
    volume->SetFrame(gfx::Rect(kControlX, 70, kControlWidth, 24));
  AddPageLabel(window, 16607, "Volume auto-adjust (range compression):", kLabelX, 104, 300);
  CreatePullDownList(window, kCompressionId, kControlX, 102, kControlWidth, 24);
  AddPageLabel(window, 16609, "Clarity low frequency cutoff method:", kLabelX, 136, 300);
  CreatePullDownList(window, kHighPassId, kControlX, 134, kControlWidth, 24);
  AddPageLabel(window, 16612, "Default slow playback speed (%):", kLabelX, 168, 300);
  CreateUpDownInput(window, kSlowSpeedId, LEditFlags{}, kControlX, 168, 120);
  AddPageLabel(window, 16615, "Default fast playback speed (%):", kLabelX, 198, 300);
  CreateUpDownInput(window, kFastSpeedId, LEditFlags{}, kControlX, 198, 120);
  AddPageLabel(window, 16618, "Auto backstep on stop (ms):", kLabelX, 228, 300);
  CreateUpDownInput(window, kBackStepId, LEditFlags{}, kControlX, 228, 120);

  CreateGroupBox(window, 16619, "Rewind and fast forward", 0, 18, 276, 648, 143);
  AddPageLabel(window, 16621, "Mode:", kLabelX, 302, 100);
  CreatePullDownList(window, kModeId, 150, 300, 250, 24);
  AddPageLabel(window, 16624, "Step (ms)", 150, 334, 130);
  AddPageLabel(window, 16625, "Speed (%)", 300, 334, 130);
  AddPageLabel(window, 16626, "to (%)", 450, 334, 130);
  AddPageLabel(window, 16628, "Rewind:", kLabelX, 358, 110);
  AddPageLabel(window, 16636, "Forward:", kLabelX, 386, 110);
  // Lays the table out as two rows of three: step, speed, maximum. Entry 4, the forward speed,
  // falls in column 1 and row 1, at x 300 and y 386. Reordering kWindSettings would therefore move
  // fields under the wrong headings as well as change the order of checking.
  for (int i = 0; i < 6; ++i)
    CreateUpDownInput(window, kWindSettings[i].id, LEditFlags{}, 150 + (i % 3) * 150,
                      358 + (i / 3) * 28, 120);

  CreateGroupBox(window, 16643, "When a dictation finishes playing", 0, 18, 429, 648, 68);
  AddPageCheckBox(window, kPlaySoundId, "Play a sound", kLabelX, 455, 120);
  CreateTextInput(window, kSoundPathId, LEditFlags{}, 160, 455, 440);
  CreatePushButton(window, kEndSoundBrowseId, "...", 610, 455, 44, 21);
}

void PlaybackPage::OnInit() {
  AttachVolumeSlider(&volume_, this, kVolumeId);
  // The range is set before the value below, which is clamped to the same limits.
  SetTrackBarRange(this, kVolumeId, -127, 127);

  // Filled before the selection is made, because the search result below is used as a row number
  // in this pull-down.
  FillPlaybackDevicePullDown(this, kDeviceId);
  char device[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kPreferencesSection, "PlayDevice", "", device);
  // The player's own name for the default device is not what the pull-down shows, so it is
  // exchanged for the displayed title before the search. CanOK later stores the displayed title.
  if (std::strcmp(device, DictationPlayer::kDefaultDeviceSetting) == 0)
    std::strcpy(device, kDefaultPlaybackDeviceName);
  ::SelectPullDownItem(this, kDeviceId, device[0] ? FindAudioOutputDevice(device) : 0);

  SetTrackBarValue(this, kVolumeId, std::clamp(ReadInt("soundoutvolume", 0), -127, 127));
  AddPullDownItems(this, kCompressionId, kCompressionItems);
  // An unknown strength falls back to row 1, "Weak", rather than to the nearest end: 7 gives 1,
  // not 3. The cut-off below is clamped instead, so there 7 would give 3.
  const int compression = ReadInt("RangeCompressStrength", 1);
  ::SelectPullDownItem(this, kCompressionId, compression >= 0 && compression < 4 ? compression : 1);
  AddPullDownItems(this, kHighPassId, kHighPassItems);
  ::SelectPullDownItem(this, kHighPassId, std::clamp(ReadInt("highpass", 0), 0, 3));

  for (const NumberSetting* s : {&kSlowSpeed, &kFastSpeed, &kBackStep})
    LoadUpDown(s->id, s->minimum, s->maximum, s->step, ReadInt(s->name, s->defaultValue));
  AddPullDownItems(this, kModeId, kModeItems);
  // Lets OnCommand hear of a new mode, so that the maximum speeds are enabled or disabled straight
  // away.
  SetPullDownCommand(this, kModeId, kModeChangedCommand);
  // Anything but 1 counts as increasing speed, so a stored 2 is shown as row 0 and written back as
  // 0.
  const int mode = ReadInt("rwdfwdmode", kIncreasingSpeed);
  ::SelectPullDownItem(this, kModeId, mode == 1 ? 1 : kIncreasingSpeed);
  for (const NumberSetting& s : kWindSettings)
    LoadUpDown(s.id, s.minimum, s.maximum, s.step, ReadInt(s.name, s.defaultValue));

  SetButtonCheck(this, kPlaySoundId, ReadFlag("DictationEndplaysnd"));
  char path[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kPreferencesSection, "DictationEndplaysndwav", "", path);
  SetControlText(this, kSoundPathId, path);
}

void PlaybackPage::UpdateUI() {
  const bool increasing = ::GetPullDownSelection(this, kModeId) == kIncreasingSpeed;
  // Each up-down is two controls with neighbouring ids, and both have to be switched together. A
  // constant speed has no maximum to reach, so these fields apply only in the increasing mode.
  for (int id :
       {kRewindSpeedMaxId, kRewindSpeedMaxId + 1, kForwardSpeedMaxId, kForwardSpeedMaxId + 1})
    EnableControl(this, id, increasing);
  const bool playSound = IsButtonChecked(this, kPlaySoundId);
  EnableControl(this, kSoundPathId, playSound);
  EnableControl(this, kEndSoundBrowseId, playSound);
}

void PlaybackPage::OnCommand(uint32_t command, uint64_t extraDetail) {
  if (command == kEndSoundBrowseId) {
    ChooseEndSound();
    return;
  }
  // Handled completely here; other commands, including that of the play-sound box, go to the base
  // class.
  if (command == kModeChangedCommand) {
    UpdateUI();
    return;
  }
  PreferencesPage::OnCommand(command, extraDetail);
}

void PlaybackPage::ChooseEndSound() {
  char folder[kPathSize] = {};
  // Supplies the stored folder, with the music folder's function passed for the fallback.
  ReadChooserFolder("DictationEndSoundDir", &GetMusicFolderPath, folder);
  char path[kPathSize] = {};
  if (!OpenSingleFilePanel(GetView(), path, "Locate Audio File", folder, "Aiff Files\0*.aiff\0\0",
                           nullptr, nullptr, nullptr))
    return;
  // Stored right away and so kept even if the sheet is cancelled, unlike the path, which only goes
  // into the field until OK. A cancelled panel changes neither.
  WriteText("DictationEndSoundDir", folder);
  SetControlText(this, kSoundPathId, path);
}

bool PlaybackPage::CanOK() {
  // 1. Device, volume, range compression.
  char device[260];
  // The device is stored by its title and not by its row, since row numbers may shift as devices
  // come and go.
  GetPullDownItemTitle(this, kDeviceId, ::GetPullDownSelection(this, kDeviceId), device);
  WriteText("PlayDevice", device);
  WriteInt("soundoutvolume", GetTrackBarValue(this, kVolumeId));
  SetRangeCompressStrengthSetting(::GetPullDownSelection(this, kCompressionId));
  // 2. The two speeds, 3. the clarity cut-off.
  int value = 0;
  // With a fast speed of 400 the refusal comes in the second round, when the device, volume,
  // compression and slow speed are already stored but the cut-off is not.
  for (const NumberSetting* s : {&kSlowSpeed, &kFastSpeed}) {
    if (!CheckNumberField(s->id, s->message, &value))
      return false;
    WriteInt(s->name, value);
  }
  WriteInt("highpass", ::GetPullDownSelection(this, kHighPassId));
  // 4. Back-step.
  if (!CheckNumberField(kBackStep.id, kBackStep.message, &value))
    return false;
  // Keeps a negative back-step out of the settings whatever the field check lets through.
  WriteInt(kBackStep.name, value < 0 ? 0 : value);
  // 5. Winding mode; in increasing speed the maximum speeds must reach the starting ones.
  const int mode = ::GetPullDownSelection(this, kModeId);
  // With no row selected the mode is neither 0 nor 1, and the stored mode is left as it was.
  if (mode == 0 || mode == 1)
    WriteInt("rwdfwdmode", mode);
  // Equal speeds pass: 150 to 150 is accepted, 150 to 100 is refused. Constant speed skips the
  // comparison, but the maximum fields are still checked on their own and stored below. The mode
  // has been written by now, so it stays changed after a refusal here.
  if (mode == kIncreasingSpeed) {
    constexpr char kSlowerMaximum[] = "Maximum speed cannot be slower than default speed";
    if (GetUpDownValue(this, kRewindSpeedMaxId) < GetUpDownValue(this, kRewindSpeedId))
      return Refuse(kRewindSpeedMaxId, kSlowerMaximum);
    if (GetUpDownValue(this, kForwardSpeedMaxId) < GetUpDownValue(this, kForwardSpeedId))
      return Refuse(kForwardSpeedMaxId, kSlowerMaximum);
  }
  // 6. Steps and speeds.
  for (const NumberSetting& s : kWindSettings) {
    if (!CheckNumberField(s.id, s.message, &value))
      return false;
    WriteInt(s.name, value);
  }
  // 7. The end sound.
  const bool playSound = IsButtonChecked(this, kPlaySoundId);
  std::string path;
  GetTextInputText(this, kSoundPathId, &path);
  // The path matters only while the box is ticked, so an empty or outdated one does not block OK
  // otherwise. Existence is tested first, so a missing file gives "Invalid file" whatever its
  // type.
  if (playSound) {
    if (path.empty() || !FileExists(path.c_str()))
      return Refuse(kSoundPathId, "Invalid file");
    // Accepts WAV as well as AIFF, so a WAV path typed into the field passes although the
    // chooser's filter lists only .aiff.
    if (!IsAiffOrWavFile(path.c_str()))
      return Refuse(kSoundPathId, "This file type is not supported");
  }
  WriteText("DictationEndplaysnd", playSound ? "1" : "0");
  // Written with the box cleared too, so the path is still there when the sound is switched on
  // again.
  WriteText("DictationEndplaysndwav", path.c_str());
  return true;
}
