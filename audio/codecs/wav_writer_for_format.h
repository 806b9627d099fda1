#pragma once

#include "audio/formats/wav_header.h"
#include "audio/stream/sound_sink.h"

// The writer that stores audio in the WAV format `format` describes: tag 1 the integer writer of
// its bits, tag 3 with 32 bits the float writer, tags 6 and 7 the A-law and u-law writers, tags 17
// and 49 with one channel the IMA ADPCM and GSM 6.10 writers. Any other format gives a null sink
// with the error flag set. Any thread.
LSoundSink CreateWavWriterForFormat(const char* path, const WaveFormatRecord& format);
