#pragma once

#include <cstdint>

#include "audio/playback/sound_output_levels.h"
#include "audio/stream/sound_time.h"

// What a sound recorder tells its owner, on the main thread, each with the owner's cookie. The
// defaults do nothing, so the recorder itself is the target until the owner sets one.
class LSoundRecorderNotify {
 public:
  virtual ~LSoundRecorderNotify() = default;
  virtual void OnRecording(int64_t /*cookie*/) {}
  virtual void OnWaitingForLevel(int64_t /*cookie*/) {}
  virtual void OnRecordStopped(int64_t /*cookie*/) {}
  virtual void OnRecordedLength(LSoundTime* /*ms*/, int64_t /*cookie*/) {}
  virtual void OnRecordLevels(LDBMultiChannel<LdB<signed char> >* /*levels*/, int64_t /*cookie*/) {}
  virtual void OnRecordError(uint32_t /*code*/, int64_t /*cookie*/) {}
};
