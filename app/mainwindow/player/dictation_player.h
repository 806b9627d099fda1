#pragma once

#include <cstdint>
#include <memory>

#include "app/mainwindow/player/video_side.h"
#include "audio/effects/db_level.h"
#include "audio/playback/sound_player_llca.h"
#include "audio/playback/sound_player_template.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/sound_time.h"
#include "core/files/path.h"
#include "core/threads/lock_object.h"

class Dictation;
class LMCDisp;
class LMacWindow;
class LSoundPlayerNotify;
class LWaitInterface;

// The main window's sound and picture engine: opens the selected dictation's media, builds the
// processing in front of the player (channel mix, high-pass, range compression, speed, pausing,
// winding) and plays it, and answers position and length. Positions are measured on the
// processed source (or, while playing, on the player's installed source). Owned by the main
// window; main thread only.
class DictationPlayer {
 public:
  static constexpr int kVideoPaneId = 1016;
  static constexpr int kChannelMixRows = 8;
  static constexpr int32_t kStretchRateHz = 22050;
  static constexpr double kPausingRate = 0.5;
  static constexpr int64_t kWindingRampMs = 6000;
  static constexpr int kWindingCutDb = 8;
  static constexpr int kHighPassStrength = 100;
  static constexpr int kLowestHighPassHz = 31;
  static constexpr char kDefaultDeviceSetting[] = "[Default Sound Out]";

  // The picture side; the FFmpeg one when none is given.
  explicit DictationPlayer(std::unique_ptr<DictationVideoSide> video = nullptr);
  ~DictationPlayer();
  DictationPlayer(const DictationPlayer&) = delete;
  DictationPlayer& operator=(const DictationPlayer&) = delete;

  // Gives the player its notify target and binds the video pane to control 1016 of `window`.
  void AttachVideoWindow(LMacWindow* window, LSoundPlayerNotify* target);

  // Opens the record's media: 0 when it opened, 2 when it did not (silence and no video left).
  [[nodiscard]] int Load(LWaitInterface* progress, Dictation* record);
  // Stops, stops the display and forgets every source.
  void Unload();
  // Stops the sound and pauses the picture; the sources stay.
  void Stop();
  // Plays the processed source on the output device of the settings; true when it started.
  [[nodiscard]] bool Play();
  // The output device of Settings "PlayDevice" ("[Default Sound Out]": the default playback
  // device; empty: the first) and the volume of "soundoutvolume" (-127..127), as Play uses them.
  static LSoundPlayDevice OutputDeviceFromSettings();
  static LdB<signed char> OutputVolumeFromSettings();
  // Moves to `ms`; false only when a video is shown and the speed is 0.
  bool SetPosition(LSoundTime ms);
  // The lock of another player that plays the processed source on threads of its own (the video
  // preview's), which its fill thread holds while it reads; null when none does. A move of the
  // sound while the player itself is idle takes it. The other player's owner clears it before that
  // player goes.
  void ShareSoundWith(LLockObject* readerLock) { soundReaderLock_ = readerLock; }
  // The processed source's position in ms, read under the other player's lock while one shares
  // the sound (ShareSoundWith).
  int64_t ProcessedPositionMs();
  // While another player (the video preview's) reads the opened video on a thread of its own, the
  // video is lent to it: the pane lets go of it, and no move, play or speed change of this player
  // reaches it, so that the reader, which one thread at a time may use, has that player alone.
  // Given back (false) once that player has stopped: the pane takes the speed video again, paused,
  // and the next move shows its frame.
  void LendVideo(bool lent);
  bool VideoLent() const { return videoLent_; }
  LSoundTime GetLength();

  // Chain stages; each wraps the processed source and is false when the new source failed.
  [[nodiscard]] bool SetSpeed(double speed);
  [[nodiscard]] bool SetWindingSpeed(double start, double top);
  // Mixes the channels to stereo by `levels` (the channel display's rows), or every channel at
  // 0 dB when null.
  [[nodiscard]] bool ApplyChannelMix(const LMCDisp* levels);
  [[nodiscard]] bool ApplyHighPass(int hertz);
  [[nodiscard]] bool ApplyRangeCompression();
  [[nodiscard]] bool EnablePausing();

  // The processed source back to the opened one, the picture to the opened video (also the
  // paused pane's), speed 1.
  void ResetChain();

  // Left and right whole-dB levels of each of `channels` source channels (kLevelSilence: off),
  // as count-prefixed lists for the stereo mix.
  static void ChannelMixLevels(uint32_t channels,
                               const LMCDisp* levels,
                               uint8_t* left,
                               uint8_t* right);

  const LSoundSource& OpenedSource() const { return opened_; }
  const LSoundSource& ProcessedSource() const { return processed_; }
  DictationVideoSide& Video() { return *video_; }
  const char* MediaPath() const { return mediaPath_; }
  double Speed() const { return speed_; }

  LSoundPlayerTemplate<LSoundPlayerLLCA> player;

 private:
  // The processed source's rate, 44100 when there is none.
  int32_t ProcessedRate() const;
  // Holds the lock of the player that shares the sound (ShareSoundWith), when one does, for its
  // life: every move of the processed chain and every stage built over it (which may read or seek
  // the sources below) is made under it.
  class SharedSoundHold {
   public:
    explicit SharedSoundHold(LLockObject* lock) : lock_(lock) {
      if (lock_)
        lock_->Lock();
    }
    ~SharedSoundHold() {
      if (lock_)
        lock_->Unlock();
    }
    SharedSoundHold(const SharedSoundHold&) = delete;
    SharedSoundHold& operator=(const SharedSoundHold&) = delete;

   private:
    LLockObject* lock_;
  };

  // Whether the pane shows the picture: there is one, and it is not lent.
  bool ShowsPicture() const { return !videoLent_ && video_->HasSpeedVideo(); }
  // After a speed stage: the display stopped, the picture a rate filter at the stored speed, or
  // during a wind the opened video shown by its key frames.
  void FollowSpeedWithVideo();
  // The display stopped and handed the opened video, or a rate filter of it at the stored speed.
  void ShowSpeedVideo(bool rateFilter);
  // What the picture follows as it plays: the sound's heard position while the sound plays at
  // speed 1 or winds (the clip's position); null at any other speed.
  DictationVideoSide::SoundClock HeardClock() const;

  LSoundSource opened_;
  LSoundSource processed_;
  std::unique_ptr<DictationVideoSide> video_;
  char mediaPath_[kPathSize] = {};
  double speed_ = 1.0;
  bool winding_ = false;  // the speed ramps (SetWindingSpeed)
  LLockObject* soundReaderLock_ = nullptr;
  bool videoLent_ = false;
};
