/*
 * Records a dictation from a sound input, into which a portable recorder is played, in a modeless
 * window. The constructor makes the record, OpenModeless shows the window, and OnInit loads the
 * settings into the controls and starts the recorder, whose callbacks then drive the status text,
 * length and level meter. StartRecording and Done read the controls, so the window has to exist
 * when they run. The main window hears of the record when recording first begins and of its
 * completion in Done, both through Post. Before each stop the recorder's target is turned away
 * from the dialog.
 */
#include "app/transfer/dock_record_dialog.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/mainwindow/dialog/main_dialog.h"
#include "app/preferences/preferences_page.h"
#include "audio/codecs/speed_change_sink.h"
#include "audio/codecs/wav_writers.h"
#include "audio/playback/sound_devices.h"
#include "core/log/log.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "core/system/open_url.h"
#include "core/threads/queued_notify_data_handler.h"
#include "dictation/record/record_files.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/paint/paint_control_view.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/runloop/run_loop.h"

namespace {

constexpr char kDockRecordHelpTopic[] = "dock";
constexpr char kRecordSettingsSection[] = "Settings";
// The same section that the dock options dialog uses; HighSpeed and HighSpeedPercent are not among
// the keys it writes.
constexpr char kHighSpeedSection[] = "Dock";

// Controls.
constexpr int kRecordingGroupId = 101;
constexpr int kDeviceListId = 102;
constexpr int kDeviceLabelId = 103;
constexpr int kChannelListId = 104;
constexpr int kChannelLabelId = 105;
constexpr int kSoundSettingsId = 109;
constexpr int kVolumeSliderId = 110;
constexpr int kVolumeLabelId = 111;
constexpr int kUseActivationId = 112;
constexpr int kActivationLevelId = 113;
constexpr int kActivationLabelId = 114;
constexpr int kHighSpeedId = 116;
constexpr int kSpeedPercentId = 117;
constexpr int kSpeedLabelId = 118;
constexpr int kLevelMeterId = 122;
constexpr int kRecordedLengthId = 123;
constexpr int kStatusTextId = 124;
constexpr int kRestartId = 125;
// The device and channel lists report a new choice with these commands.
constexpr uint32_t kDeviceChosenCommand = 130;
constexpr uint32_t kChannelChosenCommand = 131;
constexpr uint32_t kVolumeMovedCommand = 132;

// The recording.
constexpr int32_t kDockRecordRateHz = 11025;
// One channel of 16 bits at 11025 samples a second makes 22050 bytes a second, so four hours come
// to 317,520,000 bytes of samples.
constexpr uint8_t kDockRecordChannels = 1;
constexpr int32_t kDockRecordBits = 16;
constexpr int64_t kDockMaximumMs = 14400000;  // four hours
// Handed to the recorder. It is separate from kAutoDoneSilenceMs, which OnRecordLevels measures
// itself to end the transfer.
constexpr int64_t kDockSilenceHoldMs = 3000;
// The start threshold that records at once.
constexpr signed char kNoActivation = static_cast<signed char>(129);
// The starting value for the loudest channel in OnRecordLevels, and the result when there are no
// channels.
constexpr signed char kNoInputLevel = -127;
constexpr uint32_t kDockRecordNumberModulus = 10000;

// Controls' ranges.
constexpr int kVolumeLowestDb = -40;
constexpr int kVolumeHighestDb = 20;
constexpr int kActivationLowestDb = -60;
constexpr int kActivationHighestDb = 0;
constexpr int kDefaultActivationDb = -15;
constexpr int kSpeedLowestPercent = 100;
constexpr int kSpeedHighestPercent = 500;
constexpr int kSpeedStepPercent = 50;
constexpr int kDefaultSpeedPercent = 200;

constexpr char kConnectText[] =
    "Please connect your portable recorder to your computer and press the play button on your "
    "portable recorder.";
constexpr char kCannotStartText[] =
    "Unable to start transfer.\nThis may be because the correct sound card has not been selected "
    "or is being used.";
constexpr char kRecordingText[] = "Recording dictation.\nWhen complete please click Done.";
constexpr char kRestartToApplyText[] =
    "Recording dictation.\nClick Restart to apply changes and start recording again.\nWhen "
    "complete please click Done.";

// A missing or empty value gives the default. Otherwise everything but "0" counts as on.
bool SettingOn(const char* section, const char* name, bool byDefault) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(section, name, "", value);
  if (!value[0])
    return byDefault;
  return std::strcmp(value, "0") != 0;
}

