#pragma once

#include "audio/engine/sound_source.h"

// Opens `path` with the built-in reader that its lower-cased extension names: ".wav"; ".aif",
// ".aiff", ".aifc"; ".au"; ".vox" (8000 Hz mono VOX); ".raw", ".snd" (44100 Hz mono 16-bit).
// `*known` is false when no reader takes the extension (the source is then the silent one).
LSoundSource OpenByExtension(const char* path, bool* known);
