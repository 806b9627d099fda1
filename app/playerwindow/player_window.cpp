/*
 * Runs a sound player dialog: buttons, keys and the slider arrive as commands in OnCommand, which
 * calls the transport methods, and these set the player's source and position. While the sound
 * plays, the player reports back through the On... notifications, which move the time, slider,
 * waveform and meter. The position field joins the two directions: a pause or wind stores the
 * place there and the next start reads it. Playing, winding and scrubbing share one player, so
 * each stops it before handing it another source. StopPlayer marks such stops, which lets
 * OnStopped tell them from the sound's real end.
 */
#include "app/playerwindow/player_window.h"

#include "app/playerwindow/player_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "audio/effects/fast_speed_effect.h"
#include "audio/playback/sound_devices.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/window_services.h"
#include "gui/commands/command_ids.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/messages/message_box.h"
#include "gui/paint/paint_control_view.h"
#include "gui/placement/window_placement.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/view.h"
#include "platform/graphics/font.h"

namespace {

// The window's keys, searched first to last; the second and third Space rows only give the Play
// and Pause buttons' tips their key.
const LKeyToCommandMap kPlayerKeys[] = {
    {{' '}, PlayerWindow::kPlayPauseCommand},
    {{' '}, PlayerWindow::kPauseButtonId},
    {{' '}, PlayerWindow::kPlayButtonId},
    {{kKeyEscape}, PlayerWindow::kCloseCommand},
    {{VirtualKeyCode(appkit::kKeyLeftArrow)}, PlayerWindow::kRewindButtonId},
    {{VirtualKeyCode(appkit::kKeyRightArrow)}, PlayerWindow::kFastForwardButtonId},
    {{VirtualKeyCode(appkit::kKeyHome)}, PlayerWindow::kGoToStartButtonId},
    {{VirtualKeyCode(appkit::kKeyEnd)}, PlayerWindow::kGoToEndButtonId},
    {{kKeyCommandBit | 'W'}, PlayerWindow::kCloseCommand},
    {{VirtualKeyCode(appkit::kKeyReturn)}, PlayerWindow::kCloseCommand},
};

// Ties a button's control id to the image number that CreateControls gives it.
struct ButtonRecord {
  int id;
  int image;
};
const ButtonRecord kButtons[] = {
    {PlayerWindow::kPlayButtonId, 356},    {PlayerWindow::kPauseButtonId, 355},
    {PlayerWindow::kStopButtonId, 358},    {PlayerWindow::kGoToStartButtonId, 352},
    {PlayerWindow::kRewindButtonId, 357},  {PlayerWindow::kFastForwardButtonId, 353},
    {PlayerWindow::kGoToEndButtonId, 354},
};

// Where a control waits until the layout places it.
constexpr int kParkedY = -300;
constexpr int kParkedWidth = 500;

// The stored device text that stands for the default device.
constexpr char kOldDefaultDevice[] = "[Default Sound Out]";
// Playing within this much of the end starts from the beginning.
constexpr LSoundTime kRestartWithinMs = 500;
constexpr LSoundTime kLastSecondsMs = 3000;
// Going to the start within this much of the beginning goes to the previous track.
constexpr LSoundTime kPreviousTrackWithinMs = 999;
// Winding: start and end speeds, reached after this much output.
constexpr int64_t kWindRampMs = 8000;
constexpr double kRewindStart = -0.5, kRewindEnd = -7.0;
constexpr double kForwardStart = 1.5, kForwardEnd = 7.0;
// The time display's text is this much larger than the system font.
constexpr double kTimeFontScale = 1.5;

// The pointer is tested first because an empty source has no status to ask for.
bool Usable(const LSoundSource& sound) {
  return sound.Get() && sound.GetStatus() == kSourceUsable;
}

// One channel at the silence level: the meter's resting state, shown on opening and again when a
// sound has played to its end.
LDBDisplayHorizontal::Levels NoSignal() {
  LDBDisplayHorizontal::Levels levels;
  levels.count = 1;
  levels.levels[0] = static_cast<signed char>(PlayerVolumeScale::kSilenceDb);
  return levels;
}

}  // namespace

