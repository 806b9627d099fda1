#pragma once

#include "audio/stream/sound_source.h"

class DecoderComponents;
class LWaitInterface;

// Results of OpusDecodeFile's status.
inline constexpr int kOpusDecoded = 0;
inline constexpr int kOpusCancelled = 1;
inline constexpr int kOpusFailed = 2;

// Decodes the Ogg Opus file `path` with the Opus component's libraries into a 16-bit WAV at
// 48000 Hz at `wavPath` and opens it as a temporary source, which deletes the file when released.
// Chained streams follow each other in the one file, each without its pre-skip; a later link with
// other channels is conformed to the first link's (a count that cannot be converted ends the
// decode, keeping what came before). Progress and cancel go through `wait` (may be null).
// `status`: 0 decoded (the source is usable), 1 cancelled, 2 failed (a missing component, a file
// that cannot be read, a header or packet the decoder refuses); the source is then silent. The
// caller's thread.
LSoundSource OpusDecodeFile(DecoderComponents& components,
                            LWaitInterface* wait,
                            const char* path,
                            const char* wavPath,
                            int* status);
