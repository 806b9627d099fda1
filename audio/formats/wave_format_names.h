#pragma once

#include <cstdint>

// Names of WAV format tags, for messages about codecs that cannot be decoded. Stateless; any
// thread.

// What an unlisted tag, or a file whose format cannot be read, is called.
inline constexpr const char kUnknownWaveFormatName[] = "Microsoft Unknown Wave Format";

// The name of `formatTag` from the table (the first row with that tag), or the unknown name.
const char* WaveFormatTagName(uint16_t formatTag);

// Writes the name of the format tag of the WAV file at `path` into `nameOut` (260 bytes, cut
// silently): the unknown name unless ProbeFileHeader reads the file and the tag is listed.
void GetWaveFormatName(const char* path, char* nameOut);
