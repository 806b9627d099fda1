#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "audio/playback/ca_ring_buffer.h"
#include "audio/playback/sound_player_llca.h"
#include "audio/playback/sound_player_template.h"
#include "core/threads/lock_object.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/wait_until.h"

namespace tarvel::test {

// Whether `sound`'s heard position stays where it is while its device plays nothing more: the fill
// thread refreshes that position only as it writes a block into the room the device's periods left
// (or as the ring drains at the source's end), so a position read before that write lags the
// periods played since the last one. Once it counts every frame played, or no block is due, no
// refresh moves it.
inline bool HeardPositionSettled(LSoundPlayerTemplate<LSoundPlayerLLCA>& sound) {
  LAutoLock hold(sound.mutex);  // the fill thread writes and refreshes under it
  LSoundPlayerLLCA& output = sound.output;
  if (sound.fillEnded.IsSet() || output.GetHeardPosition() == output.GetPlayedPosition())
    return true;
  const bool sourceLeft = sound.source->GetPosition() < sound.source->GetLength();
  const uint64_t freeFrames = output.ring.FreeSamples() / output.ring.channels;
  return sourceLeft && freeFrames < LCARingBuffer::kBlockFrames;
}

// Plays `frames` more on the virtual `device` (at `rateHz`) of `sound`'s output, in periods of
// `periodFrames`, with the run loop's clock moving beside it: before each period the fill has
// queued one (or ended), waited for up to half a second. Returns once the heard position has
// settled on what was played (see HeardPositionSettled), which is what a picture following the
// sound goes by.
inline void PlayDeviceFrames(coreaudio::VirtualHardware& hardware,
                             coreaudio::AudioObjectId device,
                             LSoundPlayerTemplate<LSoundPlayerLLCA>& sound,
                             int32_t rateHz,
                             uint32_t periodFrames,
                             int64_t frames) {
  auto& state = *hardware.DeviceState(device);
  const int64_t end = state.framesPlayed.load() + frames;
  const int64_t periodMs = int64_t{periodFrames} * 1000 / rateHz;
  while (state.framesPlayed.load() < end) {
    for (int wait = 0;
         wait < 500 && !sound.fillEnded.IsSet() && sound.output.ring.QueuedFrames() < periodFrames;
         ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    hardware.Clock().AdvanceMs(periodMs);
    runloop::Main().AdvanceClockForTesting(periodMs);
  }
  if (!WaitUntil([&] { return HeardPositionSettled(sound); }))
    ADD_FAILURE() << "the fill thread did not count the played frames in the heard position";
}

}  // namespace tarvel::test