// Rounds to hundredths before splitting, so a carry runs through all the fields: 59999 ms becomes
// 6000 hundredths and shows as 0:01:00.00. Hours are not wrapped, and a negative time is split by
// its absolute value with the sign put in front.
void FormatPlayerTime(int64_t ms, char (&out)[260]) {
  const bool negative = ms < 0;
  const int64_t hundredths = (std::llabs(ms) + 5) / 10;
  const long long hours = hundredths / 360000;
  std::snprintf(out, sizeof out, "%s%lld:%.2d:%.2d.%.2d", negative ? "-" : "", hours,
                static_cast<int>(hundredths / 6000 % 60), static_cast<int>(hundredths / 100 % 60),
                static_cast<int>(hundredths % 100));
}

// Moves the running excerpt so that `frame` lies in its middle. When the output no longer runs,
// the excerpt is forgotten instead, and later calls return early until a new one is set.
void ExcerptPlayback::MoveTo(int64_t frame) {
  APPKIT_CHECK_MAIN_THREAD();
  if (player->output.flags.load() == 0) {
    active = false;
    excerpt = nullptr;
    return;
  }
  if (!active || !excerpt)
    return;
  // The fill thread reads the excerpt under the player's lock: the move is one edit under it.
  std::optional<LWindowSoundPlayer::ChainEdit> edit;
  // The edit is taken only when the chain is not locked already, so the lock is not requested a
  // second time.
  if (!player->IsChainLocked())
    edit.emplace(*player);
  // With a length of 400, frame 1000 gives a start of 800, while frame 100 is held at 0 instead of
  // starting before the sound.
  const int64_t start = std::max<int64_t>(frame - excerpt->length / 2, 0);
  excerpt->start = start;
  // The fades belong to the excerpt's old place, so both are worked out again: the fade-out ends
  // exactly at the new end, and the fade-in applies only if the read position lies within the
  // first fadeLength frames.
  excerpt->fadeOutStart = start + excerpt->length - excerpt->fadeLength;
  if (excerpt->Input().Get())
    excerpt->Input()->Seek(start);
  excerpt->inFadeIn = excerpt->GetPosition() < start + excerpt->fadeLength;
  (void)player->DiscardBuffered(true);
}

// A null request is allowed and gives a window without a waveform.
PlayerWindow::PlayerWindow(PlayerWindowRequest* windowRequest) : request(windowRequest) {
  player.target = this;
  hasWaveform = windowRequest && !(windowRequest->options & PlayerWindowRequest::kNoWaveform);
}

// The player's target is turned back to the player itself before the stop, so that the stop is not
// reported to a window that is being destroyed. OnDestroy does the same, but the window may be
// deleted without it.
PlayerWindow::~PlayerWindow() {
  KillAll();
  waveDisplay.StopThread();
  player.target = &player;
  player.Stop();
}

// Windows with and without a waveform keep separate placements, since their useful sizes differ;
// OnDestroy saves under the same name.
const char* PlayerWindow::PlacementName() const {
  return hasWaveform ? kPlacementName : kNoWavePlacementName;
}

// --- Set-up and close.

void PlayerWindow::OnInit() {
  // Without a request there is no sound either, and StartPlayback returns at once because
  // playedSource is not usable.
  if (request) {
    SetTitle(request->title);
    playedSource = request->GetSound();
    if (hasWaveform)
      waveSource = request->GetSound();
  }
  // The controls have to exist before the meter and the waveform are attached to them by id below.
  CreateControls();
  char text[260];
  FormatPlayerTime(0, text);
  timeDisplay.SetText(text);
  levelMeter.SetTransparent(this, kLevelMeterId);
  levelMeter.SetLevels(NoSignal());
  if (hasWaveform)
    waveDisplay.Attach(this, kWaveformId);

  // The scale is chosen before the stored volume is converted, because the same dB means different
  // levels: -64 is level 49 on the wide scale and 0 on the default one.
  if (request && (request->options & PlayerWindowRequest::kWideVolume)) {
    volumeScale = PlayerVolumeScale::Wide();
    SetTrackBarRange(this, kVolumeId, 0, 100);
  }
  // With nothing stored, 100 lies above the scale's maximum and is clamped to it, so the control
  // starts at the top.
  const int stored = SettingsRegistry::GetUserInt(kSettingsSection, kVolumeName, 100);
  SetTrackBarValue(this, kVolumeId, volumeScale.LevelFromStored(stored));

  FillDeviceList();
  char device[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kSettingsSection, kDeviceName, "", device);
  if (std::strcmp(device, kOldDefaultDevice) == 0)
    std::snprintf(device, sizeof device, "%s", kDefaultPlaybackDeviceName);
  // An empty name selects entry 0, the default device. The list was filled above, so the index has
  // an entry to select.
  const int32_t index = device[0] ? FindAudioOutputDevice(device) : 0;
  SelectPullDownItem(kDeviceListId, index);
  SetPullDownCommand(this, kDeviceListId, kDeviceSelectedCommand);

  player.target = this;
  player.cookie = 0;
  player.Stop();
  (void)player.SetDevice(LSoundPlayDevice{index, 0, 0});
  // The volume follows the device here, in the same order as in OnDeviceSelected.
  ApplyVolume();

  // A drag is reported in three parts: pressed holds back the display's updates of the slider,
  // moved seeks or scrubs, and released settles the final position.
  SetTrackBarRange(this, kPositionSliderId, 0, kSliderMaximum);
  SetTrackBarCommand(this, kPositionSliderId, kSliderMovedCommand);
  SetTrackBarReleaseCommand(this, kPositionSliderId, kSliderReleasedCommand);
  SetTrackBarThirdCommand(this, kPositionSliderId, kSliderPressedCommand);
  Register(this, 0);
  SetKeyHandler(&keyPart_, this);
  SetToolTips();
}

