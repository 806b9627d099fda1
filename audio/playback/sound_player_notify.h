#pragma once

#include <cstdint>

#include "audio/playback/sound_output_levels.h"
#include "audio/stream/sound_time.h"

// What a sound player tells its owner, on the owner's (main) thread, each call with the cookie the
// owner gave the player. Every operation does nothing here; owners override what they need.
class LSoundPlayerNotify {
 public:
  virtual ~LSoundPlayerNotify() = default;

  // A source started playing while the player was not playing.
  virtual void OnStarted(int64_t cookie) { (void)cookie; }
  // Playing ended (stop, new source, device change, end of the source).
  virtual void OnStopped(int64_t cookie) { (void)cookie; }
  // Sent by owners that pause the output themselves.
  virtual void OnPaused(int64_t cookie) { (void)cookie; }
  // Where playing is, in milliseconds.
  virtual void OnPosition(LSoundTime* positionMs, int64_t cookie) {
    (void)positionMs;
    (void)cookie;
  }
  // The output levels, one per channel.
  virtual void OnLevels(LDBMultiChannel<LdB<signed char> >* levels, int64_t cookie) {
    (void)levels;
    (void)cookie;
  }
};
