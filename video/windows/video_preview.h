#pragma once

#include <cstdint>

#include "audio/effects/db_level.h"
#include "audio/playback/sound_player_llca.h"
#include "audio/stream/sound_source.h"
#include "gui/window/window.h"
#include "video/display/video_display_control.h"
#include "video/display/video_display_player.h"
#include "video/source/video_source.h"

// The window that shows a dictation's video while it plays: the picture (control 3000), five
// transport buttons (start, back, play/pause, forward, end) and a status text. Its display player
// (window flavour) plays the picture together with the sound. Positions are milliseconds on the
// video. The operations that the main window's glue calls are virtual so that a test can stand in
// for the window. Main thread only.
class LVideoPreview : public LWindow, public LVideoNotify {
 public:
  static constexpr int kVideoId = 3000;
  static constexpr int kStartButtonId = 3002;
  static constexpr int kBackButtonId = 3003;
  static constexpr int kPlayPauseCommand = 3004;
  static constexpr int kForwardButtonId = 3005;
  static constexpr int kEndButtonId = 3006;
  static constexpr int kStatusId = 3012;
  // A step of the back and forward buttons.
  static constexpr int64_t kStepMs = 400;
  // Images of the transport buttons.
  static constexpr int kStartImage = 373;
  static constexpr int kBackImage = 374;
  static constexpr int kForwardImage = 375;
  static constexpr int kEndImage = 376;
  static constexpr int kPauseImage = 377;
  static constexpr int kPlayImage = 378;
  static constexpr char kNoSeekText[] = "This video format doesn't support seek/pause";

  LVideoPreview() = default;
  LVideoPreview(const LVideoSource& video, const LSoundSource& sound, const char* caption);
  ~LVideoPreview() override;

  // The player's sound output device and volume.
  virtual void SetOutput(const LSoundPlayDevice& device, LdB<signed char> volume);
  // Hands both sources to the display player, which stays stopped; the video's length.
  virtual int64_t AttachSources();
  // Makes the window over `parent`, resizable, its placement kept under `placementName`, with
  // a default and a least size in dialog units.
  virtual void CreatePreviewWindow(LMacWindow* parent,
                                   const char* placementName,
                                   int width,
                                   int height,
                                   int minimumWidth,
                                   int minimumHeight);
  // Ends the window with `code`.
  virtual void EndPreviewWindow(uint32_t code);
  virtual bool IsRunning() const;
  // Sends a command to the window; returns once it was handled.
  virtual void SendPreviewCommand(uint32_t command);
  // Moves the display player to `position` (shown at once while stopped).
  virtual void UpdatePlayer();
  // The window is about to close; false keeps it open.
  virtual bool OnCloseQuery() { return true; }

  void OnInit() override;
  void OnDestroy() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  void ArrangeControls(int x, int y, int width, int height) override;

  void OnPositionChanged(int64_t positionMs, int reserved) override;
  void OnPlaybackFinished(int reserved) override;

  TVVideoDisplayPlayer& Player() { return player_; }
  const char* Caption() const { return caption_; }
  bool NoSeek() const { return noSeek_; }

  int64_t position = 0;
  int64_t length = 0;

 private:
  // Moves to `ms` within the length and seeks the player there.
  void MoveTo(int64_t ms);
  void PlayPause();
  void ShowPlayImage(bool playing);

  LVideoSource video_;
  LSoundSource sound_;
  char caption_[260] = {};
  bool noSeek_ = false;
  bool atStart_ = false;
  TVVideoDisplayControl display_;
  // Declared after the display it presents to, so that it stops first.
  mutable TVVideoDisplayPlayer player_{&display_, TVVideoDisplayPlayer::Flavour::kWindow};
};
