// The player's sliders and playback-setting commands of the main window: position-slider
// tracking, the speed slider, play at a set speed and the multi-channel change.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "platform/appkit/view.h"

namespace {

constexpr char kSettingsSection[] = "Settings";
constexpr int kPositionSliderControl = 1005;
constexpr int kSpeedLabelControl = 1009;
constexpr int kSpeedSliderControl = 1013;
constexpr int32_t kDraggingState = 7;
constexpr int32_t kPlayingState = 1;
constexpr int32_t kSliderSpeedRestartTimer = 10;
constexpr uint32_t kSliderSpeedRestartMs = 500;

}  // namespace

// Either source counts as playing: the sound player's own flag or a running video display. The
// slider drag, the multi-channel change and the position notifications rely on this one answer.
bool MainDialog::IsDictationPlaying() {
  return playerGlue.player.playing || playerGlue.Video().IsDisplayRunning();
}

// The first call of a drag notes whether sound was playing and stops it, later calls just move the
// position, and the call with released set ends the drag. A plain click can do all three in one
// call.
void MainDialog::TrackPositionSlider(bool released) {
  if (!sliderDragging) {
    sliderDragging = true;
    resumeAfterDrag = IsDictationPlaying();
    if (resumeAfterDrag) {
      transportState = kDraggingState;
      StopWithBackStep();
    }
  }
  const double value = GetTrackBarValue(this, kPositionSliderControl);
  // The slider's value is a percentage of the length, cut down to whole seconds. With a length of
  // 95500 ms and a value of 50, 47.75 s becomes 47 and the position 47000 ms. A negative value
  // gives 0.
  const double seconds =
      std::trunc(std::max(0.0, value / 100 * (static_cast<double>(length) / 1000)));
  position = static_cast<LSoundTime>(seconds) * 1000;
  // An open preview has the transport: it goes there, and plays on from there when it played.
  if (videoPreview)
    videoPreview->JumpTo(position);
  else
    playerGlue.SetPosition(position);
  if (released) {
    // Play starts again only when the drag itself interrupted it, so dragging in a stopped
    // dictation leaves it stopped.
    if (resumeAfterDrag)
      Play(false);
    sliderDragging = false;
  }
  RefreshPositionDisplay();
}

// The label follows the slider at once, but the speed is not applied to the player here; a 500 ms
// timer is set for that.
void MainDialog::ChangeSpeedFromSlider() {
  speed = GetTrackBarValue(this, kSpeedSliderControl);
  ShowSpeed();
  SetTimer(kSliderSpeedRestartTimer, kSliderSpeedRestartMs);
}

void MainDialog::ShowSpeed() {
  char text[64];
  std::snprintf(text, sizeof text, " Speed (%d%%):", speed);
  SetStaticText(this, kSpeedLabelControl, text);
  std::snprintf(text, sizeof text, "Playback Speed (%d%%) ", speed);
  if (appkit::View* slider = ::GetControlView(this, kSpeedSliderControl)) {
    slider->SetToolTip(text);
    // The slider is written only when its value differs from the last one shown. Without a slider
    // view shownSpeed stays as it was, so a later call still moves the slider.
    if (shownSpeed != speed) {
      SetTrackBarValue(this, kSpeedSliderControl, speed);
      shownSpeed = speed;
    }
  }
}

void MainDialog::PlayAtSpeed(PlaySpeed which) {
  const long percent =
      which == PlaySpeed::kSlow   ? SettingsRegistry::GetUserInt(kSettingsSection, "slowspeed", 50)
      : which == PlaySpeed::kFast ? SettingsRegistry::GetUserInt(kSettingsSection, "fastspeed", 150)
                                  : 100;
  if (!selectedDictation)
    return;
  // A dictation whose file does not say "loadcomplete" is left alone, and neither the speed nor
  // the transport changes.
  if (!IniFile::GetBool(selectedDictation->path, Dictation::kFileSection, "loadcomplete", false))
    return;
  ApplySpeed(static_cast<int>(percent));
  Play(false);
}

void MainDialog::ChangeMultiChannel() {
  if (IsDictationPlaying())
    Play(false);
  if (transportState != kPlayingState)
    return;
  const long backStep =
      std::max(0, SettingsRegistry::GetUserInt(kSettingsSection, "backstep", 1000));
  playerGlue.SetPosition(position <= backStep ? 0 : position + backStep);
}
