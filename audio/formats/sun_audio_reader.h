#pragma once

#include "audio/stream/sound_source.h"

// Opens a Sun audio (".au") file, or a block file of the audio editor's projects, as a source.
// Never fails to return one: a silence source with status 3 (short or wrong header), 4 (cannot
// open) or 5 (encoding not decoded here). Any thread.
LSoundSource OpenSunAudioFile(const char* path);
