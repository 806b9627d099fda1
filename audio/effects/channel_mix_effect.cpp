/*
 * Hands back either the input handle or a new mixing stage; a failed input goes through unchanged,
 * so its own status stays visible.
 */
#include "audio/effects/channel_mix_effect.h"

#include "audio/effects/channel_mix_source.h"
#include "audio/effects/stage_input.h"

LSoundSource& ChannelMixEffect::CreateStream(LSoundSource& out, LSoundSource input) {
  if (IsInputUnusable(input) || input.GetChannels() == 0 || input.GetChannels() == channels ||
      channels == 0) {
    out = input;
    return out;
  }
  out = LSoundSource::Adopt(LChannelMixSource::Create(input, channels));
  return out;
}
