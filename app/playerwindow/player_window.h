#pragma once

#include <cstdint>

#include "app/mainwindow/player/level_meter.h"
#include "app/playerwindow/player_volume_scale.h"
#include "app/playerwindow/player_window_request.h"
#include "app/playerwindow/threaded_scroll_display.h"
#include "audio/playback/excerpt_stream.h"
#include "audio/playback/sound_player_llca.h"
#include "audio/playback/sound_player_notify.h"
#include "audio/playback/sound_player_template.h"
#include "audio/stream/sound_time.h"
#include "gui/commands/message_handlers.h"
#include "gui/dialogs/dialog_window.h"
#include "gui/drawn/time_display.h"
#include "gui/keys/key_handler.h"
#include "gui/timers/timer_map.h"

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

// "0:00:00.00": hours, minutes, seconds and hundredths (the milliseconds rounded to the nearest
// hundredth first); a negative time gets a leading "-".
void FormatPlayerTime(int64_t ms, char (&out)[260]);

// The separate player window: plays one sound with its own player, independent of the main
// window's, with seven transport buttons, a position slider that scrubs while dragged, a time
// display, a level meter, a volume control, a playback-device list and, unless the request says
// otherwise, a scrolling waveform of two seconds around the play position. It starts playing
// when it opens and keeps its volume, device and placement between uses. The base of
// DictationPlayWindow, which lays it out; main thread only.
//
// States: stopped, playing, paused (`paused`), rewinding, fast-forwarding, scrubbing. A wind
// remembers whether it began from playing and returns there. `stopRequested` is set before every
// stop the window makes itself, so that the player's stopped notification (which otherwise means
// the sound reached its end, and resets the position) is only taken for that end.
class PlayerWindow : public LDialogWindow,
                     public LSoundPlayerNotify,
                     public LTimerMap,
                     public LInterWinMessageHandler {
 public:
  // Controls.
  static constexpr int kDeviceListId = 102;
  static constexpr int kVolumeId = 103;
  static constexpr int kLevelMeterId = 104;
  static constexpr int kWaveformId = 105;
  static constexpr int kTimeDisplayId = 106;
  static constexpr int kPositionSliderId = 107;
  static constexpr int kPlayButtonId = 108;
  static constexpr int kPauseButtonId = 109;
  static constexpr int kStopButtonId = 110;
  static constexpr int kGoToStartButtonId = 111;
  static constexpr int kRewindButtonId = 112;
  static constexpr int kFastForwardButtonId = 113;
  static constexpr int kGoToEndButtonId = 114;
  // Commands other than the controls' own ids.
  static constexpr uint32_t kSliderMovedCommand = 119;
  static constexpr uint32_t kSliderReleasedCommand = 120;
  static constexpr uint32_t kCloseCommand = 123;
  static constexpr uint32_t kLastThreeSecondsCommand = 124;
  static constexpr uint32_t kPlayPauseCommand = 125;
  static constexpr uint32_t kRewindReleasedCommand = 128;
  static constexpr uint32_t kForwardReleasedCommand = 129;
  static constexpr uint32_t kDeviceSelectedCommand = 133;
  static constexpr uint32_t kSliderPressedCommand = 134;
  // Timers: the start on opening, and the delay between the first change of a drag and a scrub.
  static constexpr int32_t kStartTimerId = 200;
  static constexpr int32_t kScrubTimerId = 126;
  static constexpr uint32_t kScrubDelayMs = 100;
  static constexpr int kSliderMaximum = 1000;
  // The waveform's click event, and the events that end the window with another track.
  static constexpr uint32_t kPositionClickedEvent = ThreadedScrollDisplay::kClickEvent;
  static constexpr uint32_t kNextTrackEvent = 3;
  static constexpr uint32_t kPreviousTrackEvent = 4;
  static constexpr int kPreviousTrackResult = 2;
  static constexpr int kNextTrackResult = 3;
  // Settings.
  static constexpr char kSettingsSection[] = "Player";
  static constexpr char kVolumeName[] = "VolumeDB";
  static constexpr char kDeviceName[] = "Device";
  static constexpr char kPlacementName[] = "PlayDlg";
  static constexpr char kNoWavePlacementName[] = "PlayDlgNowave";

  // A window without a request plays nothing until a sound is put in `playedSource`.
  explicit PlayerWindow(PlayerWindowRequest* request = nullptr);
  ~PlayerWindow() override;

  // --- Window operations.
  void OnInit() override;
  void OnDestroy() override;
  // The transport buttons show what is in force.
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extra) override;
  // A key for the window: its key table; true when taken.
  virtual bool OnKey(const LKey& key);
  // The controls for a client area of width x height pixels; nothing here.
  virtual void Layout(int /*width*/, int /*height*/) {}
  virtual void StopPlayback();
  // Pauses where playing was heard (the beginning when nothing played); ends a wind instead.
  virtual void Pause();
  void OnTimer(int32_t id) override;
  virtual void OnKeyUp(const LKey& key);
  // Whether the window wants the key's key-up: the arrow keys that wind.
  virtual bool WantsKeyUp(const LKey& key);
  // A click in the waveform at `frame`: the cursor goes there and playing seeks there.
  virtual void OnPositionClicked(uint32_t eventId, int64_t frame);
  // Player notifications.
  void OnStarted(int64_t cookie) override;
  void OnStopped(int64_t cookie) override;
  void OnPaused(int64_t cookie) override;
  void OnPosition(LSoundTime* positionMs, int64_t cookie) override;
  void OnLevels(LDBMultiChannel<LdB<signed char>>* levels, int64_t cookie) override;
  virtual void OnDeviceSelected();
  // Events for the window's view (the waveform's clicks).
  void HandleMessage(uint32_t eventId, uint64_t data1, uint64_t data2) override;

  // --- Transport.
  // Plays the sound from the position (from the start within its last 500 ms).
  void StartPlayback();
  void GoToStart();
  void GoToEnd();
  void PlayLastThreeSeconds();
  void StartRewind();
  void StartForward();
  // Ends a rewind or fast-forward: back to playing when it began from playing.
  void EndWinding();
  // Gives the player the volume of the control.
  void ApplyVolume();
  void OnPositionSliderMoved();
  void OnPositionSliderReleased();
  // The scrub: an excerpt of the sound around the slider position, played in a loop.
  void StartExcerptPlayback();
  void SeekTo(LSoundTime ms);
  void SetPositionDisplay(LSoundTime ms);
  // Ends the window with the previous (kPreviousTrackResult) or next track.
  virtual void EndWithTrack(int result);

  // The dB the volume control's level stands for.
  int VolumeDb();
  const char* TimeText() const { return timeDisplay.Text(); }

  // --- Members.
  bool dragging = false;
  bool paused = false;
  PlayerWindowRequest* request;
  uint32_t sampleRate = 44100;
  LSoundTime position = 0;  // milliseconds
  LSoundTime length = 0;    // milliseconds
  LWindowSoundPlayer player;
  ExcerptPlayback excerptPlayback{&player};
  LDBDisplayHorizontal levelMeter;
  PlayerVolumeScale volumeScale;
  LTimeDisplay timeDisplay;
  bool rewinding = false;
  bool fastForwarding = false;
  bool stopRequested = false;  // the window's own stop: the stopped report is not the end
  bool scrubbing = false;
  bool dragArmed = false;  // the first change of the drag armed the scrub timer
  ThreadedScrollDisplay waveDisplay;
  bool hasWaveform = false;
  uint32_t wasStoppedBeforeWinding = 1;
  LSoundSource playedSource;
  LSoundSource waveSource;

 protected:
  void RelayoutControls() override;
  // The placement name the window is kept under.
  const char* PlacementName() const;
  bool OutputRuns() const;
  bool OutputPaused() const;

 private:
  // The key handler on the window's view.
  class KeyPart : public LKeyHandler {
   public:
    explicit KeyPart(PlayerWindow* owner) : owner_(owner) {}
    bool OnKeyDown(const LKey& key) override { return owner_->OnKey(key); }
    bool OnKeyRepeat(const LKey& key) override { return owner_->OnKey(key); }
    bool OnKeyUp(const LKey& key) override;

   private:
    PlayerWindow* owner_;
  };

  void CreateControls();
  void FillDeviceList();
  void SetToolTips();
  // The slider's position as a time in the sound.
  LSoundTime SliderPosition();
  int32_t PlayedRate() const { return playedSource.GetRate(); }
  // Stops the player as the window's own stop.
  void StopPlayer();
  // Plays the played source from frame `frame`.
  void RestartAt(int64_t frame);
  // Plays a winding source over the sound from the position.
  void StartWind(bool forward);
  void ShowNoDeviceMessage();

  KeyPart keyPart_{this};
};