void WriteSettingInt(const char* section, const char* name, int value) {
  // Holds the longest int, -2147483648, which takes 11 characters and the closing zero.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  SettingsRegistry::SetUserString(section, name, text);
}

// h:mm:ss of a length in milliseconds.
void FormatLength(int64_t ms, char (&out)[32]) {
  // Negative lengths count as zero and part seconds are dropped: 3725999 ms is 3725 s, shown as
  // 1:02:05.
  const int64_t seconds = std::max<int64_t>(ms, 0) / 1000;
  // The hours are not held to one digit, as four hours recorded at 500 percent would show as
  // 20:00:00.
  std::snprintf(out, sizeof out, "%" PRId64 ":%02d:%02d", seconds / 3600,
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}

}  // namespace

// The record is made here, before there is a window, because the audio file is later placed beside
// it. If that fails the object still exists, and an empty record.path is what the other methods
// test for.
DockRecordDialog::DockRecordDialog(LWindow* owner, LQueuedNotifyDataHandler* const* port)
    : owner_(owner), port_(port) {
  helpTopic = kDockRecordHelpTopic;
  if (!record.Create()) {
    Log::Printf("Dock (Audio Cable): no dictation record could be made");
    return;
  }
  char number[IniFile::kValueSize] = {};
  record.GetString(Dictation::kFileSection, "number", "0", number);
  char name[32];
  // The record number modulo 10000 makes the name, without leading zeros: 123456 gives "Dock 3456"
  // and 120005 gives "Dock 5". Text without a number counts as 0.
  std::snprintf(
      name, sizeof name, "Dock %u",
      static_cast<unsigned>(std::strtoull(number, nullptr, 10) % kDockRecordNumberModulus));
  record.WriteString(Dictation::kFileSection, "name", name);
  record.WriteString(Dictation::kFileSection, "sendername", "Dock");
  record.Save();
}

DockRecordDialog::~DockRecordDialog() {
  if (GetView())
    Destroy();  // while this object's OnDestroy still runs
  // Callbacks from Stop then go to the recorder itself and not to a dialog that is being
  // destroyed. OnDestroy does the same, but it has not run if the window was never made.
  recorder.target = &recorder;
  recorder.Stop();
  KillAll();
}

// Gives false when there is no record to write to, or when the window is not open after being
// shown.
bool DockRecordDialog::OpenModeless(const char* caption, int width, int height) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!*record.path)
    return false;
  LDialogGenData data;
  data.Set(caption, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
           &DockRecordDialog::CreateControls, 1);
  isPanel = true;  // a tool window: it never becomes the main window
  CreateFromTemplate(owner_ ? owner_->GetView() : nullptr, data);
  if (!ShowAsChild(owner_, 1, true) || !IsOpen())
    return false;
  // OnDestroy posts the same code, and neither message says whether the window opened or closed,
  // so the receiver has to find that out itself.
  Post(kDockStateMessage, false);  // the Dock button shows pressed while the window is open
  return true;
}

void DockRecordDialog::Close() {
  // A window that is already gone is left alone, so a second call does nothing.
  if (IsAlive())
    LTemplateDialogWindow::Close();
}

bool DockRecordDialog::IsOpen() const {
  return IsAlive();
}

