// The main window's transport: play, stop with back-step, winding, the jumps, previous and next
// dictation, the volume, the transport buttons and the video preview that takes the transport
// over while it is open. All of it drives the dictation player on the main thread.

#include <algorithm>
#include <cstdio>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialogs/jump_to_time_dialog.h"
#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "core/text/utf.h"
#include "core/threads/lock_object.h"
#include "dictation/record/dictation.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/messages/message_box.h"

namespace {

constexpr char kTransportSettings[] = "Settings";
constexpr int kVolumeControlId = 1008;
constexpr int kPlayButtonId = 1054;
constexpr int kStopButtonId = 1059;
constexpr int kRewindButtonId = 1061;
constexpr int kFastForwardButtonId = 1062;
constexpr int64_t kJumpStepMs = 5000;
constexpr int64_t kEndBackOffMs = 1000;
constexpr int kVolumeStepDb = 2;

enum TransportStateValue : int32_t {
  kStateStopped = 0,
  kStatePlaying = 1,
  kStateForwardFromPlaying = 2,
  kStateForwardFromStopped = 3,
  kStateRewindFromPlaying = 4,
  kStateRewindFromStopped = 5,
};

constexpr char kLoadErrorCaption[] = "Tarvel - File Load Error";
constexpr char kPlaybackFailedCaption[] = "Playback Failed";
constexpr char kPlaybackFailedText[] =
    "Please check that your audio hardware is functioning correctly and that \"Sound device\" "
    "on the \"Playback\" tab of Tarvel Settings (Settings > Playback...) has been correctly "
    "configured.";

int TransportSetting(const char* name, int defaultValue) {
  return SettingsRegistry::GetUserInt(kTransportSettings, name, defaultValue);
}

// Where playing is now: the output's played position while the player plays (its source less
// what waits for the device, taken under the player's lock, which its fill holds), else the
// processed source's position (under the lock of a preview that reads it).
int64_t LivePositionMs(DictationPlayer& glue) {
  auto& player = glue.player;
  if (player.playing) {
    LAutoLock hold(player.mutex);
    return FramesToMs(player.output.GetPlayedPosition(), player.source.GetRate());
  }
  return glue.ProcessedPositionMs();
}

bool IsSoundRunning(DictationPlayer& glue) {
  return glue.player.playing || glue.Video().IsDisplayRunning();
}

// The winding stage's start and top speed from the settings: "rwdfwdmode" 1 keeps the start
// speed all along.
struct WindingSpeeds {
  double start;
  double top;
};
WindingSpeeds ReadWindingSpeeds(const char* startName, const char* topName) {
  const double start = TransportSetting(startName, 150) / 100.0;
  if (TransportSetting("rwdfwdmode", 0) == 1)
    return {start, start};
  return {start, TransportSetting(topName, 800) / 100.0};
}

}  // namespace

void MainDialog::UpdateTransportButtons() {
  const int32_t state = transportState;
  SetCheckButtonState(this, kStopButtonId, state == kStateStopped);
  SetCheckButtonState(this, kPlayButtonId,
                      state == kStatePlaying || state == kStateForwardFromPlaying ||
                          state == kStateRewindFromPlaying);
  SetCheckButtonState(this, kFastForwardButtonId,
                      state == kStateForwardFromPlaying || state == kStateForwardFromStopped);
  SetCheckButtonState(this, kRewindButtonId,
                      state == kStateRewindFromPlaying || state == kStateRewindFromStopped);
}

// Starts the player; on failure tells the user and stops. True when it plays.
static bool StartTransportPlayer(MainDialog& dialog) {
  if (dialog.playerGlue.Play())
    return true;
  ShowMessage(&dialog, kPlaybackFailedText, kPlaybackFailedCaption);
  dialog.StopWithBackStep();
  return false;
}

// A jump ends a wind: the player stops where the wind had got to, without the winding stage,
// and the jump then acts as when stopped. True when the wind had started from playing, so that
// playing goes on from the jump's target.
static bool EndWindForJump(MainDialog& dialog) {
  const int32_t state = dialog.transportState;
  if (state < kStateForwardFromPlaying || state > kStateRewindFromStopped)
    return false;
  dialog.StopWithBackStep();  // no back-step: the state is not playing
  dialog.transportState = kStateStopped;
  (void)dialog.BuildPlaybackChain(false);
  dialog.UpdateTransportButtons();
  return state == kStateForwardFromPlaying || state == kStateRewindFromPlaying;
}

