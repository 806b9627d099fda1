/*
 * Shows a video in a preview window with transport buttons, a position bar, full screen and a
 * choice of how the window is sized. Sources given at construction start playing in OnInit; a
 * window over a list of files opens the current one once it is ready, through SetUpPlayback.
 * Buttons, keys, menu and timers meet in OnCommand and OnTimer, which move `position` and seek the
 * player, and the player reports back through OnPositionChanged and OnPlaybackFinished. Because
 * reports can arrive late, `holding_`, `atStart_` and `stepFromEnd_` tell which to drop or
 * correct, and `startAnew_` tells when a resume is not enough.
 */
#include "video/windows/video_preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/window_services.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/menus/popup_menu.h"
#include "gui/messages/message_box.h"
#include "gui/paint/paint_context.h"
#include "gui/paint/paint_control_view.h"
#include "gui/placement/window_placement.h"
#include "gui/window/window_content_view.h"
#include "gui/window/window_manager.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

namespace {

constexpr uint32_t kCancelCommand = 0x6e6f7421;  // 'not!'
constexpr uint32_t kOkCommand = 0x6f6b2020;      // 'ok  '

// The id serves both as the control's id and as the command OnCommand receives from it.
struct TransportButton {
  int id;
  int image;
};

// The order is that of the mode numbers, because ApplyMode takes the selected index as the mode.
// The null ends the measuring loop in OnInit.
constexpr const char* kModeNames[] = {"Fit to window", "Fit to screen", "Actual size", nullptr};
constexpr char kModeSetting[] = "PreviewMode";
// A stored 0 silences the size warning in FitWindow; a missing value means it is shown.
constexpr char kWarningSetting[] = "PreviewModeWarning";
// The frame a fitted window grows to at least, in dialog units.
constexpr double kLeastFittedHeight = 40;
constexpr double kLeastFittedWidth = 105;
constexpr double kButtonWidth = 9;
constexpr double kButtonHeight = 3.15;
constexpr double kBarHeight = 1.3;
constexpr double kRowGap = 0.59;
constexpr double kButtonGap = 1.25;

constexpr TransportButton kTransportButtons[] = {
    {LVideoPreview::kStartButtonId, LVideoPreview::kStartImage},
    {LVideoPreview::kBackButtonId, LVideoPreview::kBackImage},
    {LVideoPreview::kPlayPauseCommand, LVideoPreview::kPlayImage},
    {LVideoPreview::kForwardButtonId, LVideoPreview::kForwardImage},
    {LVideoPreview::kEndButtonId, LVideoPreview::kEndImage},
};

}  // namespace

LVideoPreview::LVideoPreview(const LVideoSource& video,
                             const LSoundSource& sound,
                             const char* caption)
    : video_(video), sound_(sound) {
  // A caption too long for the buffer is cut, and a null one becomes empty.
  std::snprintf(caption_, sizeof caption_, "%s", caption ? caption : "");
}

// Reports are switched off first, so that stopping the player cannot call into an object being
// destroyed. The display goes only after the player has stopped.
LVideoPreview::~LVideoPreview() {
  player_.SetNotify(nullptr);
  player_.Stop();
  display_.Shutdown();
  DeleteTempAudio();
}

void LVideoPreview::SetOutput(const LSoundPlayDevice& device, LdB<signed char> volume) {
  (void)player_.SoundPlayer().SetDevice(device);
  player_.SoundPlayer().output.SetVolume(volume);
}

// Hands the current sources to the player and leaves it stopped; starting it is the caller's step.
// The length returned is 0 for a source in error or when `isoFile_` is set, and a length of 0
// rules out seeking. With `swfOrWebp_` the length is kept but seeking is still refused.
int64_t LVideoPreview::AttachSources() {
  player_.Stop();
  player_.SetVideoSource(video_);
  player_.SetSoundSource(sound_);
  length = video_.HasError() || isoFile_ ? 0 : std::max<int64_t>(video_.GetLength(), 0);
  noSeek_ = length <= 0 || swfOrWebp_;
  return length;
}

void LVideoPreview::CreatePreviewWindow(LMacWindow* parent,
                                        const char* placementName,
                                        int width,
                                        int height,
                                        int minimumWidth,
                                        int minimumHeight) {
  CreateModeless(parent ? parent->GetView() : nullptr, placementName, width, height, minimumWidth,
                 minimumHeight);
}

void LVideoPreview::EndPreviewWindow(uint32_t code) {
  if (GetView())
    EndDialog(static_cast<int>(code));
}

bool LVideoPreview::IsRunning() const {
  return player_.IsRunning();
}

void LVideoPreview::SendPreviewCommand(uint32_t command) {
  OnCommand(command, 0);
}

// Brings the player to a `position` set beforehand, after forcing it into 0 to `length`.
void LVideoPreview::UpdatePlayer() {
  position = std::clamp<int64_t>(position, 0, std::max<int64_t>(length, 0));
  atStart_ = position == 0;
  // A stopped player's seek moves its sources there and shows that frame.
  player_.Seek(position);
  if (player_.IsRunning())
    player_.Resume();
  SetPosition(position);
}