void DockRecordDialog::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t withHelp) {
  CreateGroupBox(window, kRecordingGroupId, "Recording", 0, 18, 14, 524, 300);
  const LStaticTextFormat label;
  CreateStaticText(window, kDeviceLabelId, "Sound record device:", label, 30, 40, 170, 21);
  CreatePullDownList(window, kDeviceListId, 206, 38, 324, 24);
  CreateStaticText(window, kChannelLabelId, "Audio input channel:", label, 30, 72, 170, 21);
  CreatePullDownList(window, kChannelListId, 206, 70, 324, 24);
  CreateStaticText(window, kVolumeLabelId, "Record volume level:", label, 30, 104, 170, 21);
  // AddTrackBar takes no position, so the slider is placed by the call after it.
  AddTrackBar(window, kVolumeSliderId, LTrackBarFlags{});
  MoveControl(window, kVolumeSliderId, 206, 102, 324, 24);
  // Lies exactly over the slider; ShowVolumeOrSettingsButton shows one of the two.
  CreatePushButton(window, kSoundSettingsId, "Open System Sound Settings", 206, 102, 324, 24);
  AddPageCheckBox(window, kUseActivationId, "Use audio level activated recording start and stop",
                  30, 138, 500);
  CreateStaticText(window, kActivationLabelId, "Activate level:", label, 54, 166, 146, 21);
  CreateUpDownInput(window, kActivationLevelId, LEditFlags{}, 206, 164, 100);
  AddPageCheckBox(window, kHighSpeedId, "Transfer at high speed", 30, 198, 500);
  CreateStaticText(window, kSpeedLabelId, "Speed (%):", label, 54, 226, 146, 21);
  CreateUpDownInput(window, kSpeedPercentId, LEditFlags{}, 206, 224, 100);
  LWindow::CreatePaintControlView(window, kLevelMeterId, 30, 262, 400, 20,
                                  LPaintControlViewOptions{});
  CreateStaticText(window, kRecordedLengthId, "0:00:00", label, 440, 262, 90, 21);
  CreateStaticText(window, kStatusTextId, "", label, 18, 324, 524, 84);
  if (withHelp)
    CreateHelpButton(window, 18, 424);
  CreatePushButton(window, kRestartId, "Restart", 328, 424, 100, 21);
  CreateOkButton(window, 442, 424, 100, "Done");
}

// The order matters: lists, boxes and values are filled from the settings before StartRecording,
// which reads the controls and not the settings.
void DockRecordDialog::OnInit() {
  APPKIT_CHECK_MAIN_THREAD();
  levelMeter.Attach(this, kLevelMeterId);
  levelMeter.SetLevels(LDBDisplayHorizontal::Levels{});

  char deviceText[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kRecordSettingsSection, "DockRecord", "", deviceText);
  const int channel = SettingsRegistry::GetUserInt(kRecordSettingsSection, "DockRecordChannel", 0);
  LSoundRecordDevice device = NormalizeRecordDevice(ResolveRecordDevice(deviceText, channel));
  // When the saved choice gives no device index, the system's default input is taken if there is
  // one.
  if (device.deviceIndex < 0) {
    int32_t index = -1;
    char identifier[260] = {};
    if (GetDefaultAudioInputDevice(&index, identifier))
      device.deviceIndex = index;
  }
  FillInputDeviceLists(*this, kDeviceListId, kChannelListId, device);
  SetPullDownCommand(this, kDeviceListId, kDeviceChosenCommand);
  SetPullDownCommand(this, kChannelListId, kChannelChosenCommand);

  SetTrackBarRange(this, kVolumeSliderId, kVolumeLowestDb, kVolumeHighestDb);
  // The stored volume may lie outside the slider's range: 35 becomes 20 and -90 becomes -40.
  SetTrackBarValue(
      this, kVolumeSliderId,
      std::clamp(SettingsRegistry::GetUserInt(kRecordSettingsSection, "dockrecordvolume", 0),
                 kVolumeLowestDb, kVolumeHighestDb));
  SetTrackBarCommand(this, kVolumeSliderId, kVolumeMovedCommand);
  ShowVolumeOrSettingsButton();

  SetButtonCheck(this, kUseActivationId,
                 SettingOn(kRecordSettingsSection, "dockuseactivate", true));
  SetUpDownRange(this, kActivationLevelId, kActivationLowestDb, kActivationHighestDb, 1);
  SetUpDownValue(
      this, kActivationLevelId,
      SettingsRegistry::GetUserInt(kRecordSettingsSection, "dockactivate", kDefaultActivationDb));
  // Read back from the control rather than from the setting, so that the meter's threshold matches
  // the value on show.
  levelMeter.SetThreshold(static_cast<signed char>(GetUpDownValue(this, kActivationLevelId)));
  SetButtonCheck(this, kHighSpeedId, SettingOn(kHighSpeedSection, "HighSpeed", false));
  SetUpDownRange(this, kSpeedPercentId, kSpeedLowestPercent, kSpeedHighestPercent,
                 kSpeedStepPercent);
  SetUpDownValue(
      this, kSpeedPercentId,
      SettingsRegistry::GetUserInt(kHighSpeedSection, "HighSpeedPercent", kDefaultSpeedPercent));
  recorder.target = this;
  (void)StartRecording();
  // Runs whether or not the start worked; Restart stays disabled until OnRecording has set begun.
  UpdateUI();
}

