/*
 * Passes its format and descriptor straight to the sink base.
 */
#include "audio/stream/null_sink.h"

LNullSink::LNullSink(int32_t rateHz, uint8_t channels, int32_t descriptor)
    : LSoundSinkBase(rateHz, channels, descriptor) {}
