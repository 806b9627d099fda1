/*
 * Runs the modal window that plays a dictation, and gives its callers message boxes and a video
 * player over a parent window. RunDictationPlayWindow fills a request on its stack, runs the
 * window on it and returns the result that the window left there. Within the window, OnInit takes
 * the sound and its length, Layout places the controls, and the key handlers deal with a few keys
 * themselves before the base class gets the rest.
 */
#include "app/playerwindow/dictation_play_window.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/playerwindow/player_layout.h"
#include "core/threads/progress_task.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_views.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/messages/message_box.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/key_codes.h"
#include "video/open/media_open.h"
#include "video/windows/video_player.h"
#include "video/windows/video_preview.h"

namespace {

// The language handed to the media opener (which does not use it).
constexpr char kOpenLanguage[] = "en";

// The video player window's keys: Space plays and pauses, Escape and Ctrl+W close it.
const LKeyToCommandMap kVideoPlayerKeys[] = {
    {{' '}, LVideoPlayer::kPlayPauseId},
    {{VirtualKeyCode(appkit::kKeyEscape)}, LVideoPlayer::kCloseCommand},
    {{kKeyCommandBit | 'W'}, LVideoPlayer::kCloseCommand},
};

// Opens a video's picture and sound under a progress window, which shows what the opening reports
// (protected content names itself there).
class PlayerOpenTask : public LProgressTask {
 public:
  // The path and both sources are borrowed and must outlive the modal run, which fills the sources
  // in place.
  PlayerOpenTask(const char* path, LVideoSource* video, LSoundSource* sound)
      : LProgressTask(LVideoPreview::kOpeningTitle), path_(path), video_(video), sound_(sound) {}
  int Operation() override {
    OpenMediaSources(this, path_, video_, sound_, kOpenLanguage, true);
    // Says that the opening was attempted, not that the media could be opened; the operation
    // returns kResultDone in either case.
    opened = true;
    return kResultDone;
  }
  bool opened = false;  // false when no progress window could be run

 private:
  const char* path_;
  LVideoSource* video_;
  LSoundSource* sound_;
};

void Place(LMacWindow* window, int id, const PlayerLayout::Box& box) {
  MoveControl(window, id, box.x, box.y, box.width, box.height);
}

}  // namespace

void DictationPlayWindow::OnInit() {
  PlayerWindow::OnInit();
  // Without a usable source the window still opens, with length 0 and a rate of 44100.
  const bool usable = playedSource.Get() && playedSource.GetStatus() == kSourceUsable;
  length = usable ? FramesToMs(playedSource->GetLength(), playedSource.GetRate()) : 0;
  sampleRate = usable ? static_cast<uint32_t>(playedSource.GetRate()) : 44100;
  SetPositionDisplay(0);
  RelayoutControls();
  if (hasWaveform && request) {
    // With a waveform, the player and the wave display each take a sound from the request by a
    // call of their own.
    playedSource = request->GetSound();
    waveSource = request->GetSound();
    // The played source has just been replaced, so the length is taken again from the new one; an
    // unusable one leaves the earlier length.
    if (playedSource.Get() && playedSource.GetStatus() == kSourceUsable)
      length = FramesToMs(playedSource->GetLength(), playedSource.GetRate());
    waveDisplay.SetSource(waveSource);
  }
  // The start is left to the timer's handler, so it does not happen inside OnInit.
  SetTimer(kStartTimerId, 0);
}

void DictationPlayWindow::Layout(int width, int height) {
  const PlayerLayout layout =
      PlayerLayout::Compute(width, height, charWidthPixels, charHeightPixels, hasWaveform);
  appkit::View* wave = GetControlView(kWaveformId);
  // A waveform box of height 0 means that there is none: the control is hidden, and its place is
  // left alone.
  ShowControlView(wave, layout.waveform.height != 0);
  if (layout.waveform.height != 0)
    Place(this, kWaveformId, layout.waveform);
  Place(this, kPositionSliderId, layout.slider);
  Place(this, kTimeDisplayId, layout.time);
  Place(this, kLevelMeterId, layout.meter);
  Place(this, kVolumeId, layout.volume);
  Place(this, kDeviceListId, layout.device);
  // The order must match the boxes of topRow, since both are read with the same index.
  const int top[] = {kPlayButtonId, kPauseButtonId, kStopButtonId};
  for (int i = 0; i < 3; ++i)
    Place(this, top[i], layout.topRow[i]);
  // Paired with bottomRow by index in the same way, so a new button needs its box at the same
  // place.
  const int bottom[] = {kGoToStartButtonId, kRewindButtonId, kFastForwardButtonId,
                        kGoToEndButtonId};
  for (int i = 0; i < 4; ++i)
    Place(this, bottom[i], layout.bottomRow[i]);
}