void DockRecordDialog::OnDestroy() {
  // The recorder is stopped with its callbacks turned away, since they would write to the controls
  // of a window that is going.
  recorder.target = &recorder;
  recorder.Stop();
  KillAll();
  levelMeter.Detach();
  Post(kDockStateMessage, false);
  LTemplateDialogWindow::OnDestroy();
}

void DockRecordDialog::UpdateUI() {
  const bool activation = IsButtonChecked(this, kUseActivationId);
  for (int id : {kActivationLevelId, kActivationLabelId})
    EnableControl(this, id, activation);
  const bool highSpeed = IsButtonChecked(this, kHighSpeedId);
  for (int id : {kSpeedPercentId, kSpeedLabelId})
    EnableControl(this, id, highSpeed);
  // Before recording begins, a changed setting restarts the recorder by itself through
  // SettingChanged, so the button is needed only afterwards.
  EnableControl(this, kRestartId, begun);
  LTemplateDialogWindow::UpdateUI();
}

void DockRecordDialog::OnCommand(uint32_t command, uint64_t extraDetail) {
  switch (command) {
    case kDeviceChosenCommand:
      // The channels belong to the device, so their list is rebuilt before the selected channel is
      // read again.
      FillInputChannelList(*this, kDeviceListId, kChannelListId);
      ShowVolumeOrSettingsButton();
      SettingChanged();
      break;
    case kChannelChosenCommand:
    case kUseActivationId:
    case kHighSpeedId:
      SettingChanged();
      break;
    case kActivationLevelId:
    case kActivationLevelId + 1:
      levelMeter.SetThreshold(static_cast<signed char>(GetUpDownValue(this, kActivationLevelId)));
      SettingChanged();
      break;
    case kSpeedPercentId:
    case kSpeedPercentId + 1:
      SettingChanged();
      break;
    case kVolumeMovedCommand: {
      char uid[260];
      int32_t channel = 0;
      SelectedDevice(uid, &channel);
      // The gain is set on the input device itself, so the recorder goes on without a restart.
      SetInputGain(NormalizeRecordDevice(ResolveRecordDevice(uid, channel)),
                   static_cast<signed char>(GetTrackBarValue(this, kVolumeSliderId)));
      break;
    }
    case kSoundSettingsId:
      if (!OpenSoundPreferences())
        Log::Printf("Dock (Audio Cable): no sound settings command could be started");
      break;
    case kRestartId:
      (void)StartRecording();
      break;
    default:
      LTemplateDialogWindow::OnCommand(command, extraDetail);
      // Commands such as OK take this way and may close the window, so nothing of it is touched
      // afterwards.
      return;
  }
  if (IsAlive())
    UpdateUI();
}

// Never refuses: Done saves, and the window may then close. The automatic end after silence comes
// through here too, because it posts the same OK command.
bool DockRecordDialog::CanOK() {
  Done();
  return true;
}