// The player is stopped before the new sound is made, so the old one is no longer playing
// meanwhile. A running preview goes on from `position`; otherwise PlayOn is told to start the
// player there, since it was stopped and not just paused.
void LVideoPreview::ReplaceSound(const std::function<LSoundSource()>& makeSound) {
  const bool running = player_.IsRunning();
  player_.Stop();
  sound_ = makeSound();
  (void)AttachSources();
  if (running)
    (void)player_.Start(position);
  else
    startAnew_ = true;
}

void LVideoPreview::SetKeyTable(const LKeyToCommandMap* table, size_t count) {
  keys_ = table;
  keyCount_ = table ? count : 0;
}

// The first entry for the command wins. When there is none, `key` is left untouched.
bool LVideoPreview::KeyOf(uint32_t command, LKey* key) const {
  for (size_t i = 0; i < keyCount_; ++i) {
    if (keys_[i].command == command) {
      *key = keys_[i].key;
      return true;
    }
  }
  return false;
}

void LVideoPreview::OnInit() {
  SetTitle(caption_);
  CreatePaintControlView(this, kVideoId, 0, 0, 1, 1, LPaintControlViewOptions{});
  display_.Attach(this, kVideoId);
  display_.Enable();
  CreatePaintControlView(this, kPositionBarId, 0, 0, 1, 1, LPaintControlViewOptions{});
  bar_.Attach(this, kPositionBarId);
  bar_.listener = this;
  bar_.listenerId = kPositionBarId;
  bar_.length = std::max<int64_t>(length, 0);
  bar_.SetSelection(0, bar_.length);
  bar_.SetPosition(0, false, false);
  CreatePaintControlView(this, kProgressId, 0, 0, 1, 1, LPaintControlViewOptions{});
  indicator_.Attach(this, kProgressId);
  indicator_.length = bar_.length;
  for (const TransportButton& button : kTransportButtons) {
    CreateCoolButton(this, button.id);
    SetButtonImage(this, button.id, button.image);
  }
  // The hold buttons step while pressed: their press and release commands start and end it.
  SetButtonCommands(this, kBackButtonId, kBackReleased, kBackPressed, false);
  SetButtonCommands(this, kForwardButtonId, kForwardReleased, kForwardPressed, false);
  AddStaticLabel(this, kStatusId, noSeek_ ? kNoSeekText : "");
  AddPullDownList(this, kModeListId);
  AddPullDownItems(this, kModeListId, kModeNames);
  SetPullDownCommand(this, kModeListId, kModeCommand);
  AddStaticLabel(this, kModeLabelId, "Preview mode:");
  // Each name is selected in turn to measure it, and the widest sets the list's width. The stored
  // mode must therefore be selected after this loop.
  modeListWidth_ = 0;
  for (int i = 0; kModeNames[i]; ++i) {
    SelectPullDownItemRef(this, kModeListId, &i);
    modeListWidth_ = std::max(modeListWidth_, GetTextWidth(this, kModeListId));
  }
  // A stored number outside the known modes is brought to the nearest one instead of leaving the
  // list without a selection.
  const int stored =
      std::clamp(SettingsRegistry::GetUserInt(kSettingsSection, kModeSetting, kFitToWindow),
                 kFitToWindow, kActualSize);
  SelectPullDownItemRef(this, kModeListId, &stored);
  for (const TransportButton& button : kTransportButtons)
    ShowControl(this, button.id, !noSeek_);
  ShowControl(this, kPositionBarId, !noSeek_);
  SetToolTips();
  BuildContextMenu();
  SetKeyHandler(&keyPart_, this);
  if (manager) {
    manager->handleAppActivation(kAppActivatedCommand);
    manager->handleAppDeactivation(kAppDeactivatedCommand);
  }
  player_.SetNotify(this);
  // A window over its own files opens them once it stands (at 'wrdy').
  if (!files_.empty()) {
    RelayoutControls();
    return;
  }
  (void)OpenVideo(this);
  // The preview mode applies once the window stands.
  SetTimer(kModeTimer, 0);
  // The window opens playing, from the position its maker set (the start unless set).
  if (player_.Start(position))
    ShowPlayImage(true);
  RelayoutControls();
}

// Prepares the window for the sources just opened and plays them from the start. False means the
// window has already been told to cancel, so the caller must not go on with it.
bool LVideoPreview::SetUpPlayback() {
  if (!files_.empty()) {
    if (current_ >= files_.size() || files_[current_].empty()) {
      OnCommand(kCancelCommand, 0);
      return false;
    }
    std::snprintf(caption_, sizeof caption_, "%s", files_[current_].c_str());
  }
  SetTitle(caption_);
  BuildContextMenu();
  AttachSources();
  bar_.length = std::max<int64_t>(length, 0);
  bar_.SetSelection(0, bar_.length);
  bar_.SetPosition(0, false, false);
  position = 0;
  // The furthest point belongs to one file and starts over with the next.
  furthest_ = 0;
  indicator_.length = bar_.length;
  SetStaticText(this, kStatusId, noSeek_ ? kNoSeekText : "");
  // The next file may have another picture size, so the mode is applied again.
  SetTimer(kModeTimer, 0);
  for (const TransportButton& button : kTransportButtons)
    SetButtonImage(this, button.id, button.image);
  RelayoutControls();
  startAnew_ = false;
  if (!player_.Start()) {
    LMessageBox box(GetView(),
                    "Audio playback could not be started.\n\nPlease check that your sound playback "
                    "device is correctly configured, and that your speakers or headphones are "
                    "connected.",
                    "Tarvel Transcription");
    box.Run();
    OnCommand(kCancelCommand, 0);
    return false;
  }
  ShowPlayImage(true);
  return true;
}

