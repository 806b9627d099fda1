/*
 * Rewraps `io` in up to three steps, reading its format afresh before each, so a step acts on what
 * the earlier ones really delivered.
 */
#include "audio/stream/conform_stream.h"

#include "audio/stream/conform_stages.h"

void ConformStream(int32_t rateHz, int32_t channels, LSoundSource& io) {
  ConformStream(rateHz, channels, io, LConformStages{MakeChannelMixStage, MakeResampleStage});
}

void ConformStream(int32_t rateHz,
                   int32_t channels,
                   LSoundSource& io,
                   const LConformStages& stages) {
  if (io.GetChannels() > channels)
    stages.channelMix(channels, io);
  if (io.GetRate() != rateHz)
    stages.resample(rateHz < 1 ? kDefaultSourceRateHz : rateHz, io);
  // Reached for mixing up, and again for a mix down that was refused above.
  if (io.GetChannels() != channels)
    stages.channelMix(channels, io);
}
