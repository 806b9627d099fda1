// The render callback of LSoundPlayerLLCA: runs on the device's render thread and allocates,
// logs and waits for nothing.

#include <atomic>
#include <cmath>
#include <cstring>

#include "audio/effects/db_level.h"
#include "audio/playback/sound_player_llca.h"
#include "platform/check/check.h"
#include "platform/coreaudio/render_thread.h"

namespace {

// 10^(dB / 20) for -127 .. 127 dB in double precision; silence (129) counts as -127 dB.
struct LevelAmplitudes {
  static constexpr int kLowestDb = -127;
  double amplitude[256] = {};
  LevelAmplitudes() {
    for (int db = kLowestDb; db <= kLevelMaxDb; ++db)
      amplitude[db - kLowestDb] = std::pow(10.0, db / 20.0);
  }
  double Of(int8_t level) const {
    int db = level < kLowestDb ? kLowestDb : level;
    return amplitude[db - kLowestDb];
  }
};

const LevelAmplitudes& Amplitudes() {
  static const LevelAmplitudes table;
  return table;
}

}  // namespace

// Built before the first render, so that the render thread never builds it.
static const LevelAmplitudes& g_levelAmplitudes = Amplitudes();

coreaudio::OSStatus LSoundPlayerLLCA::RenderCallback(void* ref,
                                                     uint32_t frames,
                                                     audiotypes::AudioBuffer* buffer) {
  TARVEL_CHECK(coreaudio::OnRenderThread());
  auto* self = static_cast<LSoundPlayerLLCA*>(ref);
  LDBMultiChannel<LdB<signed char> > local;
  const uint32_t levelChannels = self->ring.channels;
  local.count = static_cast<uint8_t>(levelChannels);
  bool whole = true;

  {
    // A flush, refill or stop that holds the ring makes this period silence: the render thread
    // never waits for another thread.
    std::unique_lock<std::recursive_mutex> hold(self->mutex, std::try_to_lock);
    int64_t n = 0;
    if (hold.owns_lock()) {
      const int64_t queued = static_cast<int64_t>(self->ring.QueuedSamples() / levelChannels);
      n = queued < static_cast<int64_t>(frames) ? queued : frames;
    }
    if (n > 0) {
      uint32_t delivered = 0;
      self->ring.Read(static_cast<uint8_t*>(buffer->data), &delivered, n, &local,
                      self->gain.load(std::memory_order_relaxed));
      whole = delivered >= buffer->byteSize;
      buffer->byteSize = delivered;
    } else {
      memset(buffer->data, 0, buffer->byteSize);
      for (uint32_t c = 0; c < levelChannels; ++c)
        local.levels[c] = kLevelSilence;
    }
  }

  self->framesSinceReport += frames;
  self->callbacksSinceReport += 1;
  const uint32_t summed = levelChannels < kMaxLevelChannels ? levelChannels : kMaxLevelChannels;
  for (uint32_t c = 0; c < summed; ++c)
    self->levelSums[c] += g_levelAmplitudes.Of(local.levels[c]);

  if (self->framesSinceReport < self->rate / kFillsPerSecond && whole)
    return coreaudio::kNoErr;
  self->PublishReport();
  return coreaudio::kNoErr;
}

void LSoundPlayerLLCA::PublishReport() {
  const uint32_t levelChannels = ring.channels;
  const uint32_t summed = levelChannels < kMaxLevelChannels ? levelChannels : kMaxLevelChannels;
  for (uint32_t c = 0; c < summed; ++c) {
    const double mean = levelSums[c] / callbacksSinceReport;
    const DbLevel level = mean > 0 ? RoundLevel(20.0 * std::log10(mean)) : kLevelSilence;
    std::atomic_ref<int8_t>(levels.levels[c]).store(level, std::memory_order_relaxed);
    levelSums[c] = 0;
  }
  std::atomic_ref<uint8_t>(levels.count)
      .store(static_cast<uint8_t>(summed), std::memory_order_relaxed);
  report.Set();
  framesSinceReport = 0;
  callbacksSinceReport = 0;
}