// The player gets empty sources as well, so that neither it nor the window keeps the old file's
// sources.
void LVideoPreview::CloseVideo() {
  player_.Stop();
  player_.SetVideoSource(LVideoSource());
  player_.SetSoundSource(LSoundSource());
  video_.Reset();
  sound_.Reset();
}

// Does nothing past either end of the list. The file is closed before `OpenVideo` is asked for the
// next, and `current_` has moved on by then even if opening fails.
void LVideoPreview::StepFile(int delta) {
  // A delta of -1 becomes the largest size_t and the sum wraps round: 2 gives 1. At 0 it would
  // wrap to a huge index, which the test below rejects.
  const size_t next = current_ + static_cast<size_t>(delta);
  if (files_.empty() || (delta < 0 && current_ == 0) || next >= files_.size())
    return;
  current_ = next;
  CloseVideo();
  player_.SetNotify(this);
  if (OpenVideo(this))
    (void)SetUpPlayback();
}

void LVideoPreview::NextVideo() {
  StepFile(1);
}

void LVideoPreview::PreviousVideo() {
  StepFile(-1);
}

// Full screen is left before the placement is saved, so that the screen-filling frame is not what
// gets remembered. A window without a name saves none.
void LVideoPreview::OnDestroy() {
  KillAll();
  if (fullScreenState_.active)
    LeaveFullScreenMode(fullScreenState_);
  player_.SetNotify(nullptr);
  // The sources given at construction stay with the object; the files it opened go.
  if (files_.empty())
    player_.Stop();
  else
    CloseVideo();
  DeleteTempAudio();
  keyPart_.Detach();
  menu_.Release();
  if (!Name().empty())
    SavePlacement(Name().c_str());
}

void LVideoPreview::ArrangeControls(int x, int y, int width, int height) {
  if (fullScreen_) {
    MoveControl(this, kVideoId, x, y, width, height);
    // Relies on the ids of these controls being consecutive; one numbered outside the range would
    // stay visible over the picture.
    for (int id = kPositionBarId; id <= kModeLabelId; ++id)
      ShowControl(this, id, false);
    return;
  }
  const int buttonWidth = DialogUnitsToPixelsX(kButtonWidth);
  const int buttonHeight = DialogUnitsToPixelsY(kButtonHeight);
  const int gap = DialogUnitsToPixelsX(kButtonGap);
  const int rowGap = DialogUnitsToPixelsY(kRowGap);
  const int barHeight = DialogUnitsToPixelsY(kBarHeight);
  // The picture gets what the bar, the buttons and two gaps leave, and 0 in a window too low for
  // them.
  const int videoHeight = std::max(height - buttonHeight - 2 * rowGap - barHeight, 0);
  MoveControl(this, kVideoId, x, y, width, videoHeight);
  MoveControl(this, kPositionBarId, x, y + videoHeight, width, barHeight);
  const int rowY = y + videoHeight + barHeight + rowGap;
  const int count = static_cast<int>(std::size(kTransportButtons));
  const int rowWidth = count * buttonWidth + (count - 1) * gap;
  // Centres the row: five buttons with four gaps between them.
  int left = x + (width - rowWidth) / 2;
  for (const TransportButton& button : kTransportButtons) {
    MoveControl(this, button.id, left, rowY, buttonWidth, buttonHeight);
    ShowControl(this, button.id, !noSeek_);
    left += buttonWidth + gap;
  }
  ShowControl(this, kPositionBarId, !noSeek_);
  // The status text takes the same place as the buttons, so only one of the two is shown,
  // depending on `noSeek_`.
  MoveControl(this, kStatusId, x, rowY, width, buttonHeight);
  ShowControl(this, kStatusId, noSeek_);
  const int indicatorWidth = DialogUnitsToPixelsX(13);
  MoveControl(this, kProgressId, x + width - gap - indicatorWidth, rowY, indicatorWidth,
              DialogUnitsToPixelsY(2));
  ShowControl(this, kProgressId, true);
  // The mode's pull-down at the left of the row, its label above it.
  const int listWidth =
      modeListWidth_ + static_cast<int>(std::lround(17 * std::max(BackingScale(), 1.0)));
  const int listHeight = DialogUnitsToPixelsY(1.23);
  // The list's lower edge lines up with that of the buttons; the label fills the space above it.
  const int listY = rowY + buttonHeight - listHeight;
  MoveControl(this, kModeListId, x + gap, listY, listWidth, listHeight);
  const int labelWidth = std::max(GetTextWidth(this, kModeLabelId), 1);
  MoveControl(this, kModeLabelId, x + gap + (listWidth - labelWidth) / 2, rowY, labelWidth,
              std::max(listY - rowY, 1));
  ShowControl(this, kModeListId, true);
  ShowControl(this, kModeLabelId, true);
  // A still picture has nothing to move through.
  if (isStillImage_)
    ShowControlRange(this, kPositionBarId, kEscapeCommand, false);
}

