/*
 * Runs a modal window that plays one video with its sound. SetSources stores the sources and runs
 * the window; OnInit then sizes it to the picture, builds the controls and hands the sources to
 * the player, which begins to play. From there the button, the slider and the keys reach the
 * player through OnCommand, while the player's reports move the slider and the button's text. The
 * flag `dragging` settles which side leads: while it is set, the slider drives the player and
 * reports leave the slider alone.
 */
#include "video/windows/video_player.h"

#include <algorithm>
#include <cmath>

#include "audio/effects/channel_mix_effect.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/commands/command_ids.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/paint/gui_color.h"
#include "gui/paint/paint_context.h"
#include "gui/paint/paint_control_view.h"
#include "gui/placement/window_placement.h"
#include "image/format/rational.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/screen_coordinates.h"
#include "platform/appkit/window.h"

namespace {

// The message's text: centred both ways, on one line.
constexpr int kMessageCentred = 1;
constexpr int kMessageOneLine = 1;

// The visible frame of the window's screen (else the main screen's) in desktop pixels.
gfx::Rect VisibleFrameOf(const LMacWindow& owner) {
  appkit::Screen* screen = owner.window && owner.window->GetScreen() ? owner.window->GetScreen()
                                                                     : appkit::Screen::Main();
  // Without any screen the empty rectangle leads OnInit to its least size: a height of 0 - 60 is
  // raised to 150.
  if (!screen)
    return gfx::Rect();
  return appkit::ScreenRectToDesktopPixels(screen, screen->VisibleFrame());
}

}  // namespace

void LVideoPlayerDisplay::SetMessage(const char* text) {
  message_ = text;
  Redraw();
}

void LVideoPlayerDisplay::Paint(LPaintContext& context) {
  TVVideoDisplayControl::Paint(context);
  if (!message_)
    return;
  int w = 0, h = 0;
  context.GetPixelSize(&w, &h);
  context.textColour = LGuiColorAlpha::FromBytes(255, 255, 255);
  context.DrawTextInRect(message_, 0, 0, w, h, kMessageCentred, kMessageCentred, kMessageOneLine,
                         0);
}

LVideoPlayer::LVideoPlayer() = default;

// The player stops before the display it presents to is shut down.
LVideoPlayer::~LVideoPlayer() {
  player_.OnNotifyReset();
  player_.Stop();
  display_.Shutdown();
}

// Without a key table the key counts as not handled.
bool LVideoPlayer::KeyPart::OnKeyDown(const LKey& key) {
  return owner_->keys_ &&
         LKeyToCommandMap::Translate(owner_, key, owner_->keys_, owner_->keyCount_);
}

// The table is kept by pointer, so it has to outlive its use here. A null table forces the count
// to 0, so the pair never promises entries that are not there.
void LVideoPlayer::SetKeyTable(const LKeyToCommandMap* table, size_t count) {
  keys_ = table;
  keyCount_ = table ? count : 0;
}

void LVideoPlayer::AssignSources(const LVideoSource& video, const LSoundSource& sound) {
  video_ = video;
  sound_ = sound;
  // The source is tested before its channels are asked for, since a video may come without sound.
  // Six channels become two; one or two pass through unchanged.
  if (sound_.Get() && sound_.GetChannels() >= 3) {
    ChannelMixEffect downMix(2);
    LSoundSource mixed;
    sound_ = downMix.CreateStream(mixed, sound_);
  }
}

void LVideoPlayer::SetSources(const LVideoSource& video,
                              LWindow* parent,
                              const LSoundSource& sound) {
  AssignSources(video, sound);
  (void)RunModalFixedSize(this, parent, kRunSize, kRunSize);
}

void LVideoPlayer::OnInit() {
  // The video area: the frame's size, its width from the display aspect.
  const LImageFormat& format = video_.Get()->GetFormat();
  // A picture with either side 0 is treated like a source in error, which also keeps the size
  // below from collapsing.
  const bool noPicture = video_.HasError() || format.width == 0 || format.height == 0;
  int64_t frameWidth = noPicture ? kErrorWidth : format.width;
  const int64_t frameHeight = noPicture ? kErrorHeight : format.height;
  const LRational aspect = LRational::FromImageFormat(format);
  // The height is kept and the width follows the aspect, multiplied before dividing so that little
  // is lost: 576 lines at 16:9 give 576 * 16 / 9 = 1024. Without a usable aspect the stored width
  // stays.
  if (!noPicture && aspect.num != 0 && aspect.den != 0)
    frameWidth = std::max<int64_t>(frameHeight * aspect.num / aspect.den, 0);
  // The same three measures are used in ArrangeControls. What is added here around the picture is
  // taken off there, so an uncapped window gives the picture exactly its own size; change both
  // together.
  const int margin = DialogUnitsToPixelsX(1.25);
  const int gap = DialogUnitsToPixelsY(0.59);
  const int row = DialogUnitsToPixelsY(1.29);
  const gfx::Rect visible = VisibleFrameOf(*this);
  const int64_t visibleWidth = std::lround(visible.Width());
  const int64_t visibleHeight = std::lround(visible.Height());
  // Never below the least size, also on a screen too small for it.
  const int width = static_cast<int>(
      std::max<int64_t>(std::min(frameWidth + 2 * margin, visibleWidth), kMinimumSize));
  // On a visible height of 1055 a video 4000 high is cut to 1055 - 60 = 995.
  const int height = static_cast<int>(std::max<int64_t>(
      std::min(frameHeight + row + 3 * gap, visibleHeight - kScreenHeightMargin), kMinimumSize));

  SetKeyHandler(&keyPart_, this);
  SetResizableHandler(&resizable_);
  SetTitle(kTitle);
  SetFrameFullScreenAware(this, width, height, false);
  CenterWindowOnScreen();

  // The controls start as 1 by 1 placeholders; they get their real places from the layout at the
  // end.
  CreatePaintControlView(this, kVideoId, 0, 0, 1, 1, LPaintControlViewOptions{});
  display_.Attach(this, kVideoId);
  display_.Enable();
  if (noPicture)
    display_.SetMessage(kErrorText);
  // The window listens before the sources are set, because setting them starts playback and
  // reports may follow at once. That is also why the button is created with the pause text.
  player_.SetNotify(this);
  (void)player_.SetSources(video_, sound_);

  CreatePushButton(this, kPlayPauseId, kPauseText, 0, 0, 1, 1);
  AddTrackBar(this, kSliderId, LTrackBarFlags{});
  SetTrackBarCommand(this, kSliderId, kSliderMovedCommand);
  SetTrackBarReleaseCommand(this, kSliderId, kSliderReleasedCommand);
  length = video_.GetLength();
  // The range counts whole steps: 1050 ms gives 0 to 10, and the last 50 ms have no step of their
  // own.
  SetTrackBarRange(this, kSliderId, 0, static_cast<int>(length / kSliderStepMs));
  if (notSeekable) {
    EnableControl(this, kSliderId, false);
    RedrawControl(kSliderId);
    ShowControl(this, kSliderId, false);
    ShowControl(this, kPlayPauseId, false);
  }
  RelayoutControls();
}

