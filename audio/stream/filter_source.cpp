/*
 * Both constructors store the input handle, the one-argument form by reading the input's own
 * format and delegating to the four-argument form.
 */
#include "audio/stream/filter_source.h"

LFilterSource::LFilterSource(const LSoundSource& source)
    : LFilterSource(source, source.GetRate(), source.GetChannels(), source.GetMaxAmplitude()) {}

LFilterSource::LFilterSource(const LSoundSource& source,
                             int32_t rateHz,
                             uint8_t channels,
                             float maxAmplitude)
    : LSoundSourceBase(rateHz, channels, maxAmplitude), input_(source) {}