void MainDialog::Play(bool withPausing) {
  if (videoPreview) {
    GivePreviewTheSpeed();
    if (!videoPreview->IsRunning())
      videoPreview->SendPreviewCommand(LVideoPreview::kPlayPauseCommand);
    return;
  }
  StopWithBackStep();
  busy = false;
  Dictation* record = selectedDictation;
  if (!record)
    return;
  if (!record->loadError.IsEmpty()) {
    ShowMessage(this, record->loadError.c_str(), kLoadErrorCaption);
    return;
  }
  // A dictation still loading has nothing to play (the player holds no other's sound either).
  if (!IniFile::GetBool(record->path, Dictation::kFileSection, "loadcomplete", false))
    return;
  if (BuildPlaybackChain(false)) {
    // A stage that cannot be made leaves the chain before it; playing goes on.
    (void)playerGlue.SetSpeed(speed / 100.0);
    if (withPausing)
      (void)playerGlue.EnablePausing();
  }
  // At least a second before the end; a dictation shorter than that starts at 0.
  const int64_t start = position >= 1 ? std::max<int64_t>(std::min(position, length - 1000), 0) : 0;
  playerGlue.SetPosition(start);
  if (!StartTransportPlayer(*this))
    return;
  transportState = kStatePlaying;
  UpdateTransportButtons();
}

void MainDialog::StopWithBackStep() {
  const int32_t state = transportState;
  const int64_t backStep =
      state == kStatePlaying ? std::max(TransportSetting("backstep", 1000), 0) : 0;
  if (videoPreview) {
    videoPreview->PauseAndMoveBy(-backStep);
    return;
  }
  if (!IsSoundRunning(playerGlue))
    return;
  const int64_t at = std::max<int64_t>(LivePositionMs(playerGlue) - backStep, 0);
  playerGlue.Stop();
  playerGlue.SetPosition(at);
  position = at;
  RefreshPositionDisplay();
}

// The sound the preview plays: the chain at the play speed, without what a wind left in it.
static void BuildPreviewSound(MainDialog& dialog) {
  if (dialog.BuildPlaybackChain(false))
    (void)dialog.playerGlue.SetSpeed(dialog.speed / 100.0);
}

// The chain of a wind: the play chain without range compression, then the winding stage, which
// ramps from the start to the top speed of the settings (backwards for a rewind). False when the
// chain cannot be built (nothing to wind).
static bool BuildWindingChain(MainDialog& dialog, bool rewind) {
  if (!dialog.BuildPlaybackChain(true))
    return false;
  const WindingSpeeds speeds = rewind ? ReadWindingSpeeds("rwdspeed", "rwdspeedmax")
                                      : ReadWindingSpeeds("fwdspeed", "fwdspeedmax");
  const double sign = rewind ? -1.0 : 1.0;
  (void)dialog.playerGlue.SetWindingSpeed(sign * speeds.start, sign * speeds.top);
  return true;
}

// A wind while the preview is open winds the preview from its position moved by `deltaMs`: it
// plays the wind's chain, which the main window builds as for its own wind, with the picture of
// its key frames, so that a hold winds as far there as in the pane. The wind's state is
// `windState`. A rewind to the start ends at once.
static void WindPreview(MainDialog& dialog, int64_t deltaMs, int32_t windState) {
  TVVideoPreviewDlg& preview = *dialog.videoPreview;
  const bool rewind = deltaMs < 0;
  preview.Wind(deltaMs, [&] { (void)BuildWindingChain(dialog, rewind); });
  if (rewind && preview.position == 0) {
    dialog.EndWinding();
    return;
  }
  dialog.transportState = windState;
  dialog.UpdateTransportButtons();
}

void MainDialog::Rewind() {
  const int32_t before = transportState;
  if (before == kStateRewindFromPlaying || before == kStateRewindFromStopped)
    return;
  const int64_t step = TransportSetting("rwdstep", 500);
  const bool fromPlaying = before == kStatePlaying || before == kStateForwardFromPlaying;
  if (videoPreview) {
    WindPreview(*this, -step, fromPlaying ? kStateRewindFromPlaying : kStateRewindFromStopped);
    return;
  }
  const int64_t current = fromPlaying ? LivePositionMs(playerGlue) : position;
  const int64_t target = std::max<int64_t>(current - step, 0);
  playerGlue.Stop();
  if (selectedDictation) {
    if (target != 0)
      (void)BuildWindingChain(*this, true);
    else
      (void)BuildPlaybackChain(true);
    playerGlue.SetPosition(target);
    if (target == 0) {
      EndWinding();
    } else {
      if (!StartTransportPlayer(*this))
        return;
      transportState = fromPlaying ? kStateRewindFromPlaying : kStateRewindFromStopped;
    }
  }
  UpdateTransportButtons();
}