void DockRecordDialog::Done() {
  // A second call must not post the completion again or delete the files again.
  if (done_)
    return;
  done_ = true;
  // The recorder stops before the record is marked with loadcomplete, so the mark is not set while
  // audio is still coming in.
  recorder.target = &recorder;
  recorder.Stop();
  KillAll();
  char uid[260];
  int32_t channel = 0;
  // The choices are saved from the controls even when nothing was recorded, so they return the
  // next time.
  SelectedDevice(uid, &channel);
  SettingsRegistry::SetUserString(kRecordSettingsSection, "DockRecord", uid);
  WriteSettingInt(kRecordSettingsSection, "DockRecordChannel", channel);
  WriteSettingInt(kRecordSettingsSection, "dockrecordvolume",
                  GetTrackBarValue(this, kVolumeSliderId));
  SettingsRegistry::SetUserString(kRecordSettingsSection, "dockuseactivate",
                                  IsButtonChecked(this, kUseActivationId) ? "1" : "0");
  WriteSettingInt(kRecordSettingsSection, "dockactivate", GetUpDownValue(this, kActivationLevelId));
  SettingsRegistry::SetUserString(kHighSpeedSection, "HighSpeed",
                                  IsButtonChecked(this, kHighSpeedId) ? "1" : "0");
  WriteSettingInt(kHighSpeedSection, "HighSpeedPercent", GetUpDownValue(this, kSpeedPercentId));
  if (!*record.path)
    return;
  record.WriteString(Dictation::kFileSection, "loadcomplete", "true");
  record.Save();
  // toldMainWindow is set when recording first begins. With it, the main window already has the
  // record and is told that it is complete. Without it nothing was recorded and the main window
  // was never told of the record, so its files are removed.
  if (toldMainWindow)
    Post(kDictationCompleteMessage, true);
  else
    record.DeleteFiles();
}

void DockRecordDialog::OnTimer(int32_t id) {
  if (id != kRestartTimerId || !IsAlive())
    return;
  // The timer ends at its first tick, so that it does not go on restarting the recorder.
  KillTimer(kRestartTimerId);
  // If recording began during the delay it goes on; StartRecording would stop it and open a new
  // writer on the same audio path.
  if (recorder.state.load() != LSoundRecorder::kRecording)
    (void)StartRecording();
}

// Serves the first start, the delayed restart and the Restart button. It stops what is running,
// opens a writer on the audio path beside the record and starts the recorder with the values now
// in the controls. False means that the status text shows the failure.
bool DockRecordDialog::StartRecording() {
  recorder.target = &recorder;
  // Stopped while the target is turned away, so the end of the old run does not reach
  // OnRecordStopped. The dialog becomes the target again before the new start.
  recorder.Stop();
  recorder.target = this;
  char uid[260];
  int32_t channel = 0;
  SelectedDevice(uid, &channel);
  char wavPath[kPathSize];
  bool started = false;
  if (*record.path && RecordSiblingPath(record.path, kAudioSuffix, wavPath)) {
    LSoundSink sink =
        CreateWavWriter(wavPath, kDockRecordRateHz, kDockRecordChannels, kDockRecordBits, 0);
    // Reset first, so that a restart without high speed does not keep the earlier factor.
    speedFactor = 1.0;
    if (IsButtonChecked(this, kHighSpeedId)) {
      const int percent = GetUpDownValue(this, kSpeedPercentId);
      CreateSpeedChangeSink(percent, sink);
      // 200 percent gives 2.0, which OnRecordedLength uses to show the length at normal speed.
      speedFactor = percent / 100.0;
    }
    // With activation off, kNoActivation takes the place of the chosen level: 129 becomes -127 as
    // a signed char, far below the -60 that the control can go down to.
    const LdB<signed char> threshold =
        IsButtonChecked(this, kUseActivationId)
            ? LdB<signed char>(static_cast<signed char>(GetUpDownValue(this, kActivationLevelId)))
            : LdB<signed char>(kNoActivation);
    // The sink is checked first, so the recorder is not started on a writer that has already
    // failed.
    started = !sink->HasError() &&
              recorder.Start(sink, uid, channel, kDockMaximumMs, threshold, kDockSilenceHoldMs, 0);
  }
  // A successful start still asks the user to press play; the text for a running recording comes
  // from OnRecording.
  SetStaticText(this, kStatusTextId, started ? kConnectText : kCannotStartText);
  return started;
}

void DockRecordDialog::OnRecording(int64_t) {
  // The record is announced once. A Restart brings OnRecording again, but the main window already
  // has the same record.
  if (!toldMainWindow) {
    Post(kNewDictationMessage, true);
    toldMainWindow = true;
  }
  SetStaticText(this, kStatusTextId, kRecordingText);
  // Silence is counted from here, so with activation on, a recording in which no level passes the
  // threshold still ends after kAutoDoneSilenceMs.
  lastSoundMs = runloop::Main().NowMs();
  begun = true;
  UpdateUI();
}

