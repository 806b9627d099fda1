#pragma once

#include <cstdint>

#include "app/mainwindow/player/undock_link.h"
#include "app/mainwindow/player/video_side.h"
#include "core/text/pointers.h"
#include "video/media/ffmpeg_media_file.h"
#include "video/source/video_source.h"

// The picture side over FFmpeg: the media file's video stream opened as the FFmpeg video source
// and shown in the video pane's undock-link control. Until the display player and the rate filter
// exist, the pane shows the frame at the position where the display was started or moved, and the
// speed source is the opened source at every speed; the preview window is not there either.
// Main thread only.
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

  bool IsDisplayRunning() const override { return false; }
  void StopDisplay() override {}
  void PauseDisplay() override {}
  void SetDisplayVideo() override { shownMs_ = 0; }
  void ClearDisplaySound() override {}
  void StartDisplay() override { ShowFrameAt(shownMs_); }
  void SeekDisplay(int64_t ms) override { ShowFrameAt(ms); }

  bool OpenVideoPreview() override { return false; }

  const LVideoSource& OpenedVideo() const { return opened_; }
  UndockLinkControl& Display() { return display_; }

 private:
  // Presents the speed source's frame at `ms` in the pane.
  void ShowFrameAt(int64_t ms);

  LCountedPtr<FfmpegMediaFile> media_;
  LVideoSource opened_;
  LVideoSource speed_;
  UndockLinkControl display_;
  int64_t shownMs_ = 0;
};