void PlayerWindow::CreateControls() {
  AddPullDownList(this, kDeviceListId);
  MoveControl(this, kDeviceListId, 0, kParkedY, kParkedWidth, 30);
  AddVolumeSlider(this, kVolumeId);
  LVolumeSliderHolder volume;
  AttachVolumeSlider(&volume, this, kVolumeId);
  MoveControl(this, kVolumeId, 0, kParkedY, kParkedWidth, 30);
  const LPaintControlViewOptions plain;
  // The paint views come before timeDisplay.Attach at the end, which needs the view with its id.
  for (int id : {kLevelMeterId, kWaveformId, kTimeDisplayId})
    CreatePaintControlView(this, id, 0, kParkedY, 10, 10, plain);
  AddTrackBar(this, kPositionSliderId, LTrackBarFlags{true});
  MoveControl(this, kPositionSliderId, 0, kParkedY, kParkedWidth, 20);
  for (const ButtonRecord& button : kButtons) {
    CreateCoolButton(this, button.id);
    SetButtonImage(this, button.id, button.image);
    SetButtonBorderOnHover(this, button.id, false);
  }
  // Winding lasts as long as the button is held, so these two buttons have a second command: their
  // own id starts the wind and the released command ends it.
  SetButtonCommands(this, kRewindButtonId, kRewindReleasedCommand, kRewindButtonId, false);
  SetButtonCommands(this, kFastForwardButtonId, kForwardReleasedCommand, kFastForwardButtonId,
                    false);

  timeDisplay.topColour = LGuiColorAlpha::FromBytes(255, 255, 255);
  timeDisplay.bottomColour = LGuiColorAlpha::FromBytes(255, 255, 255);
  timeDisplay.frameColour = LGuiColorAlpha::FromBytes(150, 150, 150);
  timeDisplay.font.font = gfx::Font::SystemFont(gfx::kSystemFontSize * kTimeFontScale);
  timeDisplay.Attach(this, kTimeDisplayId);
}

void PlayerWindow::FillDeviceList() {
  FillPlaybackDevicePullDown(this, kDeviceListId);
}

void PlayerWindow::SetToolTips() {
  const LButtonToolTipEntry tips[] = {
      {kDeviceListId, "Playback Device"},
      {kVolumeId, "Volume"},
      {kPlayButtonId, "Play"},
      {kPauseButtonId, "Pause"},
      {kStopButtonId, "Stop"},
      {kGoToStartButtonId, request && (request->options & PlayerWindowRequest::kPreviousTrack)
                               ? "Go to Start / Previous Track"
                               : "Go to Start"},
      {kRewindButtonId, "Rewind"},
      {kFastForwardButtonId, "Forward"},
      {kGoToEndButtonId, request && (request->options & PlayerWindowRequest::kNextTrack)
                             ? "Go to End / Next Track"
                             : "Go to End"},
  };
  for (const LButtonToolTipEntry& tip : tips) {
    // A control that has no view gets no tip.
    appkit::View* view = GetControlView(static_cast<int>(tip.id));
    if (!view)
      continue;
    std::string text = tip.text;
    // The first row with the control's id supplies the key in brackets. Controls without a row,
    // such as Stop or the volume, keep the plain text.
    for (const LKeyToCommandMap& row : kPlayerKeys) {
      if (row.command != tip.id)
        continue;
      std::string name;
      LKey::GetDisplayName(row.key, &name);
      text += " (" + name + ")";
      break;
    }
    view->SetToolTip(text);
  }
}

