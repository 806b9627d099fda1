#include "app/mainwindow/player/video_preview_dialog.h"

#include <algorithm>
#include <iterator>

#include "app/mainwindow/player/dictation_player.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/key_codes.h"

namespace {

TVVideoPreviewDlg::Maker g_previewMaker = nullptr;

// The window's size in dialog units: by default, and at least.
constexpr int kPreviewWidth = 105;
constexpr int kPreviewHeight = 45;
constexpr int kPreviewMinimumHeight = 11;
// A running preview moved to its end resumes this much before it.
constexpr int64_t kPreviewEndBackOffMs = 1000;

}  // namespace

const LKeyToCommandMap TVVideoPreviewDlg::kPlayerKeys[6] = {
    {{' '}, kPlayPauseCommand},
    {{VirtualKeyCode(appkit::kKeyLeftArrow)}, kBackButtonId},
    {{VirtualKeyCode(appkit::kKeyRightArrow)}, kForwardButtonId},
    {{VirtualKeyCode(appkit::kKeyHome)}, kStartButtonId},
    {{VirtualKeyCode(appkit::kKeyEnd)}, kEndButtonId},
    {{VirtualKeyCode(appkit::kKeyReturn) | kKeyOptionBit}, kFullScreenCommand},
};

void TVVideoPreviewDlg::InstallMaker(Maker maker) {
  g_previewMaker = maker;
}

std::unique_ptr<TVVideoPreviewDlg> TVVideoPreviewDlg::Make(DictationPlayer& player,
                                                           const char* caption) {
  return g_previewMaker ? g_previewMaker(player, caption) : nullptr;
}

std::unique_ptr<TVVideoPreviewDlg> TVVideoPreviewDlg::MakeWindow(DictationPlayer& player,
                                                                 const char* caption) {
  // The processed sound plays at the player's speed but keeps the clip's positions, so the picture
  // goes with it on the clip's own time line: the window's length is the clip's, and the main
  // window's position means the same there. The opened video's reader is ours until we go: the
  // player's pane lets go of it first.
  player.LendVideo(true);
  auto preview = std::make_unique<TVVideoPreviewDlg>(player.Video().OpenedVideo(),
                                                     player.ProcessedSource(), caption);
  preview->SetKeyTable(kPlayerKeys, std::size(kPlayerKeys));
  // Our sound player's fill thread reads the main window's chain from now on: the main window
  // moves it under that thread's lock.
  preview->soundOwner_ = &player;
  player.ShareSoundWith(&preview->Player().SoundPlayer().mutex);
  return preview;
}

TVVideoPreviewDlg::~TVVideoPreviewDlg() {
  if (!soundOwner_)
    return;
  // Our player's threads end before the dictation player reads the video and moves the sound
  // again on its own.
  Player().Stop();
  soundOwner_->LendVideo(false);
  soundOwner_->ShareSoundWith(nullptr);
}

void TVVideoPreviewDlg::Open(LMacWindow* parent, int64_t positionMs) {
  owner_ = parent;
  SetOutput(DictationPlayer::OutputDeviceFromSettings(),
            DictationPlayer::OutputVolumeFromSettings());
  length = AttachSources();
  // The window starts playing there.
  position = std::clamp<int64_t>(positionMs, 0, std::max<int64_t>(length, 0));
  CreatePreviewWindow(parent, kPlacementName, kPreviewWidth, kPreviewHeight, kPreviewWidth,
                      kPreviewMinimumHeight);
  UpdatePlayer();
}

void TVVideoPreviewDlg::PlayAtSpeed(int percent, const std::function<void()>& build) {
  if ((percent == speedPercent && !winding_) || !soundOwner_)
    return;
  speedPercent = percent;
  // Playing ends a wind: its picture goes back to every frame.
  winding_ = false;
  Player().SetKeyFramesOnly(false);
  ReplaceSound([&] {
    build();
    return soundOwner_->ProcessedSource();
  });
}

void TVVideoPreviewDlg::Wind(int64_t deltaMs, const std::function<void()>& build) {
  if (IsRunning())
    SendPreviewCommand(kPlayPauseCommand);
  if (soundOwner_) {
    // A wind's sound runs too fast for every frame to be decoded: the picture shows the key frame
    // of each group of pictures the sound enters.
    Player().SetKeyFramesOnly(true);
    winding_ = true;
    // The player starts anew over the wind's sound, from where the step takes the window.
    ReplaceSound([&] {
      build();
      return soundOwner_->ProcessedSource();
    });
  }
  // No still of the step's position: the wind shows its own picture there at once.
  position = std::clamp<int64_t>(position + deltaMs, 0, std::max<int64_t>(length, 0));
  SetPosition(position);
  // At either end there is nothing to wind through (the main window ends the wind there).
  if (position > 0 && position < length)
    SendPreviewCommand(kPlayPauseCommand);
}

bool TVVideoPreviewDlg::EndWind(const std::function<void()>& build) {
  if (!winding_)
    return false;
  winding_ = false;
  if (IsRunning()) {
    SendPreviewCommand(kPlayPauseCommand);
    // The wind ends where its sound was heard, which the pause took (the last position the
    // player reported may be a key frame's decode older).
    position = std::clamp<int64_t>(Player().GetPosition(), 0, std::max<int64_t>(length, 0));
    SetPosition(position);
  }
  Player().SetKeyFramesOnly(false);
  ReplaceSound([&] {
    build();
    return soundOwner_->ProcessedSource();
  });
  return true;
}

void TVVideoPreviewDlg::OnPositionShown(int64_t ms) {
  if (positionListener)
    positionListener(ms);
}

void TVVideoPreviewDlg::SetLimitedPosition(int64_t ms) {
  position = std::clamp<int64_t>(ms, 0, std::max<int64_t>(length, 0));
  UpdatePlayer();
}

void TVVideoPreviewDlg::PauseAndMoveBy(int64_t deltaMs) {
  if (IsRunning())
    SendPreviewCommand(kPlayPauseCommand);
  if (deltaMs != 0)
    SetLimitedPosition(position + deltaMs);
}

void TVVideoPreviewDlg::MoveTo(int64_t stoppedMs, int64_t runningMs) {
  if (!IsRunning()) {
    SetLimitedPosition(stoppedMs);
    return;
  }
  SendPreviewCommand(kPlayPauseCommand);
  SetLimitedPosition(runningMs);
  SendPreviewCommand(kPlayPauseCommand);
}

void TVVideoPreviewDlg::JumpToStart() {
  MoveTo(0, 0);
}

void TVVideoPreviewDlg::JumpTo(int64_t ms) {
  MoveTo(ms, ms);
}

void TVVideoPreviewDlg::MoveBy(int64_t deltaMs) {
  MoveTo(position + deltaMs, position + deltaMs);
}

void TVVideoPreviewDlg::JumpToEnd() {
  MoveTo(length, length - kPreviewEndBackOffMs);
}

bool TVVideoPreviewDlg::OnCloseQuery() {
  if (owner_)
    LMacWindow::PostCommandToSelf(owner_->GetView(), kClosedEvent,
                                  static_cast<uint64_t>(std::max<int64_t>(position, 0)), 0);
  return true;
}