// The image shows what the next press does, so a playing video gets the pause image.
void LVideoPreview::ShowPlayImage(bool playing) {
  if (GetView())
    SetButtonImage(this, kPlayPauseCommand, playing ? kPauseImage : kPlayImage);
}

// Moves to `ms`, limited to the video: with a length of 1000, 1200 becomes 1000 and -50 becomes 0.
// Whether the player ran is noted before the seek, so a paused preview stays paused.
void LVideoPreview::MoveTo(int64_t ms) {
  position = std::clamp<int64_t>(ms, 0, std::max<int64_t>(length, 0));
  atStart_ = position == 0;
  const bool running = player_.IsRunning();
  player_.Seek(position);
  if (running)
    player_.Resume();
  SetPosition(position);
}

void LVideoPreview::PlayPause() {
  if (noSeek_)
    return;
  // Drops the memory of an earlier hold; otherwise HoldEndTimer could set a video playing that the
  // user has just paused.
  wasPlaying_ = false;
  if (player_.IsRunning()) {
    player_.Pause();
    ShowPlayImage(false);
    return;
  }
  if (position > 0 && position < length) {
    PlayOn();
  } else {
    // At the start or the end: play from the beginning again, of the file opened anew.
    position = 0;
    atStart_ = true;
    SetPosition(0);
    if (!files_.empty() && !OpenVideo(this))
      return;
    player_.Stop();
    // Setting the sources begins playback from the start, so no separate start is owed any more.
    startAnew_ = false;
    (void)player_.SetSources(video_, sound_);
  }
  // Asks the player instead of assuming success, so the image stays right when playback did not
  // begin.
  ShowPlayImage(player_.IsRunning());
}

// After the end of playback or a replaced sound there is nothing to resume, and the player has to
// be started at `position`. In other cases a seek and a resume do.
void LVideoPreview::PlayOn() {
  if (startAnew_) {
    startAnew_ = false;
    (void)player_.Start(position);
    return;
  }
  player_.Seek(position);
  player_.Resume();
}

void LVideoPreview::Step(uint32_t command) {
  if (noSeek_)
    return;
  if (command != kEndButtonId) {
    // Makes OnPositionChanged drop the next report, which may still carry the position from before
    // this step.
    holding_ = true;
    // Remembers that a step back began at the end, where playback may finish again at once;
    // OnPlaybackFinished then goes back further.
    if (command != kForwardButtonId && length > 0 && position >= length)
      stepFromEnd_ = true;
  }
  switch (command) {
    case kStartButtonId:
      if (multiFile_) {
        // The next report will belong to another file and must not be dropped.
        holding_ = false;
        PreviousVideo();
        return;
      }
      MoveTo(0);
      return;
    case kBackButtonId:
      MoveTo(position - kStepMs);
      return;
    case kForwardButtonId:
      if (position < length)
        MoveTo(position + kStepMs);
      else
        holding_ = false;  // nothing moves, so no report is stale
      return;
    case kEndButtonId:
      if (multiFile_) {
        NextVideo();
        return;
      }
      MoveTo(length);
      return;
    default:
      return;
  }
}

// Begins a hold from a button or an arrow key. The player's state is noted at the first press
// only, since a repeated one would find it already paused by the hold. The timer of 0 makes the
// first step without delay, and OnTimer repeats it.
void LVideoPreview::HoldStarts(int buttonId, int timerId) {
  if (noSeek_)
    return;
  bool& down = holdDown_[buttonId == kBackButtonId ? 0 : 1];
  if (!down) {
    wasPlaying_ = player_.IsRunning();
    if (wasPlaying_)
      player_.Pause();
  }
  SetCheckButtonState(this, buttonId, true);
  down = true;
  SetTimer(timerId, 0);
}

// Ends the repeats and makes one last step, so even a click released before the timer's first step
// moves the picture.
void LVideoPreview::HoldEnds(int buttonId, int timerId) {
  KillTimer(timerId);
  if (noSeek_)
    return;
  holding_ = true;
  Step(static_cast<uint32_t>(buttonId));
  // The button's own command follows its release and would step once more; OnCommand swallows it
  // by this id. Restarting playback is left to a timer, which lets that command pass first.
  releasedButton_ = buttonId;
  SetTimer(kHoldEndTimer, 0);
}

void LVideoPreview::HoldEndTimer() {
  // A hold by key sends no such command, so the id has to be cleared here or it would swallow a
  // later click.
  releasedButton_ = 0;
  for (int id : {kBackButtonId, kForwardButtonId})
    SetCheckButtonState(this, id, false);
  holdDown_[0] = holdDown_[1] = false;
  if (wasPlaying_) {
    wasPlaying_ = false;
    PlayOn();
    ShowPlayImage(true);
  }
}