// The order matters: the placement and the volume are read while the window and its controls still
// exist, the player is stopped before the sources are released because its thread reads them, and
// the base's clean-up comes last.
void PlayerWindow::OnDestroy() {
  keyPart_.Detach();
  SavePlacement(PlacementName());
  waveDisplay.StopThread();
  player.target = &player;
  player.Stop();
  KillAll();
  // VolumeDb reads the slider, so the value stored is the one shown at closing; the bottom of the
  // scale is stored as -127.
  SettingsRegistry::SetUserInt(kSettingsSection, kVolumeName, VolumeDb());
  Unregister();
  playedSource.Reset();
  waveSource.Reset();
  paused = false;
  levelMeter.Detach();
  LDialogWindow::OnDestroy();
}

void PlayerWindow::RelayoutControls() {
  int w = 0, h = 0;
  GetClientSizePixels(&w, &h);
  // Adds the 1.25 lines that PlayerLayout::Compute takes off again: with a character height of 17,
  // a client height of 279 is passed as 300 and computed with as 279.
  Layout(w, h + RoundPlayerUnits(1.25 * charHeightPixels));
}

// --- Commands and keys.

void PlayerWindow::UpdateUI() {
  // The buttons are lit from the player's state and not from the click, so a sound that ends by
  // itself, reported through OnStopped, shows as stopped too.
  SetCheckButtonState(this, kPlayButtonId, player.playing && !OutputPaused());
  SetCheckButtonState(this, kPauseButtonId, paused || OutputPaused());
  SetCheckButtonState(this, kStopButtonId, !paused && !OutputRuns());
  SetCheckButtonState(this, kFastForwardButtonId, fastForwarding);
  SetCheckButtonState(this, kRewindButtonId, rewinding);
}

// Buttons, the slider and the key table meet here. Cases that change the state without a player
// notification to follow call UpdateUI themselves.
void PlayerWindow::OnCommand(uint32_t command, uint64_t extra) {
  const uint16_t options = request ? request->options : 0;
  switch (command) {
    case kVolumeId:
      ApplyVolume();
      return;
    case kPlayButtonId:
      SetDefaultButton(this, kPlayButtonId);
      // Pausing stops the player but keeps the position, so Play after Pause comes through here
      // and continues from that place. While the sound plays, Play changes nothing.
      if (!player.playing) {
        paused = false;
        StartPlayback();
      }
      return;
    case kPauseButtonId:
      SetDefaultButton(this, kPauseButtonId);
      if (!paused)
        Pause();
      return;
    case kStopButtonId:
      SetDefaultButton(this, kStopButtonId);
      // Stopping comes first because GoToStart restarts a sound that is playing but only moves an
      // idle one.
      StopPlayback();
      GoToStart();
      return;
    case kGoToStartButtonId:
      // At 800 ms this goes to the previous track; at 1500 ms it returns to the start, and a
      // second press then goes to the previous track if the position is still within the limit.
      if ((options & PlayerWindowRequest::kPreviousTrack) && position <= kPreviousTrackWithinMs)
        EndWithTrack(kPreviousTrackResult);
      else
        GoToStart();
      return;
    case kRewindButtonId:
      SetDefaultButton(this, kRewindButtonId);
      StartRewind();
      UpdateUI();
      return;
    case kFastForwardButtonId:
      SetDefaultButton(this, kFastForwardButtonId);
      StartForward();
      UpdateUI();
      return;
    case kGoToEndButtonId:
      // With kNextTrackAtEnd the first press only moves to the end. In a sound of 10000 ms the
      // position is then 10000, which is at least 9999, so the second press goes to the next
      // track.
      if ((options & PlayerWindowRequest::kNextTrack) &&
          (!(options & PlayerWindowRequest::kNextTrackAtEnd) || position >= length - 1)) {
        EndWithTrack(kNextTrackResult);
        return;
      }
      GoToEnd();
      UpdateUI();
      return;
    case kSliderMovedCommand:
      // The first move of a drag only starts the scrub timer. Later moves seek, or shift the
      // excerpt once the timer has started one.
      if (!dragArmed) {
        SetTimer(kScrubTimerId, kScrubDelayMs);
        dragArmed = true;
      } else {
        OnPositionSliderMoved();
      }
      // A seek may have restarted the sound, and a playing sound must not be marked as paused.
      if (player.playing)
        paused = false;
      return;
    case kSliderReleasedCommand:
      // The release shows the position on the slider again.
      dragging = false;
      OnPositionSliderReleased();
      // Clearing this lets the next drag start the scrub timer again.
      dragArmed = false;
      if (player.playing)
        paused = false;
      return;
    case kCloseCommand:
      EndDialog(static_cast<int>(kCommandOk));
      return;
    case kLastThreeSecondsCommand:
      PlayLastThreeSeconds();
      return;
    case kPlayPauseCommand:
      // Space toggles: Pause stops the player and keeps the position, so the next press takes the
      // other branch and starts from there.
      if (player.playing) {
        Pause();
      } else {
        paused = false;
        StartPlayback();
      }
      return;
    case kRewindReleasedCommand:
    case kForwardReleasedCommand:
      EndWinding();
      UpdateUI();
      return;
    case kDeviceSelectedCommand:
      OnDeviceSelected();
      return;
    case kSliderPressedCommand:
      // Until the release, SetPositionDisplay leaves the slider alone, so playback cannot pull the
      // thumb away from the user.
      dragging = true;
      return;
    default:
      LDialogWindow::OnCommand(command, extra);
  }
}