void MainDialog::FastForward() {
  const int32_t before = transportState;
  if (before == kStateForwardFromPlaying || before == kStateForwardFromStopped)
    return;
  const int64_t step = TransportSetting("fwdstep", 500);
  const bool fromPlaying = before == kStatePlaying || before == kStateRewindFromPlaying;
  if (videoPreview) {
    if (videoPreview->position + step > videoPreview->length)
      JumpToEnd();
    else
      WindPreview(*this, step, fromPlaying ? kStateForwardFromPlaying : kStateForwardFromStopped);
    return;
  }
  const int64_t current = fromPlaying ? LivePositionMs(playerGlue) : position;
  const int64_t target = current + step;
  playerGlue.Stop();
  if (selectedDictation) {
    (void)BuildWindingChain(*this, false);
    if (target > playerGlue.GetLength()) {
      JumpToEnd();
    } else {
      playerGlue.SetPosition(target);
      if (!StartTransportPlayer(*this))
        return;
      transportState = fromPlaying ? kStateForwardFromPlaying : kStateForwardFromStopped;
    }
  }
  UpdateTransportButtons();
}

void MainDialog::EndWinding() {
  const int32_t before = transportState;
  if (before == kStatePlaying)
    return;
  StopWithBackStep();
  // A wind the player ended itself, or one in the preview, leaves no stop notification.
  transportState = kStateStopped;
  // The preview stands where its wind got to, with the play chain's sound.
  const bool previewWound =
      videoPreview && videoPreview->EndWind([this] { BuildPreviewSound(*this); });
  if (before == kStateRewindFromPlaying || before == kStateForwardFromPlaying) {
    Play(false);
  } else if (previewWound) {
    // Stopped there, it shows that position's own picture.
    videoPreview->UpdatePlayer();
  } else if (!videoPreview) {
    // The wind's stages go, so that where it ended and every later move show their own frame. (An
    // open preview stands where the wind ended, and the window's position is the preview's.)
    (void)BuildPlaybackChain(false);
    playerGlue.SetPosition(LivePositionMs(playerGlue));
  }
  UpdateTransportButtons();
}

void MainDialog::StepWinding(bool rewind) {
  if (rewind)
    Rewind();
  else
    FastForward();
  EndWinding();
}

void MainDialog::JumpToStart() {
  if (videoPreview) {
    videoPreview->JumpToStart();
    return;
  }
  const bool resume = EndWindForJump(*this);
  playerGlue.SetPosition(0);
  if (resume || IsSoundRunning(playerGlue)) {
    Play(false);
  } else {
    position = 0;
    RefreshPositionDisplay();
  }
}

void MainDialog::JumpToEnd() {
  if (videoPreview) {
    videoPreview->JumpToEnd();
    return;
  }
  const bool woundFromPlaying = EndWindForJump(*this);
  (void)BuildPlaybackChain(false);
  const bool resume = woundFromPlaying || IsSoundRunning(playerGlue);
  const int64_t target = playerGlue.GetLength() - (resume ? kEndBackOffMs : 0);
  playerGlue.SetPosition(target);
  if (resume) {
    Play(false);
  } else {
    position = std::max<int64_t>(target, 0);
    RefreshPositionDisplay();
  }
}

void MainDialog::JumpToTime() {
  if (GetListSelectedCount(this, kDictationListId) != 1 || !selectedDictation)
    return;
  int64_t time = position;
  if (!ShowJumpToTimeDialog(this, &time, selectedDictation, length))
    return;
  if (time >= length) {
    JumpToEnd();
    return;
  }
  if (videoPreview) {
    videoPreview->JumpTo(time);
    return;
  }
  const bool resume = EndWindForJump(*this);
  playerGlue.SetPosition(time);
  if (IsSoundRunning(playerGlue))
    return;  // playing goes on from there
  position = std::max<int64_t>(time, 0);
  RefreshPositionDisplay();
  if (resume)
    Play(false);
}

