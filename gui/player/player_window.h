#pragma once

#include <cstdint>
#include <memory>

#include "audio/playback/excerpt_stream.h"
#include "audio/playback/sound_player_llca.h"
#include "audio/playback/sound_player_notify.h"
#include "audio/playback/sound_player_template.h"
#include "audio/stream/sound_time.h"
#include "gui/player/wave_display.h"
#include "gui/timers/timer_map.h"
#include "gui/window/window.h"

using LWindowSoundPlayer = LSoundPlayerTemplate<LSoundPlayerLLCA>;

// The excerpt a scrub plays: where it is and the player that plays it. The window sets it up when
// a scrub starts; MoveTo follows the slider. Main thread.
class ExcerptPlayback {
 public:
  explicit ExcerptPlayback(LWindowSoundPlayer* windowPlayer) : player(windowPlayer) {}

  // Re-centres the playing excerpt on frame `frame` (never before frame 0) and has the player
  // drop what it queued, so that the new place is heard at once. A player whose output went idle
  // ends the scrub: the playback turns inactive and later moves do nothing.
  void MoveTo(int64_t frame);

  LWindowSoundPlayer* player;
  LSoundSource excerptSource;  // holds the excerpt being played
  bool active = false;
  ExcerptStream* excerpt = nullptr;  // the stream in excerptSource while active
};

// The separate audio player window: plays one sound through its own player with transport
// buttons and a position slider; dragging the slider for longer than 100 ms plays a short excerpt
// that follows it (a scrub) and then plays on from where the slider is let go. Main thread.
class PlayerWindow : public LWindow, public LTimerMap, public LSoundPlayerNotify {
 public:
  // Controls and commands.
  static constexpr int kPositionSliderId = 107;
  static constexpr int kPlayButtonId = 108;
  static constexpr int kPauseButtonId = 109;
  static constexpr int kStopButtonId = 110;
  static constexpr int kRewindButtonId = 112;
  static constexpr int kFastForwardButtonId = 113;
  static constexpr uint32_t kSliderMovedCommand = 119;
  static constexpr uint32_t kSliderReleasedCommand = 120;
  static constexpr uint32_t kPlayPauseCommand = 125;
  static constexpr uint32_t kSliderPressedCommand = 134;
  // The delay between the first change of a drag and the start of a scrub.
  static constexpr int32_t kScrubTimerId = 126;
  static constexpr uint32_t kScrubDelayMs = 100;
  static constexpr int kSliderMaximum = 1000;

  PlayerWindow();
  ~PlayerWindow() override;

  // The transport buttons show what is in force.
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extra) override;
  void OnTimer(int32_t id) override;
  void OnStopped(int64_t cookie) override;

  // Pauses where playing was heard (the beginning when nothing played); ends a wind instead.
  virtual void Pause();
  // Plays the sound from the position.
  void Play();
  void OnPositionSliderMoved();
  void OnPositionSliderReleased();
  // The scrub: an excerpt of the sound around the slider position, played in a loop.
  void StartExcerptPlayback();
  void SeekTo(LSoundTime ms);
  void SetPositionDisplay(LSoundTime ms);
  // Ends a rewind or fast-forward.
  void ClampPosition();

  LSoundTime position = 0;  // milliseconds
  LSoundTime length = 0;    // milliseconds
  LWindowSoundPlayer player;
  LSoundSource playedSource;
  bool paused = false;
  bool rewinding = false;
  bool fastForwarding = false;
  bool windFromPlaying = false;  // the wind began while the output was playing
  bool stopRequested = false;    // the window's own stop: the stopped report is not the end
  bool scrubbing = false;
  bool dragging = false;
  bool dragArmed = false;  // the first change of the drag armed the scrub timer
  ExcerptPlayback excerptPlayback{&player};
  std::unique_ptr<WaveDisplay> waveDisplay;  // null when the window has none

 private:
  bool OutputActive() const;
  // The slider's position as a time in the sound.
  LSoundTime SliderPosition();
  int32_t PlayedRate() const { return playedSource.GetRate(); }
  // Stops the player as the window's own stop.
  void StopPlayer();
  // Plays the played source from frame `frame`.
  void RestartAt(int64_t frame);
};