bool PlayerWindow::OnKey(const LKey& key) {
  return LKeyToCommandMap::Translate(this, key, kPlayerKeys, std::size(kPlayerKeys));
}

// Returns true just for the keys the owner wants; other key-ups are reported as not handled.
bool PlayerWindow::KeyPart::OnKeyUp(const LKey& key) {
  if (!owner_->WantsKeyUp(key))
    return false;
  owner_->OnKeyUp(key);
  return true;
}

// Does nothing in the base; DictationPlayWindow overrides it to end a wind.
void PlayerWindow::OnKeyUp(const LKey& /*key*/) {}

// Modifiers are masked out, so an arrow's release is recognised even if Shift, for example, is
// held by then. Otherwise the wind would go on after the key is up.
bool PlayerWindow::WantsKeyUp(const LKey& key) {
  const uint32_t code = key.code & ~kKeyModifierMask;
  return code == VirtualKeyCode(appkit::kKeyLeftArrow) ||
         code == VirtualKeyCode(appkit::kKeyRightArrow);
}

// Both timers work once: each is killed before its action, so it does not fire again.
void PlayerWindow::OnTimer(int32_t id) {
  if (id == kStartTimerId) {
    KillTimer(kStartTimerId);
    StartPlayback();
  } else if (id == kScrubTimerId) {
    KillTimer(kScrubTimerId);
    StartExcerptPlayback();
  }
}

// The clicked frame arrives in data2; data1 is not used.
void PlayerWindow::HandleMessage(uint32_t eventId, uint64_t /*data1*/, uint64_t data2) {
  if (eventId == kPositionClickedEvent)
    OnPositionClicked(eventId, static_cast<int64_t>(data2));
}

// Turns the frame into a time at the sound's rate: frame 16000 at 8000 Hz seeks to 2000 ms. A
// negative frame seeks to 0.
void PlayerWindow::OnPositionClicked(uint32_t /*eventId*/, int64_t frame) {
  waveDisplay.SetPosition(frame);
  SeekTo(FramesToMs(std::max<int64_t>(frame, 0), static_cast<int32_t>(sampleRate)));
}

void PlayerWindow::EndWithTrack(int result) {
  const uint32_t event = result == kPreviousTrackResult ? kPreviousTrackEvent : kNextTrackEvent;
  // The owner is looked up before EndDialog because it is told of the track change only after the
  // dialog has ended.
  LMacWindow* owner = OwnerWindow();
  EndDialog(static_cast<int>(kCommandCancel));
  if (owner && owner->GetView())
    (void)RouteCommandToView(owner->GetView(), event, 0, 0);
}

// --- Player notifications.

void PlayerWindow::OnStarted(int64_t) {
  UpdateUI();
}

void PlayerWindow::OnPaused(int64_t) {
  UpdateUI();
}

