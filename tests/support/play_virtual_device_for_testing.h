#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

#include "audio/playback/sound_player_llca.h"
#include "audio/playback/sound_player_template.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"

namespace tarvel::test {

// Plays `frames` more on the virtual `device` (at `rateHz`) of `sound`'s output, in periods of
// `periodFrames`, with the run loop's clock moving beside it: before each period the fill has
// queued one (or ended), waited for up to half a second.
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
}

}  // namespace tarvel::test