void LVideoPreview::OnTimer(int32_t id) {
  switch (id) {
    case kBackTimer:
      Step(kBackButtonId);
      // The repeats end at the start of the video, and for the forward hold at its end, while the
      // button may still be down.
      if (position != 0)
        SetTimer(kBackTimer, kHoldRepeatMs);
      return;
    case kForwardTimer:
      Step(kForwardButtonId);
      if (position != length)
        SetTimer(kForwardTimer, kHoldRepeatMs);
      return;
    case kHoldEndTimer:
      HoldEndTimer();
      return;
    case kModeTimer:
      OnCommand(kModeCommand, 0);
      return;
    default:
      return;
  }
}

// The meeting point of buttons, keys, menu and timers. Cases that return are finished here; those
// that break go on to the base class, which has to see the ready and closing commands too.
void LVideoPreview::OnCommand(uint32_t command, uint64_t extraDetail) {
  switch (command) {
    case kStartButtonId:
    case kBackButtonId:
    case kForwardButtonId:
    case kEndButtonId:
      // A hold button sends its own command after its release, which made the last step.
      if (releasedButton_ == static_cast<int>(command)) {
        releasedButton_ = 0;
        return;
      }
      Step(command);
      return;
    case kBackReleased:
      HoldEnds(kBackButtonId, kBackTimer);
      return;
    case kForwardReleased:
      HoldEnds(kForwardButtonId, kForwardTimer);
      return;
    case kBackPressed:
      HoldStarts(kBackButtonId, kBackTimer);
      return;
    case kForwardPressed:
      HoldStarts(kForwardButtonId, kForwardTimer);
      return;
    case kPlayPauseCommand:
      PlayPause();
      return;
    case kFullScreenCommand:
      // Switched before the menu is rebuilt, because the menu's text depends on it.
      fullScreen_ = !fullScreen_;
      BuildContextMenu();
      SetDefaultButton(this, kVideoId);
      SetFullScreen(fullScreen_);
      return;
    case kContextMenuCommand:
      ShowContextMenu();
      return;
    case kEscapeCommand:
      if (fullScreen_)
        OnCommand(kFullScreenCommand, 0);
      return;
    case kModeCommand:
      ApplyMode();
      return;
    case kAppActivatedCommand:
      // Full screen is what was asked for, whatever happened to the window meanwhile.
      if (fullScreen_ != fullScreenState_.active)
        SetFullScreen(fullScreen_);
      ShowWindow(true);
      return;
    case kAppDeactivatedCommand:
      // A picture covering the screen gives way to the program that became active.
      if (fullScreenState_.active)
        ShowWindow(false);
      return;
    case kZoomIn:
    case kZoomOut:
      // Zooms by a factor of two about the current position.
      bar_.ZoomBy(command == kZoomIn ? 2.0 : 0.5, bar_.PositionToPixel(bar_.position));
      return;
    case kZoomFull:
      bar_.SetSelection(0, bar_.length);
      return;
    case kProgressId:
    case kStatusId:
    case kModeListId:
    case kModeLabelId:
      return;
    case kCommandReady:
      // A window over its own files opens the current one now that it stands.
      if (!files_.empty() && video_.HasError()) {
        // When the file does not open or play, the ready command goes no further.
        if (!OpenVideo(this) || !SetUpPlayback())
          return;
      }
      break;
    case kCancelCommand:
    case kOkCommand:
      // A cancel asks through CanCancel below, as the close box does.
      if (command == kOkCommand && !OnCloseQuery())
        return;
      KillAll();
      // Reports end before the player does, so closing is not taken for the video reaching its
      // end.
      player_.SetNotify(nullptr);
      player_.Stop();
      break;
    default:
      break;
  }
  LWindow::OnCommand(command, extraDetail);
}

bool LVideoPreview::CanCancel(uint32_t /*command*/) {
  return OnCloseQuery();
}

// Escape is taken only in full screen, and plain arrows begin a hold just as the buttons do. Other
// keys go through the key table.
bool LVideoPreview::OnKeyDown(const LKey& key) {
  const uint32_t code = key.code & ~kKeyModifierMask;
  const bool modifiers = (key.code & kKeyModifierMask) != 0;
  if (code == kKeyEscape && !modifiers && fullScreen_) {
    OnCommand(kFullScreenCommand, 0);
    return true;
  }
  if (!modifiers && (code == VirtualKeyCode(appkit::kKeyLeftArrow) ||
                     code == VirtualKeyCode(appkit::kKeyRightArrow))) {
    if (noSeek_)
      return false;
    // The key's own repeat adds nothing: the hold's timer steps.
    const bool back = code == VirtualKeyCode(appkit::kKeyLeftArrow);
    if (!holdDown_[back ? 0 : 1])
      OnCommand(back ? kBackPressed : kForwardPressed, 0);
    // Reported as handled even when the hold is already on, so the repeat does not go elsewhere.
    return true;
  }
  // Option-Return is still looked up in the table when the video cannot be sought; other keys are
  // then left unhandled.
  const bool optionReturn = key.code == (VirtualKeyCode(appkit::kKeyReturn) | kKeyOptionBit);
  if (noSeek_ && !optionReturn)
    return false;
  return keys_ && LKeyToCommandMap::Translate(this, key, keys_, keyCount_);
}