// Keeps the position field current during playback as well as the display, since
// SetPositionDisplay stores the time.
void PlayerWindow::OnPosition(LSoundTime* positionMs, int64_t) {
  if (positionMs)
    SetPositionDisplay(*positionMs);
}

void PlayerWindow::OnLevels(LDBMultiChannel<LdB<signed char>>* levels, int64_t) {
  // Levels that arrive after the output has stopped are dropped, so they do not overwrite the
  // resting meter.
  if (levels && OutputRuns())
    levelMeter.SetLevels(*levels);
}

// Tells three endings apart. A requested stop only clears its mark; the end reached while winding
// forward keeps the position for EndWinding; any other stop counts as the sound running out and
// returns the window to the start.
void PlayerWindow::OnStopped(int64_t) {
  if (stopRequested || fastForwarding) {
    stopRequested = false;
    return;
  }
  // The sound played to its end.
  levelMeter.SetLevels(NoSignal());
  // A rewind that has run out also ends here, before its button is released.
  rewinding = false;
  paused = false;
  SetPositionDisplay(0);
  // Set separately because SetPositionDisplay skips the slider during a drag or scrub.
  SetTrackBarValue(this, kPositionSliderId, 0);
  UpdateUI();
}

void PlayerWindow::OnDeviceSelected() {
  StopPlayer();
  // With no selection the index may be negative; entry 0 is used then.
  const int32_t index = std::max(GetPullDownSelection(kDeviceListId), 0);
  char uid[260];
  // The device's identifier is stored instead of its index, so OnInit can find the device again if
  // its place in the list changes.
  GetAudioOutputDeviceUid(index, uid);
  SettingsRegistry::SetUserString(kSettingsSection, kDeviceName, uid);
  (void)player.SetDevice(LSoundPlayDevice{index, 0, 0});
  ApplyVolume();
}

// --- Transport.

bool PlayerWindow::OutputRuns() const {
  // Any flag counts, so a paused output still runs; OutputPaused looks at the pause bit alone.
  return player.output.flags.load() != 0;
}

bool PlayerWindow::OutputPaused() const {
  return (player.output.flags.load() & LSoundPlayerLLCA::kPausedBit) != 0;
}

int PlayerWindow::VolumeDb() {
  return volumeScale.DbFromLevel(GetTrackBarValue(this, kVolumeId));
}

void PlayerWindow::ApplyVolume() {
  // The cast loses nothing, because the scale gives values from -127 to 0.
  player.output.SetVolume(static_cast<signed char>(VolumeDb()));
}

void PlayerWindow::ShowNoDeviceMessage() {
  LMessageBox box(GetView(),
                  "There are no audio playback devices available. Please check your audio "
                  "settings.",
                  "No Playback Devices");
  box.style = 2;
  (void)box.Run();
}

// Starts the sound at the position field, or from the beginning when the end is too near. An
// unusable source is skipped silently, while a lack of output devices is reported.
void PlayerWindow::StartPlayback() {
  if (!Usable(playedSource))
    return;
  // Entry 0 stands for the default device, so a count of 1 means that there is no real device
  // behind it.
  if (CountAudioOutputDevices() <= 1) {
    ShowNoDeviceMessage();
    return;
  }
  // In a sound of 10000 ms, 9600 restarts at 0 while 9400 plays on from there. A sound shorter
  // than the margin starts from 0 wherever the position is.
  if (position + kRestartWithinMs > length)
    position = 0;
  // The player thread reads the shared source until it stops.
  StopPlayer();
  // The source is moved before the player gets it, so that the first frames read are already the
  // right ones.
  playedSource->Seek(MsToFrames(position, PlayedRate()));
  sampleRate = static_cast<uint32_t>(PlayedRate());
  (void)player.SetSource(playedSource, 0);
}

// Leaves the time display as it is; the Stop command calls GoToStart afterwards to refresh it.
void PlayerWindow::StopPlayback() {
  StopPlayer();
  position = 0;
  SetTrackBarValue(this, kPositionSliderId, 0);
  paused = false;
}

// A pause is a stop that remembers its place: StartPlayback later continues from the position
// stored here.
void PlayerWindow::Pause() {
  if (paused)
    return;
  // Uses what has been heard, not what has been read ahead into the output, so that no sound is
  // skipped on continuing.
  position = OutputRuns()
                 ? FramesToMs(player.output.GetHeardPosition(), player.output.source.GetRate())
                 : 0;
  // During a wind, Pause only ends the wind, and EndWinding decides what follows: if the sound was
  // playing before, it plays on.
  if (rewinding || fastForwarding) {
    EndWinding();
    UpdateUI();
    return;
  }
  if (OutputRuns())
    StopPlayer();
  paused = true;
  UpdateUI();
}

