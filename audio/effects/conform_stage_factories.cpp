// The conversion stages that ConformStream chains, made by the channel-mix and resample effects.
#include "audio/effects/channel_mix_effect.h"
#include "audio/effects/resample_effect.h"
#include "audio/stream/conform_stages.h"

bool MakeChannelMixStage(int32_t channels, LSoundSource& io) {
  if (channels < 0 || channels > 255)
    return false;
  ChannelMixEffect mix(static_cast<uint8_t>(channels));
  mix.CreateStream(io, io);
  return true;
}

bool MakeResampleStage(int32_t rateHz, LSoundSource& io) {
  ResampleEffect resample(rateHz, ResampleEffect::kExactMode);
  resample.CreateStream(io, io);
  return true;
}