// A held key's repeats add nothing: an arrow's hold steps on its own timer, and a repeated
// play/pause or full-screen key would switch on and off for as long as the key is held.
bool LVideoPreview::OnKeyRepeat(const LKey& key) {
  if (key.code == VirtualKeyCode(appkit::kKeyLeftArrow) ||
      key.code == VirtualKeyCode(appkit::kKeyRightArrow))
    return OnKeyDown(key);
  // A key of the table is reported as handled without running its command. The comparison includes
  // the modifiers, so a different combination passes on.
  return std::any_of(keys_, keys_ + keyCount_,
                     [&](const LKeyToCommandMap& entry) { return entry.key.code == key.code; });
}

// Ends an arrow's hold through the same commands as a released button, so keys and buttons step
// alike.
bool LVideoPreview::OnKeyUp(const LKey& key) {
  const uint32_t code = key.code & ~kKeyModifierMask;
  if (noSeek_ || (key.code & kKeyModifierMask) != 0)
    return false;
  if (code == VirtualKeyCode(appkit::kKeyLeftArrow)) {
    OnCommand(kBackReleased, 0);
    return true;
  }
  if (code == VirtualKeyCode(appkit::kKeyRightArrow)) {
    OnCommand(kForwardReleased, 0);
    return true;
  }
  return false;
}

// Adds the key that sends the same command, in brackets, when the key table has one. It runs after
// the buttons are created, since a tip for a missing view is skipped.
void LVideoPreview::SetToolTips() {
  struct ToolTipSetter : LButtonToolTipSetter {
    LVideoPreview* preview;
    void SetButtonToolTip(uint32_t id, const char* text) override {
      appkit::View* view = ::GetControlView(preview, static_cast<int>(id));
      if (!view)
        return;
      std::string tip = text;
      LKey key;
      if (preview->KeyOf(id, &key)) {
        std::string name;
        LKey::GetDisplayName(key, &name);
        tip += " (" + name + ")";
      }
      view->SetToolTip(tip);
    }
  };
  const LButtonToolTipEntry kTips[] = {
      {kStartButtonId,
       multiFile_ ? "Skip to previous video" : "Return to the start of the recorded video"},
      {kBackButtonId, "Move back in the recorded video"},
      {kPlayPauseCommand, "Play/Pause the recorded video"},
      {kForwardButtonId, "Move forward in the recorded video"},
      {kEndButtonId, multiFile_ ? "Skip to next video" : "Go to the end of the recorded video"},
  };
  ToolTipSetter setter;
  setter.preview = this;
  SetButtonToolTipsFromTable(kTips, std::size(kTips), &setter);
}

// Built anew whenever its texts may change: at the opening, for another file and at each change of
// full screen. A still picture gets the full-screen item alone.
void LVideoPreview::BuildContextMenu() {
  menu_.Release();
  menu_.keys = keys_;
  menu_.keyCount = keyCount_;
  menu_.Create(this, "");
  menu_.AddItem(kFullScreenCommand, fullScreen_ ? "Exit Full Screen" : "Toggle Full Screen");
  if (isStillImage_)
    return;
  menu_.AddSeparator();
  menu_.AddItem(kPlayPauseCommand, "Play/pause");
  menu_.AddSeparator();
  menu_.AddItem(kBackButtonId, "Move back in the recorded video");
  menu_.AddItem(kForwardButtonId, "Move forward in the recorded video");
  menu_.AddSeparator();
  menu_.AddItem(kStartButtonId, multiFile_ ? "Skip to previous video" : "Go to start of video");
  menu_.AddItem(kEndButtonId, multiFile_ ? "Skip to next video" : "Go to end of video");
}

void LVideoPreview::ShowContextMenu() {
  if (!menu_.menu)
    return;
  // Set at each showing, because whether seeking works can change with the file.
  for (int id = kPositionBarId; id <= kEndButtonId; ++id)
    menu_.EnableItem(id, !noSeek_);
  PopupMenuAtMouse(&menu_, false);
}

void LVideoPreview::Display::OnRButtonUp(int32_t /*x*/, int32_t /*y*/) {
  owner_->OnCommand(kContextMenuCommand, 0);
}

// `fullScreen_` is what was asked for and `fullScreenState_.active` what the window is in;
// OnCommand compares them when the program is activated again. The controls are laid out afresh
// either way.
void LVideoPreview::SetFullScreen(bool on) {
  if (!on) {
    LeaveFullScreen();
  } else {
    // A stopped player's frame is redrawn as it stands: reading another one would step the
    // picture a frame on at each change.
    if (!player_.IsRunning())
      display_.RedrawRefit();
    fullScreenState_.window = this;
    ToggleFullScreenMode(fullScreenState_);
  }
  RelayoutControls();
}

