#pragma once

#include <cstdint>
#include <functional>

#include "video/source/video_source.h"

class LMacWindow;
class LWaitInterface;

// The picture side of the dictation player: the opened video source, the speed video source
// (the opened one or a rate filter of it at the playing speed), the display player that shows
// the speed source in the video pane in step with the sound, and the independent preview window.
// The player drives it; tests give it a double. Main thread only.
class DictationVideoSide {
 public:
  // The time at which the sound beside the picture is heard now, in milliseconds of the picture's
  // time line; false while that sound does not play.
  using SoundClock = std::function<bool(int64_t* ms)>;

  virtual ~DictationVideoSide() = default;

  // Binds the video pane to control `id` of `window`; once, at the main window's set-up.
  virtual void AttachVideoWindow(LMacWindow* window, int id) = 0;
  // Opens the picture of the media file; false when it does not open (the sources are then
  // unchanged).
  virtual bool OpenPicture(const char* mediaPath, LWaitInterface* progress) = 0;
  // Both video sources become the null source, and the pane shows no picture.
  virtual void ResetSources() = 0;
  virtual bool HasOpenedVideo() const = 0;
  virtual bool HasSpeedVideo() const = 0;
  // The speed video source becomes the opened source, or a rate filter of it at `speed` (the
  // sound's rate `sampleRateHz`).
  virtual void UseOpenedVideo() = 0;
  virtual void UseRateFilter(double speed, int32_t sampleRateHz) = 0;

  // The display player.
  virtual bool IsDisplayRunning() const = 0;
  virtual void StopDisplay() = 0;
  virtual void PauseDisplay() = 0;
  // Hands the speed video source to the display player without starting it.
  virtual void SetDisplayVideo() = 0;
  // Whether the display shows a wind's picture: the key frames of the positions its sound clock
  // passes, and a still's key frame (the opened video's time line).
  virtual void SetDisplayKeyFrames(bool keyFramesOnly) { (void)keyFramesOnly; }
  virtual void ClearDisplaySound() = 0;
  // Starts the display player on the speed video source: while the sound plays its frames follow
  // `heard` (when given), otherwise the run loop's clock.
  virtual void StartDisplay(SoundClock heard) = 0;
  virtual void SeekDisplay(int64_t ms) = 0;
  // The window closes: the display player ends and the pane takes no more frames.
  virtual void ShutdownDisplay() {}

  // The opened source, on the clip's own time line (an error source when there is none).
  virtual LVideoSource OpenedVideo() const { return LVideoSource(); }
};
