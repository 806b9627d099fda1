#pragma once

#include "audio/stream/sound_source.h"

// Opens the WAV file at `path` as a source. Never fails to return one: a silence source carries
// status 3 (bad header or format values), 4 (cannot open), 5 (format tag not decoded here) or 7
// (a recognised variant that is not decoded). Any thread.
LSoundSource OpenWavFile(const char* path);