// A playing sound continues from frame 0, while an idle one is moved there and stays silent.
void PlayerWindow::GoToStart() {
  SetPositionDisplay(0);
  if (!player.playing) {
    player.Seek(0);
    return;
  }
  StopPlayer();
  RestartAt(0);
}

// Stops the sound and leaves it at the end; a negative length counts as 0.
void PlayerWindow::GoToEnd() {
  StopPlayer();
  position = std::max<LSoundTime>(length, 0);
  SetPositionDisplay(position);
  player.Seek(MsToFrames(position, PlayedRate()));
}

void PlayerWindow::PlayLastThreeSeconds() {
  StopPlayer();
  // 10000 ms gives 7000; a sound shorter than three seconds plays whole.
  position = std::max<LSoundTime>(length - kLastSecondsMs, 0);
  RestartAt(MsToFrames(position, PlayedRate()));
}

void PlayerWindow::StartRewind() {
  StartWind(false);
}

void PlayerWindow::StartForward() {
  StartWind(true);
}

void PlayerWindow::StartWind(bool forward) {
  // A held arrow key repeats its command, and the repeats must not start the wind again at its
  // slowest speed.
  if (forward ? fastForwarding : rewinding)
    return;
  // A wind before the opening's start timer fired replaces that start.
  KillTimer(kStartTimerId);
  // EndWinding may start normal playback, so it has to run before the output is examined below.
  if (forward ? rewinding : fastForwarding)
    EndWinding();
  if (OutputRuns()) {
    position = FramesToMs(player.output.GetHeardPosition(), player.output.source.GetRate());
    // EndWinding reads this mark: 0 makes it resume playing, 1 leaves the player stopped.
    wasStoppedBeforeWinding = 0;
    StopPlayer();
    paused = false;
  } else {
    wasStoppedBeforeWinding = 1;
  }
  // There is nothing before the start to rewind to, so `rewinding` stays false.
  if (!forward && position < 1) {
    position = 0;
    return;
  }
  playedSource->Seek(MsToFrames(position, PlayedRate()));
  FastSpeedEffect wind = forward ? FastSpeedEffect::Ramp(kForwardStart, kForwardEnd, kWindRampMs, 0)
                                 : FastSpeedEffect::Ramp(kRewindStart, kRewindEnd, kWindRampMs, 0);
  LSoundSource winding;
  (void)wind.CreateStream(winding, playedSource);
  if (!player.SetSource(winding, 0)) {
    LMessageBox box(GetView(), "There was an unknown problem when starting the sound device.",
                    "Sound Device Error");
    box.style = 2;
    (void)box.Run();
  }
  (forward ? fastForwarding : rewinding) = true;
}

// Ends a wind in either direction and returns to the state before it: playing resumes from the
// position reached, and a stopped player stays stopped.
void PlayerWindow::EndWinding() {
  // A forward wind can run past the end, so the position is brought back to the length.
  if (fastForwarding && position > length) {
    position = length;
    player.Seek(MsToFrames(length, player.output.source.GetRate()));
  }
  const bool keepPaused = paused;
  if (OutputRuns())
    StopPlayer();
  paused = keepPaused;
  // After a forward wind from a stopped player the window shows as paused at the new place; a
  // rewind leaves the paused mark as it was.
  if (wasStoppedBeforeWinding == 0)
    StartPlayback();
  else if (fastForwarding)
    paused = true;
  // Cleared last, because the branch above and OnStopped still need to know which wind was
  // running.
  rewinding = false;
  fastForwarding = false;
}

// --- The slider and scrubbing.

void PlayerWindow::OnPositionSliderMoved() {
  const LSoundTime at = SliderPosition();
  // Once the excerpt plays it follows the thumb; before that, each move is an ordinary seek.
  if (scrubbing) {
    excerptPlayback.MoveTo(MsToFrames(at, PlayedRate()));
    SetPositionDisplay(at);
  } else {
    SeekTo(at);
  }
}

