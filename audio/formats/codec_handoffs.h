#pragma once

#include <cstdint>

#include "audio/formats/wav_header.h"
#include "audio/stream/sound_source.h"

// Where the WAV and AIFC readers hand over data that another reader decodes. Each table row names
// a format and the reader that opens it; a row without a reader (one that is not built in) gives a
// silence source with the row's status. Adding a codec is adding or filling in a row.

// Opens WAV data: takes over `fd`, positioned at the first byte of the "data" chunk whose length is
// `dataBytes`.
using WavCodecOpener = LSoundSource (*)(int fd, const WaveFormatRecord& format, uint32_t dataBytes);

struct WavCodecHandoff {
  uint16_t formatTag;
  WavCodecOpener open;  // null: no reader for this tag
  SourceStatus statusWithoutReader;
};

// The row for `formatTag`, or null when the tag has none.
const WavCodecHandoff* FindWavCodecHandoff(uint16_t formatTag);

// Hands WAV data to the reader of its tag. The descriptor is always taken over (closed when no
// reader takes it). A tag without a row gives status 5.
LSoundSource OpenWavCodec(int fd, const WaveFormatRecord& format, uint32_t dataBytes);

// Opens an AIFC file by its path (the caller has closed its own descriptor).
using AifcCodecOpener = LSoundSource (*)(const char* path);

struct AifcCodecHandoff {
  char compressionType[4];
  AifcCodecOpener open;  // null: no reader for this compression type
  SourceStatus statusWithoutReader;
};

// The row for the 4-byte compression type `type`, or null when it has none.
const AifcCodecHandoff* FindAifcCodecHandoff(const uint8_t type[4]);