void LVideoPreview::LeaveFullScreen() {
  fullScreen_ = false;
  LeaveFullScreenMode(fullScreenState_);
  if (!player_.IsRunning())
    display_.RedrawRefit();
}

// Shows a position on the bar and the indicator without touching the player, so reports can come
// through here without causing a seek. `furthest_` only grows here, also when the position goes
// back.
void LVideoPreview::SetPosition(int64_t ms) {
  bar_.SetPosition(ms, true, false);
  furthest_ = std::max(furthest_, ms);
  indicator_.position = ms;
  indicator_.furthest = furthest_;
  indicator_.length = length;
  if (indicator_.GetBoundView())
    indicator_.Redraw();
  OnPositionShown(ms);
}

void LVideoPreview::ProgressIndicator::Paint(LPaintContext& context) {
  const int w = Width(), h = Height();
  context.FillRect(0, 0, w, h, LGuiColorAlpha::FromBytes(255, 255, 255));
  // Keeps a video without length from being divided by and leaves a tiny control with just its
  // frame.
  if (length > 0 && w > 2 && h > 2) {
    auto across = [&](int64_t ms) {
      // Scales to the width inside the frame: at 202 pixels and a length of 1000, position 250
      // gives 250 * 200 / 1000 = 50. The limits keep the fill within the frame.
      return static_cast<int>(std::clamp<int64_t>(ms, 0, length) * (w - 2) / length);
    };
    // The furthest point is painted first and the current position over it, so the lighter part
    // shows only where the video has already been.
    context.FillRect(1, 1, across(furthest), h - 2, LGuiColorAlpha::FromBytes(187, 201, 225));
    context.FillRect(1, 1, across(position), h - 2, LGuiColorAlpha::FromBytes(90, 120, 180));
  }
  context.FrameRect(0, 0, w, h, LGuiColorAlpha::FromBytes(173, 173, 173));
}

// The bar already stands where the user put it, so it is read here and not set again.
void LVideoPreview::OnUserPositionChange(int /*id*/) {
  position = std::clamp<int64_t>(bar_.position, 0, std::max<int64_t>(length, 0));
  atStart_ = position == 0;
  const bool running = player_.IsRunning();
  player_.Seek(position);
  if (running)
    player_.Resume();
  furthest_ = std::max(furthest_, position);
  OnPositionShown(position);
}

void LVideoPreview::StoreMode(int mode) {
  // Enough for the longest 32-bit int, 11 characters and the closing null.
  char text[16];
  std::snprintf(text, sizeof text, "%d", mode);
  SettingsRegistry::SetUserString(kSettingsSection, kModeSetting, text);
}

// A negative `mode_` means that none has been applied yet. A mode already stored and applied is
// not applied again, except "Fit to window", where FitWindow only acts on a window too low or too
// large.
void LVideoPreview::ApplyMode() {
  const int selected = GetPullDownSelectionPair(this, kModeListId).index;
  if (selected < kFitToWindow || selected > kActualSize)
    return;
  const int stored = SettingsRegistry::GetUserInt(kSettingsSection, kModeSetting, kFitToWindow);
  const bool unset = mode_ < 0;
  mode_ = selected;
  if (selected != stored || unset || selected == kFitToWindow) {
    StoreMode(selected);
    const LImageFormat& format = video_.Get()->GetFormat();
    FitWindow(format.width, format.height);
  }
}