// Undoes the connections OnInit made: the handlers, the player's reports and the display.
void LVideoPlayer::OnDestroy() {
  SetResizableHandler(nullptr);
  keyPart_.Detach();
  SavePlacement(kPlacementName);
  player_.OnNotifyReset();
  display_.Shutdown();
}

// From the top come a gap, the picture, a gap, the row of controls and a gap. Sizes stop at 0 in a
// window too small for them. The row's height stays reserved when the video is not seekable.
void LVideoPlayer::ArrangeControls(int x, int y, int width, int height) {
  const int margin = DialogUnitsToPixelsX(1.25);
  const int gap = DialogUnitsToPixelsY(0.59);
  const int row = DialogUnitsToPixelsY(1.29);
  const int videoWidth = std::max(width - 2 * margin, 0);
  const int videoHeight = std::max(height - 3 * gap - row, 0);
  MoveControl(this, kVideoId, x + margin, y + gap, videoWidth, videoHeight);
  if (notSeekable)
    return;
  const int rowY = y + gap + videoHeight + gap;
  const int buttonWidth = DialogUnitsToPixelsX(3.3);
  MoveControl(this, kPlayPauseId, x + margin, rowY, buttonWidth, row);
  const int sliderX = x + 2 * margin + buttonWidth;
  MoveControl(this, kSliderId, sliderX, rowY, std::max(x + width - margin - sliderX, 0), row);
}

void LVideoPlayer::PlayPause() {
  if (notSeekable)
    return;
  if (player_.IsRunning()) {
    player_.Pause();
    SetButtonText(this, kPlayPauseId, kPlayText);
    return;
  }
  // At the end the video plays again from its start; otherwise it goes on from where it stood.
  if (finished_) {
    // Cleared before the start, so a later press continues from the last position instead of
    // starting over.
    finished_ = false;
    if (!player_.Start())
      return;
  } else {
    player_.Seek(lastPosition);
    player_.Resume();
  }
  SetButtonText(this, kPlayPauseId, kPauseText);
}

// The first command of a drag notes whether the player ran and pauses it. Later ones must not ask
// again, since they would find it paused and playback would not go on after the release. A release
// without a move before it works too.
void LVideoPlayer::FollowSlider(bool released) {
  if (!dragging) {
    wasRunning = player_.IsRunning();
    player_.Pause();
    dragging = true;
  }
  // A slider moved after the end cancels the replay, so Play continues from the chosen place.
  finished_ = false;
  player_.Seek(GetTrackBarValue(this, kSliderId) * kSliderStepMs);
  if (!released)
    return;
  // Playback goes on from the released position only when the drag interrupted it.
  if (wasRunning)
    player_.Resume();
  dragging = false;
}

void LVideoPlayer::OnCommand(uint32_t command, uint64_t extraDetail) {
  switch (command) {
    case kPlayPauseId:
      PlayPause();
      return;
    case kCloseCommand:
      // The cancel passed to the base class is what ends the modal run.
      player_.Pause();
      LWindow::OnCommand(kCommandCancel, 0);
      return;
    case kSliderMovedCommand:
    case kSliderReleasedCommand:
      FollowSlider(command == kSliderReleasedCommand);
      return;
    default:
      LWindow::OnCommand(command, extraDetail);
  }
}

// The position is kept even during a drag; only the slider is left to the user then.
void LVideoPlayer::OnPositionChanged(int64_t positionMs, int /*reserved*/) {
  lastPosition = positionMs;
  if (!dragging && GetView())
    SetTrackBarValue(this, kSliderId, static_cast<int>(positionMs / kSliderStepMs));
}

void LVideoPlayer::OnPlaybackFinished(int /*reserved*/) {
  if (dragging || !GetView())
    return;
  finished_ = true;
  // The last report may fall short of the end, so the slider is put there explicitly.
  SetTrackBarValue(this, kSliderId, static_cast<int>(length / kSliderStepMs));
  SetButtonText(this, kPlayPauseId, kPlayText);
}