// Moves the position by `deltaMs`: an open preview moves itself (its sound with it) and the
// stored position takes where it went; a stopped player only moves the stored position within the
// length; a playing one restarts from the live position moved.
static void JumpTransportBy(MainDialog& dialog, int64_t deltaMs) {
  DictationPlayer& glue = dialog.playerGlue;
  if (dialog.videoPreview) {
    dialog.videoPreview->MoveBy(deltaMs);
    dialog.position = dialog.videoPreview->position;
    dialog.RefreshPositionDisplay();
    return;
  }
  const bool resume = EndWindForJump(dialog);
  if (!IsSoundRunning(glue)) {
    dialog.position =
        std::clamp<int64_t>(dialog.position + deltaMs, 0, std::max<int64_t>(dialog.length, 0));
    glue.SetPosition(dialog.position);
    dialog.RefreshPositionDisplay();
    if (resume)
      dialog.Play(false);
    return;
  }
  int64_t at = LivePositionMs(glue) + deltaMs;
  at = deltaMs < 0 ? std::max<int64_t>(at, 0) : std::min(at, glue.GetLength());
  dialog.position = at;
  glue.Stop();
  glue.SetPosition(at);
  if (!StartTransportPlayer(dialog))
    return;
  dialog.transportState = kStatePlaying;
  dialog.UpdateTransportButtons();
}

void MainDialog::JumpBack() {
  JumpTransportBy(*this, -kJumpStepMs);
}

void MainDialog::JumpForward() {
  JumpTransportBy(*this, kJumpStepMs);
}

// Selects and loads `row` unless the selection's own command already loaded it.
static void SelectAndLoadDictationRow(MainDialog& dialog, int row) {
  ListSelectOnly(&dialog, kDictationListId, row);
  if (dialog.selectedDictation != DictationOfRow(&dialog, row))
    dialog.LoadSelectedDictation(false);
}

void MainDialog::SelectPreviousDictation() {
  const int row = GetListFirstSelectedRow(this, kDictationListId);
  if (row > 0)
    SelectAndLoadDictationRow(*this, row - 1);
  position = 0;
  RefreshPositionDisplay();
}

void MainDialog::SelectNextDictation() {
  const int row = GetListFirstSelectedRow(this, kDictationListId);
  if (row + 1 >= ListGetRowCount(this, kDictationListId))
    return;
  SelectAndLoadDictationRow(*this, row + 1);
  position = 0;
  RefreshPositionDisplay();
}

void MainDialog::VolumeUp() {
  const int level = GetDBEditLevel(this, kVolumeControlId) + kVolumeStepDb;
  SetDBEditLevel(this, kVolumeControlId, std::min(level, 127));
  ApplyVolumeControl();
}

void MainDialog::VolumeDown() {
  const int level = GetDBEditLevel(this, kVolumeControlId) - kVolumeStepDb;
  SetDBEditLevel(this, kVolumeControlId, level < -126 ? -127 : level);
  ApplyVolumeControl();
}

void MainDialog::ApplyVolumeControl() {
  const int level = GetDBEditLevel(this, kVolumeControlId);
  SettingsRegistry::SetUserInt(kTransportSettings, "soundoutvolume", level);
  if (level != volume) {
    SetDBEditLevel(this, kVolumeControlId, level);
    volume = static_cast<signed char>(level);
  }
  playerGlue.player.output.SetVolume(volume);
}

void MainDialog::OpenVideoPreview() {
  Dictation* record = selectedDictation;
  if (!record)
    return;
  char media[kPathSize];
  record->GetMediaPath(media);
  if (!media[0] || !FileExists(media))
    return;
  playerGlue.Stop();
  char loadFile[kPathSize];
  record->GetLoadFile(loadFile);
  char name[kPathSize];
  if (!PathGetFileName(name, loadFile))
    name[0] = 0;
  char caption[kPathSize];
  FileNameForDisplay(caption, name, sizeof caption);
  CloseVideoPreview(false);
  BuildPreviewSound(*this);
  videoPreview = TVVideoPreviewDlg::Make(playerGlue, caption);
  if (!videoPreview)
    return;
  videoPreview->speedPercent = speed;
  // The window's position is the preview's while it is open.
  videoPreview->positionListener = [this](int64_t ms) {
    position = ms;
    RefreshPositionDisplay();
  };
  videoPreview->Open(this, position);
  // Laid out as a resize lays it out, in the same client area, so that the close restores it.
  RelayoutControls();
}

void MainDialog::GivePreviewTheSpeed() {
  if (videoPreview)
    videoPreview->PlayAtSpeed(speed, [this] { BuildPreviewSound(*this); });
}

void MainDialog::CloseVideoPreview(bool refit) {
  if (!videoPreview)
    return;
  // The window stays where the preview stood, whatever it reports as it goes.
  videoPreview->positionListener = nullptr;
  if (videoPreview->IsRunning())
    OnStopped(0);
  // A wind's chain goes with the preview that played it.
  (void)videoPreview->EndWind([this] { BuildPreviewSound(*this); });
  videoPreview->EndPreviewWindow(TVVideoPreviewDlg::kEndCode);
  videoPreview.reset();
  if (refit)
    RelayoutControls();
}
