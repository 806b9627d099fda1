/*
 * Builds the chain from the file end backwards: each step wraps what the previous one left in
 * `sink`, so the last adapter made receives frames first.
 */
#include "audio/codecs/conform_sink.h"

#include "audio/codecs/channel_sinks.h"
#include "audio/codecs/resample_sink.h"

void ConformSink(int32_t rateHz, uint8_t channels, LSoundSink& sink) {
  if (sink->GetChannels() > channels)
    sink = CreateChannelSink(sink, channels);
  if (sink->GetRate() != rateHz)
    sink = CreateResampleSink(rateHz, sink, 0);
  if (sink->GetChannels() != channels)
    sink = CreateChannelSink(sink, channels);
}
