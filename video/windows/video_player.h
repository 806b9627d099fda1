#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/stream/sound_source.h"
#include "gui/keys/key_handler.h"
#include "gui/window/window.h"
#include "gui/window/window_manager.h"
#include "video/display/video_display_control.h"
#include "video/display/video_display_player.h"
#include "video/source/video_source.h"

struct LKeyToCommandMap;

// The picture of the video player window: the display control, which writes a message over its
// black area when there is no picture to show. Main thread.
class LVideoPlayerDisplay : public TVVideoDisplayControl {
 public:
  // The text shown (not copied: a string that outlives the control); null for none.
  void SetMessage(const char* text);
  const char* Message() const { return message_; }
  void Paint(LPaintContext& context) override;

 private:
  const char* message_ = nullptr;
};

// "Video Player": a small modal window that plays one video with its sound, with a play/pause
// button and a position slider below the picture. It is run by SetSources; its creator may make it
// not seekable (picture only) and hands it its key table, which stays owned by the creator.
// Positions are milliseconds on the video; the slider moves in steps of 100 ms. Main thread only.
class LVideoPlayer : public LWindow, public LVideoNotify {
 public:
  static constexpr int kVideoId = 1001;
  static constexpr int kSliderId = 1002;
  static constexpr int kPlayPauseId = 1003;
  static constexpr uint32_t kCloseCommand = 1004;
  static constexpr uint32_t kSliderMovedCommand = 1005;
  static constexpr uint32_t kSliderReleasedCommand = 1006;
  static constexpr int64_t kSliderStepMs = 100;
  // The window's size before it sizes itself to its video, and its least size, in pixels.
  static constexpr int kRunSize = 200;
  static constexpr int kMinimumSize = 150;
  // Kept free below the screen's visible height.
  static constexpr int kScreenHeightMargin = 60;
  // The video area of a source without a picture.
  static constexpr int kErrorWidth = 320;
  static constexpr int kErrorHeight = 240;
  static constexpr char kTitle[] = "Video Player";
  static constexpr char kPlacementName[] = "LVideoPlayer";
  static constexpr char kErrorText[] = "Error loading file.";
  static constexpr char kPlayText[] = ">";
  static constexpr char kPauseText[] = "||";

  LVideoPlayer();
  ~LVideoPlayer() override;

  // The keys that send the window's commands (may be null).
  void SetKeyTable(const LKeyToCommandMap* table, size_t count);
  // Takes both sources (a sound of 3 or more channels mixed down to 2), then runs the window
  // modally over `parent` (may be null) until it closes.
  void SetSources(const LVideoSource& video, LWindow* parent, const LSoundSource& sound);
  // The first half of SetSources: the sources the window will play.
  void AssignSources(const LVideoSource& video, const LSoundSource& sound);

  void OnInit() override;
  void OnDestroy() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  void ArrangeControls(int x, int y, int width, int height) override;

  void OnPositionChanged(int64_t positionMs, int reserved) override;
  void OnPlaybackFinished(int reserved) override;

  TVVideoDisplayPlayer& Player() { return player_; }
  LVideoPlayerDisplay& Display() { return display_; }
  const LSoundSource& SoundSource() const { return sound_; }

  int64_t length = 0;
  int64_t lastPosition = 0;
  // Set by the creator: the picture only, without play/pause and slider.
  bool notSeekable = false;
  bool wasRunning = false;
  bool dragging = false;

 private:
  class KeyPart : public LKeyHandler {
   public:
    explicit KeyPart(LVideoPlayer* owner) : owner_(owner) {}
    bool OnKeyDown(const LKey& key) override;

   private:
    LVideoPlayer* owner_;
  };

  void PlayPause();
  // A slider command: the first of a drag pauses the player; each seeks to the slider's value.
  void FollowSlider(bool released);

  LVideoPlayerDisplay display_;
  // Declared after the display it presents to, so that it stops first.
  TVVideoDisplayPlayer player_{&display_, TVVideoDisplayPlayer::Flavour::kWindow};
  LVideoSource video_;
  LSoundSource sound_;
  // Set when the video played to its end and nothing moved it since: Play starts it again.
  bool finished_ = false;
  KeyPart keyPart_{this};
  LResizable resizable_{this, kMinimumSize, kMinimumSize};
  const LKeyToCommandMap* keys_ = nullptr;
  size_t keyCount_ = 0;
};