bool DictationPlayWindow::OnKey(const LKey& key) {
  // Without a request there are no options, so the track keys fall through to the base class.
  const uint16_t options = request ? request->options : 0;
  // F5 is reported as handled without doing anything, which keeps it from the base class.
  if (key.code == VirtualKeyCode(appkit::kKeyF5))
    return true;
  // The whole code is compared, modifier bits included, so Page Down with a modifier is not a
  // track change and goes on to the base class.
  if ((options & PlayerWindowRequest::kNextTrack) &&
      key.code == VirtualKeyCode(appkit::kKeyPageDown)) {
    EndWithTrack(kNextTrackResult);
    return true;
  }
  if ((options & PlayerWindowRequest::kPreviousTrack) &&
      key.code == VirtualKeyCode(appkit::kKeyPageUp)) {
    EndWithTrack(kPreviousTrackResult);
    return true;
  }
  return PlayerWindow::OnKey(key);
}

void DictationPlayWindow::OnKeyUp(const LKey& key) {
  // The modifier bits are removed here, unlike in OnKey: an arrow released while Shift, say, is
  // held must still end the wind that its press began.
  const uint32_t code = key.code & ~kKeyModifierMask;
  if (code == VirtualKeyCode(appkit::kKeyRightArrow)) {
    // Releasing the key does what releasing the button would: the button comes up, then the
    // release command is sent.
    SetCheckButtonState(this, kFastForwardButtonId, false);
    OnCommand(kForwardReleasedCommand, 0);
  } else if (code == VirtualKeyCode(appkit::kKeyLeftArrow)) {
    SetCheckButtonState(this, kRewindButtonId, false);
    OnCommand(kRewindReleasedCommand, 0);
  }
}

// The result is stored before the base class is told to end, for the caller to read after the
// modal run; a null pointer means that nobody wants it.
void DictationPlayWindow::EndWithTrack(int trackResult) {
  if (result)
    *result = trackResult;
  PlayerWindow::EndWithTrack(trackResult);
}

int32_t RunDictationPlayWindow(LWindow* parent,
                               const char* wavPath,
                               const char* title,
                               const PlayerDialogLayout& layout) {
  PlayerWindowRequest request;
  request.options = PlayerWindowRequest::kDictation;
  // Layouts are recognized by the text of their names, so a copy of the layout without a waveform
  // works too.
  if (std::strcmp(layout.name, kPlayDlgNowaveLayout.name) == 0)
    request.options |= PlayerWindowRequest::kNoWaveform;
  // Title and path are cut to the size of their arrays, always with a terminating zero; null
  // becomes an empty string.
  std::snprintf(request.title, sizeof request.title, "%s", title ? title : "");
  std::snprintf(request.soundPath, sizeof request.soundPath, "%s", wavPath ? wavPath : "");
  // Stays 0 unless the window writes to it, for example kNextTrackResult when a track key ends it.
  int32_t result = 0;
  // The window keeps pointers to both locals. They are declared before it, so they are destroyed
  // after it.
  DictationPlayWindow window(&request, &result);
  LWindow::RunModalResizable(&window, parent, layout.name, layout.width, layout.height,
                             layout.minWidth, layout.minHeight);
  return result;
}

int DictationPlayerOpener::AskMessageBox(const char* caption,
                                         const char* text,
                                         const char* button1,
                                         const char* button2,
                                         const char* button3) {
  // The opener may have no parent window; the box then gets a null view.
  LMessageBox box(parent_ ? parent_->GetView() : nullptr, text, caption);
  // Only the first button has a default text; a null second or third one is passed on as empty
  // text.
  CopyMessageBoxText(box.button1, button1 ? button1 : "OK");
  CopyMessageBoxText(box.button2, button2 ? button2 : "");
  CopyMessageBoxText(box.button3, button3 ? button3 : "");
  return box.Run();
}

void DictationPlayerOpener::OpenVideoPlayerWindow(const char* mediaPath, const char* /*title*/) {
  LVideoPlayer player;
  LVideoSource video;
  LSoundSource sound;
  PlayerOpenTask open(mediaPath, &video, &sound);
  (void)open.RunModal(parent_);
  // When the progress window could not run, Operation was never called and the sources are still
  // empty, so the media is opened here without progress reports.
  if (!open.opened)
    OpenMediaSources(nullptr, mediaPath, &video, &sound, kOpenLanguage, true);
  // The keys are set before SetSources, which is the last call on the player before it is
  // destroyed on return.
  player.SetKeyTable(kVideoPlayerKeys, std::size(kVideoPlayerKeys));
  player.SetSources(video, parent_, sound);
}

void DictationPlayerOpener::RunAudioPlayerDialog(const char* wavPath,
                                                 const char* title,
                                                 const PlayerDialogLayout& layout) {
  (void)RunDictationPlayWindow(parent_, wavPath, title, layout);
}
