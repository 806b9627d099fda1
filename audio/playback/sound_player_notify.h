#pragma once

#include <cstdint>

#include "audio/playback/sound_output_levels.h"
#include "audio/stream/sound_time.h"

// What a sound player tells its owner, on the owner's (main) thread, each call with the cookie the
// owner gave the player. Every operation does nothing here; owners override what they need. The
// slot order is fixed.
class LSoundPlayerNotify {
 public:
  virtual ~LSoundPlayerNotify() = default;

  // 0: a source started playing while the player was not playing.
  virtual void OnStarted(int64_t cookie) { (void)cookie; }
  // 1: playing ended (stop, new source, device change, end of the source).
  virtual void OnStopped(int64_t cookie) { (void)cookie; }
  // 2: not sent by the player.
  virtual void ReservedSlot2(int64_t cookie) { (void)cookie; }
  // 3: sent by owners that pause the output themselves.
  virtual void OnPaused(int64_t cookie) { (void)cookie; }
  // 4: where playing is, in milliseconds.
  virtual void OnPosition(LSoundTime* positionMs, int64_t cookie) {
    (void)positionMs;
    (void)cookie;
  }
  // 5: the output levels, one per channel.
  virtual void OnLevels(LDBMultiChannel<LdB<signed char> >* levels, int64_t cookie) {
    (void)levels;
    (void)cookie;
  }
};
