#pragma once

#include <cstdint>
#include <utility>

#include "app/mainwindow/player/undock_link.h"
#include "app/mainwindow/player/video_side.h"
#include "video/display/video_display_player.h"
#include "video/source/video_source.h"

// The picture side over FFmpeg: the media file's picture opened through the video openers (entry
// checks, rotation) and played in the video pane's undock-link control by the embedded display
// player, which follows the wall clock from the position where playing started or was moved. The
// speed source is the opened source at 100 % and during a wind (shown by its key frames), and the
// rate filter over it at other speeds; the preview window plays the opened source (`OpenedVideo`)
// with the processed sound, whose positions are the clip's own. Main thread only; the display
// player's thread alone reads the picture.
class FfmpegVideoSide : public DictationVideoSide {
 public:
  FfmpegVideoSide() = default;
  ~FfmpegVideoSide() override;

  void AttachVideoWindow(LMacWindow* window, int id) override;
  bool OpenPicture(const char* mediaPath, LWaitInterface* progress) override;
  void ResetSources() override;
  bool HasOpenedVideo() const override { return !opened_.HasError(); }
  bool HasSpeedVideo() const override { return !speed_.HasError(); }
  void UseOpenedVideo() override { speed_ = opened_; }
  void UseRateFilter(double speed, int32_t sampleRateHz) override;

  bool IsDisplayRunning() const override { return player_.IsRunning(); }
  void StopDisplay() override { player_.Stop(); }
  void PauseDisplay() override { player_.Pause(); }
  void SetDisplayVideo() override { player_.SetVideoSource(speed_); }
  void SetDisplayKeyFrames(bool keyFramesOnly) override { player_.SetKeyFramesOnly(keyFramesOnly); }
  void ClearDisplaySound() override { player_.ClearSoundSource(); }
  void StartDisplay(SoundClock heard) override {
    // A display that runs keeps the clock it started with: its thread reads it.
    if (!player_.IsRunning())
      player_.SetSoundClock(std::move(heard));
    (void)player_.Start();
  }
  void SeekDisplay(int64_t ms) override { player_.Seek(ms); }
  void ShutdownDisplay() override;

  LVideoSource OpenedVideo() const override { return opened_; }
  UndockLinkControl& Display() { return display_; }
  TVVideoDisplayPlayer& Player() { return player_; }

 private:
  LVideoSource opened_;
  LVideoSource speed_;
  UndockLinkControl display_;
  // Declared after the display it presents to, so that it stops first.
  mutable TVVideoDisplayPlayer player_{&display_, TVVideoDisplayPlayer::Flavour::kEmbedded};
};