void PlayerWindow::OnPositionSliderReleased() {
  // A release before the timer fires must cancel it, or an excerpt would start after the drag is
  // over.
  KillTimer(kScrubTimerId);
  const LSoundTime at = SliderPosition();
  if (!scrubbing) {
    SeekTo(at);
    return;
  }
  StopPlayer();
  // The excerpt source keeps the excerpt until the next scrub replaces it.
  excerptPlayback.active = false;
  excerptPlayback.excerpt = nullptr;
  // Gives the player the whole sound again, so after a scrub it plays on from the release point
  // even if it was stopped before.
  RestartAt(MsToFrames(at, PlayedRate()));
  scrubbing = false;
}

void PlayerWindow::StartExcerptPlayback() {
  if (scrubbing)
    return;
  const LSoundTime at = SliderPosition();
  const int64_t soundFrames = playedSource.Get() ? playedSource->GetLength() : 0;
  // The excerpt covers about one pixel of the waveform: 80000 frames over a width of 800 give 100.
  // The limits of 1 prevent a division by zero and an empty excerpt.
  const int64_t excerptFrames = std::max<int64_t>(soundFrames / std::max(waveDisplay.width, 1), 1);
  StopPlayer();
  LSoundSource excerpt =
      MakeSource<ExcerptStream>(playedSource, MsToFrames(at, PlayedRate()), excerptFrames);
  // This reference keeps the stream alive for the raw pointer set on the next line.
  excerptPlayback.excerptSource = excerpt;
  excerptPlayback.excerpt = static_cast<ExcerptStream*>(excerpt.Get());
  excerptPlayback.active = true;
  (void)player.SetSource(excerptPlayback.excerptSource, 0);
  scrubbing = true;
}

// An idle player is moved and the display set directly. A playing one is restarted at the new
// place, and its position notifications then update the display.
void PlayerWindow::SeekTo(LSoundTime ms) {
  if (!player.playing) {
    player.Seek(MsToFrames(ms, player.output.source.GetRate()));
    SetPositionDisplay(ms);
    return;
  }
  StopPlayer();
  RestartAt(MsToFrames(ms, PlayedRate()));
}

// Brings the position field, time text, slider and waveform into line with one time; negative
// times count as 0.
void PlayerWindow::SetPositionDisplay(LSoundTime ms) {
  position = std::max<LSoundTime>(ms, 0);
  char text[260];
  FormatPlayerTime(position, text);
  timeDisplay.SetText(text);
  if (!dragging && !scrubbing) {
    // 2000 ms of 10000 gives 200 on the slider's scale of 1000. An empty sound stays at 0 instead
    // of dividing by its length.
    const int value = length < 1 ? 0 : static_cast<int>(position * kSliderMaximum / length);
    SetTrackBarValue(this, kPositionSliderId, value);
  }
  if (!hasWaveform)
    return;
  const int64_t r = sampleRate;
  const int64_t p = MsToFrames(position, static_cast<int32_t>(sampleRate));
  // The stretch shown is two seconds with the position in the middle: at 8000 Hz, frame 16000
  // shows 16000 frames from 8000 on. In the first second it stays at 0.
  int64_t start = std::max<int64_t>(p - r, 0);
  const int64_t soundFrames = waveSource.Get() ? waveSource->GetLength() : 0;
  // Near the end the stretch stops moving; a sound shorter than the stretch starts before 0.
  if (start + 2 * r > soundFrames)
    start = soundFrames - 2 * r;
  waveDisplay.SetRange(p, start, 2 * r);
}

// The reverse of the slider step in SetPositionDisplay: 200 in a 10000 ms sound is 2000 ms. One
// slider step is a thousandth of the length.
LSoundTime PlayerWindow::SliderPosition() {
  const int value = GetTrackBarValue(this, kPositionSliderId);
  return static_cast<LSoundTime>(static_cast<double>(length) * (value / 1000.0));
}

// Stops the player on the window's own behalf. The mark is set before the stop, so OnStopped finds
// it and does not reset the window to the start.
void PlayerWindow::StopPlayer() {
  // Only a playing player reports the stop; an idle one would leave the mark for the real end.
  stopRequested = player.playing;
  player.Stop();
}

// The caller must have stopped the player first, because its thread reads the same source. Unlike
// StartPlayback, this keeps a place close to the end.
void PlayerWindow::RestartAt(int64_t frame) {
  if (playedSource.Get())
    playedSource->Seek(frame);
  (void)player.SetSource(playedSource, 0);
}