void DockRecordDialog::OnWaitingForLevel(int64_t) {
  UpdateUI();
}

void DockRecordDialog::OnRecordStopped(int64_t) {
  // 0 means that no silence is being timed, which keeps OnRecordLevels from ending the transfer
  // until a new recording or a loud enough level sets it again.
  lastSoundMs = 0;
  UpdateUI();
}

void DockRecordDialog::OnRecordedLength(LSoundTime* ms, int64_t) {
  char text[32];
  // Sound played in at a higher speed lasts longer at normal speed: 30000 ms at a factor of 2.0 is
  // shown as 0:01:00.
  FormatLength(static_cast<int64_t>(static_cast<double>(*ms) * speedFactor), text);
  SetStaticText(this, kRecordedLengthId, text);
}

void DockRecordDialog::OnRecordLevels(LDBMultiChannel<LdB<signed char> >* levels, int64_t) {
  levelMeter.SetLevels(*levels);
  // The loudest channel decides, so sound on one of two channels is enough.
  signed char level = kNoInputLevel;
  for (int c = 0; c < levels->count; ++c)
    level = std::max<signed char>(level, levels->levels[c]);
  const int64_t now = runloop::Main().NowMs();
  // Strictly above: with -15 set, -14 counts as sound and -15 as silence. The value is read from
  // the control each time, so a change counts from the next level on.
  if (level > GetUpDownValue(this, kActivationLevelId))
    lastSoundMs = now;
  // The first level this long after the last sound ends the recording; one that comes late
  // still does.
  if (IsButtonChecked(this, kUseActivationId) && lastSoundMs != 0 &&
      now - lastSoundMs >= kAutoDoneSilenceMs && IsAlive())
    PostCommandToWindow(this, kCommandOk);  // after the recorder's delivery
}

void DockRecordDialog::OnRecordError(uint32_t, int64_t) {}

void DockRecordDialog::Post(int code, bool withPath) {
  // Without a port there is nobody to tell, and the dialog works on without messages.
  if (!port_)
    return;
  // The length includes the closing zero, so the data is a complete C string.
  if (withPath)
    LQueuedNotifyDataHandler::PostData(port_, code, record.path, std::strlen(record.path) + 1);
  else
    LQueuedNotifyDataHandler::PostCode(port_, code);
}

// Reads the rows now selected in the two lists. The uid starts empty, so a failed lookup does not
// leave the buffer unset, and a negative channel row, as with nothing selected, becomes channel 0.
void DockRecordDialog::SelectedDevice(char (&uid)[260], int32_t* channel) {
  uid[0] = '\0';
  uint32_t id = 0;
  (void)GetAudioInputDevice(GetPullDownSelection(kDeviceListId), &id, uid, nullptr);
  *channel = std::max(0, GetPullDownSelection(kChannelListId));
}

bool DockRecordDialog::SelectedDeviceHasChannels() {
  return CountInputChannels(GetPullDownSelection(kDeviceListId)) > 0;
}

void DockRecordDialog::ShowVolumeOrSettingsButton() {
  // The slider is offered only for a device with input channels; otherwise the button for the
  // system's sound settings takes its place.
  const bool channels = SelectedDeviceHasChannels();
  ShowControl(this, kVolumeSliderId, channels);
  ShowControl(this, kSoundSettingsId, !channels);
}

void DockRecordDialog::SettingChanged() {
  // Until recording has begun nothing is lost by starting over, so the dialog does it by itself
  // after a short delay. Afterwards a restart would give up what has been recorded, so the user is
  // told to click Restart.
  if (!begun) {
    SetTimer(kRestartTimerId, kRestartDelayMs);
    return;
  }
  SetStaticText(this, kStatusTextId, kRestartToApplyText);
}

// The dialog returned has no window yet; OpenModeless makes it. Its messages go to the main
// window's thread target.
std::unique_ptr<DockAudioRecordDlg> MakeDockRecordDialog(LWindow* owner) {
  return std::make_unique<DockRecordDialog>(owner, MainDialog::ThreadMessageTarget());
}