// Sizes the window for `mode_`, given the picture's size. "Fit to screen" takes the visible frame,
// and "Fit to window" keeps the present one, raised to a least height. Actual size is used when
// chosen, or when the fitted window is too large for the screen; if that does not fit either, the
// mode falls back to "Fit to screen".
void LVideoPreview::FitWindow(int width, int height) {
  if (!window)
    return;
  const gfx::Rect frame = window->Frame();
  appkit::Screen* screen = window->GetScreen() ? window->GetScreen() : appkit::Screen::Main();
  if (!screen)
    return;
  gfx::Rect visible = screen->VisibleFrame();
  if (visible.Width() <= 0 || visible.Height() <= 0)
    visible = screen->Frame();
  const double u = charHeightPoints, c = charWidthPoints;
  const gfx::Rect content = window->ContentRect();
  // What the title bar and borders add; the frame set at the end includes them.
  const double extraWidth = frame.Width() - content.Width();
  const double extraHeight = frame.Height() - content.Height();
  auto fits = [&](double w, double h) { return w <= visible.Width() && h <= visible.Height(); };
  gfx::Rect target = frame;
  bool done = false;
  if (mode_ == kFitToScreen) {
    target = visible;
    done = true;
  } else if (mode_ == kFitToWindow) {
    const double least = std::round(kLeastFittedHeight * u);
    if (target.Height() < least) {
      // Grows downwards from its top, moved up when that leaves the screen.
      const double top = target.MaxY();
      // Screen coordinates grow upwards, so keeping the top means lowering y. With a top of 700
      // and a least height of 640, y becomes 60.
      double y = top - least;
      y = std::max(y, static_cast<double>(visible.Y()));
      target = gfx::Rect(target.X(), y, target.Width(), least);
    }
    done = fits(target.Width(), target.Height());
  }
  if (!done) {
    double w = std::round(width + extraWidth);
    const double h =
        std::round(height + (kButtonHeight + kBarHeight + 2 * kRowGap) * u + extraHeight);
    // A picture without a size cannot be shown at actual size and takes the same fallback as one
    // that is too large.
    if (width > 0 && height > 0 && fits(w, h)) {
      w = std::max(w, std::round(kLeastFittedWidth * c));
      // The window grows or shrinks about its centre, then is shifted so that its left edge and
      // its top stay on the screen.
      const double centreX = frame.X() + frame.Width() / 2;
      const double centreY = frame.Y() + frame.Height() / 2;
      double x = std::round(centreX - w / 2);
      double y = std::round(centreY - h / 2);
      x = std::max(x, static_cast<double>(visible.X()));
      y = std::min(y, visible.MaxY() - h);
      target = gfx::Rect(x, y, w, h);
    } else {
      if (!SettingsRegistry::UserValueExists(kSettingsSection, kWarningSetting) ||
          SettingsRegistry::GetUserInt(kSettingsSection, kWarningSetting, 1) != 0) {
        // The box waits for the user, so a playing video is paused and goes on once it is closed.
        const bool playing = player_.IsRunning();
        if (playing)
          player_.Pause();
        LMessageBox box(GetView(),
                        "Actual video size is larger than the maximum preview size. Preview mode "
                        "will become 'Fit to screen'.",
                        "Video Size Too Large");
        box.showSuppression = true;
        CopyMessageBoxText(box.suppressionText, "Don't show this again in the future");
        box.Run();
        if (box.suppressed)
          SettingsRegistry::SetUserString(kSettingsSection, kWarningSetting, "0");
        if (playing)
          PlayOn();
      }
      target = visible;
      // The mode, the list and the setting change together; otherwise the next ApplyMode would
      // find the old choice and warn again.
      mode_ = kFitToScreen;
      SelectPullDownItemRef(this, kModeListId, &mode_);
      StoreMode(kFitToScreen);
    }
  }
  // Only the size counts: a target that differs just in its place does not move the window.
  if (target.Width() == frame.Width() && target.Height() == frame.Height())
    return;
  // Tells OnResize that the change is not the user's, which would otherwise switch the mode back
  // to "Fit to window".
  programmaticResize_ = true;
  window->SetFrame(target);
  // Read back because the window may not take exactly the frame asked for; OnResize compares with
  // the size it really got.
  const gfx::Rect placed = window->Frame();
  fittedWidth_ = std::lround(placed.Width());
  fittedHeight_ = std::lround(placed.Height());
  // The fitted frame as the placement keeps frames (desktop pixels).
  for (const LPlacementValue& value : PlacementValues(*this, false)) {
    if (std::strcmp(value.name, "Maximized") != 0)
      SettingsRegistry::SetUserString(kSettingsSection, value.name, value.text.c_str());
  }
  programmaticResize_ = false;
}

// Needed only in the two modes that set a size of their own. A call that finds the fitted size
// unchanged is not taken for the user's resizing.
void LVideoPreview::OnResize() {
  if (programmaticResize_ || fullScreen_ || fullScreenState_.active || !window)
    return;
  if (mode_ != kFitToScreen && mode_ != kActualSize)
    return;
  const gfx::Rect frame = window->Frame();
  if (std::lround(frame.Width()) == fittedWidth_ && std::lround(frame.Height()) == fittedHeight_)
    return;
  // The user sized the window: it keeps the size they chose.
  mode_ = kFitToWindow;
  SelectPullDownItemRef(this, kModeListId, &mode_);
  StoreMode(kFitToWindow);
}

void LVideoPreview::OnPositionChanged(int64_t positionMs, int /*reserved*/) {
  // The first report after a move to the start counts as 0, even when it already names a slightly
  // later time.
  if (atStart_) {
    atStart_ = false;
    positionMs = 0;
  }
  if (holding_) {
    // The report was on its way before the step.
    holding_ = false;
    stepFromEnd_ = false;
    return;
  }
  // A report beyond the end is ignored, so `position` keeps within the length.
  if (length > 0 && positionMs > length)
    return;
  position = positionMs;
  SetPosition(positionMs);
}

void LVideoPreview::OnPlaybackFinished(int /*reserved*/) {
  // The player's thread ended and its sound player stopped.
  startAnew_ = true;
  // With `position` at 4000, going back 1200 leads to 2800, and a further finish goes back again.
  // At 0 the flag is cleared, which ends these attempts.
  if (holding_ && stepFromEnd_) {
    // A step back from the end ran into the end again: go back further.
    position -= 1200;
    if (position < 0) {
      position = 0;
      stepFromEnd_ = false;
    }
    SetPosition(position);
    player_.Seek(position);
    return;
  }
  // Set to the full length even if the last report fell short, because PlayPause starts from the
  // beginning only when `position` is at an end.
  position = length;
  SetPosition(length);
  ShowPlayImage(false);
}
