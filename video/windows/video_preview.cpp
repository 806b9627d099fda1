#include "video/windows/video_preview.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/commands/command_delivery.h"
#include "gui/paint/paint_control_view.h"
#include "gui/window/window_content_view.h"

namespace {

constexpr uint32_t kCancelCommand = 0x6e6f7421;  // 'not!'
constexpr uint32_t kOkCommand = 0x6f6b2020;      // 'ok  '

struct TransportButton {
  int id;
  int image;
};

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
  std::snprintf(caption_, sizeof caption_, "%s", caption ? caption : "");
}

LVideoPreview::~LVideoPreview() {
  player_.SetNotify(nullptr);
  player_.Stop();
  display_.Shutdown();
}

void LVideoPreview::SetOutput(const LSoundPlayDevice& device, LdB<signed char> volume) {
  (void)player_.SoundPlayer().SetDevice(device);
  player_.SoundPlayer().output.SetVolume(volume);
}

int64_t LVideoPreview::AttachSources() {
  player_.Stop();
  player_.SetVideoSource(video_);
  player_.SetSoundSource(sound_);
  length = video_.HasError() ? 0 : std::max<int64_t>(video_.GetLength(), 0);
  noSeek_ = length <= 0;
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

void LVideoPreview::UpdatePlayer() {
  position = std::clamp<int64_t>(position, 0, std::max<int64_t>(length, 0));
  atStart_ = position == 0;
  if (player_.IsRunning()) {
    player_.Seek(position);
    player_.Resume();
  } else {
    player_.ShowFrameAt(position);
  }
}

void LVideoPreview::OnInit() {
  SetTitle(caption_);
  CreatePaintControlView(this, kVideoId, 0, 0, 1, 1, LPaintControlViewOptions{});
  display_.Attach(this, kVideoId);
  display_.Enable();
  for (const TransportButton& button : kTransportButtons) {
    CreateCoolButton(this, button.id);
    SetButtonImage(this, button.id, button.image);
  }
  SetButtonCommands(this, kBackButtonId, kBackButtonId, kBackButtonId, false);
  SetButtonCommands(this, kForwardButtonId, kForwardButtonId, kForwardButtonId, false);
  AddStaticLabel(this, kStatusId, noSeek_ ? kNoSeekText : "");
  for (const TransportButton& button : kTransportButtons)
    ShowControl(this, button.id, !noSeek_);
  player_.SetNotify(this);
  // The window opens playing, from the start of the sources; the glue moves it afterwards.
  if (player_.Start())
    ShowPlayImage(true);
  RelayoutControls();
}

void LVideoPreview::OnDestroy() {
  player_.SetNotify(nullptr);
  player_.Stop();
  if (!Name().empty())
    SavePlacement(Name().c_str());
}

void LVideoPreview::ArrangeControls(int x, int y, int width, int height) {
  const int cw = DialogUnitsToPixelsX(1);
  const int buttonWidth = 9 * cw;
  const int buttonHeight = DialogUnitsToPixelsY(3.15);
  const int gap = DialogUnitsToPixelsX(1.25);
  const int rowGap = DialogUnitsToPixelsY(0.59);
  const int videoHeight = std::max(height - buttonHeight - 2 * rowGap, 0);
  MoveControl(this, kVideoId, x, y, width, videoHeight);
  const int rowY = y + videoHeight + rowGap;
  const int count = static_cast<int>(std::size(kTransportButtons));
  const int rowWidth = count * buttonWidth + (count - 1) * gap;
  int left = x + (width - rowWidth) / 2;
  for (const TransportButton& button : kTransportButtons) {
    MoveControl(this, button.id, left, rowY, buttonWidth, buttonHeight);
    left += buttonWidth + gap;
  }
  MoveControl(this, kStatusId, x, rowY, width, buttonHeight);
  ShowControl(this, kStatusId, noSeek_);
}

void LVideoPreview::ShowPlayImage(bool playing) {
  if (GetView())
    SetButtonImage(this, kPlayPauseCommand, playing ? kPauseImage : kPlayImage);
}

void LVideoPreview::MoveTo(int64_t ms) {
  position = std::clamp<int64_t>(ms, 0, std::max<int64_t>(length, 0));
  atStart_ = position == 0;
  const bool running = player_.IsRunning();
  player_.Seek(position);
  if (running)
    player_.Resume();
}

void LVideoPreview::PlayPause() {
  if (noSeek_)
    return;
  if (player_.IsRunning()) {
    player_.Pause();
    ShowPlayImage(false);
    return;
  }
  if (position > 0 && position < length) {
    player_.Seek(position);
    player_.Resume();
  } else {
    // At the start or the end: play from the beginning again.
    position = 0;
    atStart_ = true;
    player_.Stop();
    (void)player_.SetSources(video_, sound_);
  }
  ShowPlayImage(player_.IsRunning());
}

void LVideoPreview::OnCommand(uint32_t command, uint64_t extraDetail) {
  switch (command) {
    case kStartButtonId:
      MoveTo(0);
      return;
    case kBackButtonId:
      MoveTo(position - kStepMs);
      return;
    case kPlayPauseCommand:
      PlayPause();
      return;
    case kForwardButtonId:
      if (position < length)
        MoveTo(position + kStepMs);
      return;
    case kEndButtonId:
      MoveTo(length);
      return;
    case kCancelCommand:
    case kOkCommand:
      if (!OnCloseQuery())
        return;
      player_.SetNotify(nullptr);
      player_.Stop();
      break;
    default:
      break;
  }
  LWindow::OnCommand(command, extraDetail);
}

void LVideoPreview::OnPositionChanged(int64_t positionMs, int /*reserved*/) {
  if (atStart_) {
    atStart_ = false;
    positionMs = 0;
  }
  if (length > 0 && positionMs > length)
    return;
  position = positionMs;
}

void LVideoPreview::OnPlaybackFinished(int /*reserved*/) {
  position = length;
  ShowPlayImage(false);
}
